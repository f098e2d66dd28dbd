#!/usr/bin/env bash
# `mirvane /s` on Wayland, under the compositor the fourth argument names: a
# surface over every output, each tiled from its own corner, ended by the
# same input as on X11, one at a time, asking for the password when it is
# on, and keeping every key from the window that had the focus before it.
# The keyboard, the pointer and that window exist before the saver starts,
# as on a desktop.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile: no output edge or place below is a multiple of it

start_compositor
compositor_has outputs && add_output HEADLESS-2 800 600 1 640

# Where the compositor gives no shots (mutter without PipeWire), the window
# opened before the saver tells: the compositor stops drawing it while the
# saver covers it. Where it does, the shot shows the tile, or the window.
covered() {
  if compositor_has shots; then tiled_now "$first_output" 144; else probe_hidden; fi
}
uncovered() {
  if compositor_has shots; then probe_seen "$first_output"; else ! probe_hidden; fi
}
# Each saver starts over the window with the focus, so that a key that
# leaks reaches it.
start_saver() {
  if [ -n "${saver:-}" ] && alive "$saver"; then kill "$saver"; wait "$saver" 2>/dev/null || true; fi
  if compositor_has seat; then focus_probe || fail "the window has the focus before the saver starts"; fi
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 10 covered || { echo "the saver did not cover the output: $(cat "$scratch/saver.err")"; return 1; }
}

if ! compositor_has seat; then
  # No seat (Weston's headless backend, cage): the cover, a picture that
  # moves, and the end by signal.
  check "the saver covers the output, tiled from its corner" start_saver
  keep_shot tiled "saver-$COMPOSITOR.png"
  check "its picture moves" moving "$first_output"
  kill -TERM "$saver"
  check "SIGTERM ends it" wait_until 10 gone "$saver"
  check "and nothing is left on the output" wait_until 10 plain "$first_output"
  finish; exit
fi

check "a keyboard and a pointer are made before the saver" start_input
check "a window opened before the saver has the keyboard focus" start_probe
check "a key typed reaches that window" probe_takes_key
probe_keys_before=$(probe_keys)

check "the saver covers the first output, tiled from its corner" start_saver
keep_shot tiled "saver-$COMPOSITOR.png"
if compositor_has shots; then check "its picture moves" moving "$first_output"; fi
if compositor_has outputs; then
  check "and the second" tiled_from_corner HEADLESS-2 144
  check "which starts with the first one's corner tile" same_corner 640 144
  keep_shot desktop saver-desktop.png
fi

status=0
timeout 30 "$MIRVANE" /s || status=$?
check "a second saver ends without a word" [ "$status" = 0 ]
check "and the first goes on" alive "$saver"

if compositor_has outputs; then
  add_output HEADLESS-3 480 320 1 1440
  check "an output added while it runs is covered" wait_until 10 tiled_now HEADLESS-3 144
fi

keys -M alt -m alt
keys -k F10
keys -M alt x -m alt
check "Alt alone, F10 and Alt with a key leave it running" stays_alive "$saver" 0.3
keys x
check "a key ends it" ends_with "$saver" 15 0
check "and nothing is left on the output" wait_until 10 uncovered

if compositor_has exact_pointer; then
  start_saver || fail "the saver covers the output"
  pointer move 1 1 move 2 2 move -1 1   # at most 4 pixels from where it entered
  check "the pointer moving within 5 pixels leaves it running" stays_alive "$saver" 0.3
  pointer move 5 0   # 7 from where it entered
  check "moving it further ends it" ends_with "$saver" 15 0

  start_saver || fail "the saver covers the output"
  pointer move 1 0 click
  check "a left click ends it" ends_with "$saver" 15 0
else
  # mutter tells of the pointer coming onto the saver with the first event
  # after it appears, which the saver takes as where it entered (the event
  # itself goes nowhere), and on a busy machine sends several moves as one:
  # no count of pixels from the entry is exact there. A pointer that goes on
  # moving ends the saver, and a click does, once the pointer is in.
  moves_until_ended() {
    local try
    for try in 1 2 3 4 5; do
      pointer move 20 0 move -20 0
      ends_with "$saver" 3 0 && return 0
    done
    return 1
  }
  clicks_until_ended() {
    local try
    for try in 1 2 3; do
      pointer click
      ends_with "$saver" 3 0 && return 0
    done
    return 1
  }
  start_saver || fail "the saver covers the output"
  check "a pointer moving on ends it" moves_until_ended
  start_saver || fail "the saver covers the output"
  check "a left click ends it" clicks_until_ended
fi

# The password on: a key opens the prompt over the first output, a wrong
# password keeps the saver, the right one ends it.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' \
  '$y$j9T$F5Jx5fExrKuPp53xLKQ..1$Xpy1zFg9Bu0svEYK/z6xDqMl/VJhd7zDZnK.RErY0g.' > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
prompt_shown() { # the form's grey face below its field, in the middle of the first output
  shot "$first_output" prompt
  [ "$(convert "$scratch/prompt.ppm" -format '%[fx:int(255*p{150,292}.r)],%[fx:int(255*p{150,292}.g)],%[fx:int(255*p{150,292}.b)]' info:)" = 212,208,200 ]
}
prompt_gone() { ! prompt_shown; }
# The prompt's field is white, where the pause after a wrong password greys it.
prompt_takes_password() {
  shot "$first_output" prompt || return 1
  local size x y
  size=$(image_size "$scratch/prompt.ppm")
  x=$(( (${size%x*} - 370) / 2 + 300 )) y=$(( (${size#*x} - 120) / 2 + 55 ))
  [ "$(convert "$scratch/prompt.ppm" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:)" = 255,255,255 ]
}
start_saver || fail "the saver covers the output"
keys x
if compositor_has shots; then
  check "with the password on, a key opens the prompt" wait_until 10 prompt_shown
  keep_shot prompt "saver-prompt-$COMPOSITOR.png"
fi
keys nope -k Return
if compositor_has shots; then check "a wrong password closes the prompt" wait_until 10 prompt_gone; fi
check "a wrong password leaves the saver running" stays_alive "$saver" 0.3
# The prompt opened within the pause after the wrong password drops what is
# typed until the pause is over. Where no shot shows the prompt open or its
# pause (mutter), letters typed before the saver has opened it, or in the
# pause, go nowhere, which a busy machine makes likely: there the password
# is typed again, as its user would, up to four times, after a Backspace
# that takes back the x when the prompt was open already.
right_password_ends_it() {
  local try tries=4
  compositor_has shots && tries=1
  for ((try = 1; try <= tries; try++)); do
    keys x
    if compositor_has shots; then
      wait_until 10 prompt_shown || true
      wait_until 10 prompt_takes_password || true
    fi
    keys -k BackSpace "let me in" -k Return
    ends_with "$saver" 3 0 && return 0
  done
  return 1
}
check "the right password ends it" right_password_ends_it
rm "$XDG_CONFIG_HOME/mirvane/password"

check "no key typed while the saver ran reached the window behind it" [ "$(probe_keys)" = "$probe_keys_before" ]
check "which has the focus back and gets the next key" probe_takes_key

start_saver || fail "the saver covers the output"
kill -KILL "$compositor_pid"
check "a killed compositor ends it with status 1" ends_with "$saver" 15 1
check "and a message" grep -q "lost the connection to the Wayland compositor" "$scratch/saver.err"
finish
