#!/usr/bin/env bash
# `mirvane /s` on Wayland: an overlay surface on every output, each tiled
# from its own corner, ended by the same input as on X11, one at a time, and
# asking for the password when it is on.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile: no output edge or place below is a multiple of it

start_sway
add_output HEADLESS-2 800 600 1 640

start_saver() {
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 5 tiled_now HEADLESS-1 144
}
# Keys come from a virtual keyboard that wtype makes for each call; the pause
# (stretched for the sanitizer run) lets the saver bind the seat's new
# keyboard before the keys arrive.
keys() { wtype -s "$(within_ms 400)" "$@"; }

check "the saver covers the first output, tiled from its corner" start_saver
check "and the second" tiled_from_corner HEADLESS-2 144
check "which starts with the first one's corner tile" same_corner 640 144
keep_shot desktop saver-desktop.png
check "its picture moves" moving HEADLESS-2

status=0
timeout 5 "$MIRVANE" /s || status=$?
check "a second saver ends at once without a word" [ "$status" = 0 ]
check "and the first goes on" alive "$saver"

add_output HEADLESS-3 480 320 1 1440
check "an output added while it runs is covered" wait_until 3 tiled_now HEADLESS-3 144

keys -M alt -m alt
keys -k F10
keys -M alt x -m alt
check "Alt alone, F10 and Alt with a key leave it running" stays_alive "$saver" 0.3
keys x
check "a key ends it" ends_with "$saver" 2 0
check "and nothing is left on the outputs" wait_until 2 plain HEADLESS-1

start_saver
"$POINTER" move 1 1 move 2 2 move -1 1   # at most 4 pixels from where it entered
check "the pointer moving within 5 pixels leaves it running" stays_alive "$saver" 0.3
"$POINTER" move 4 0
check "moving it further ends it" ends_with "$saver" 2 0

start_saver
"$POINTER" move 1 0 click
check "a left click ends it" ends_with "$saver" 2 0

# The password on: a key opens the prompt over the first output, a wrong
# password keeps the saver, the right one ends it.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' \
  '$y$j9T$F5Jx5fExrKuPp53xLKQ..1$Xpy1zFg9Bu0svEYK/z6xDqMl/VJhd7zDZnK.RErY0g.' > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
prompt_shown() { # the form's grey face below its field, in the middle of the first output
  shot HEADLESS-1 prompt
  [ "$(convert "$scratch/prompt.ppm" -format '%[fx:int(255*p{150,292}.r)],%[fx:int(255*p{150,292}.g)],%[fx:int(255*p{150,292}.b)]' info:)" = 212,208,200 ]
}
prompt_gone() { ! prompt_shown; }
start_saver
keys x
check "with the password on, a key opens the prompt" wait_until 3 prompt_shown
keep_shot prompt saver-prompt.png
keys nope -k Return
check "a wrong password closes the prompt" wait_until 3 prompt_gone
check "and the saver goes on" stays_alive "$saver" 0.3
keys x
wait_until 3 prompt_shown || true
keys "let me in" -k Return
check "the right password ends it" ends_with "$saver" 3 0
rm "$XDG_CONFIG_HOME/mirvane/password"

start_saver
kill -KILL "$sway_pid"
check "a killed compositor ends it with status 1" ends_with "$saver" 2 1
check "and a message" grep -q "lost the connection to the Wayland compositor" "$scratch/saver.err"
finish
