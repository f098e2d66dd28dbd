#!/usr/bin/env bash
# The full-screen saver (mirvane /s) on a screen of its own: it covers the
# screen with the tile, ends on the input that counts and on nothing else,
# and a second saver ends on its own, leaving the first.
source "$(dirname "$0")/lib.sh"
# A private screen: the saver takes the keyboard and covers everything.
start_xvfb :62 1000x700x24
choose_preset 7   # Lava, a 144-pixel tile

start_saver() { # start_saver X Y: the pointer's place at show time
  xdotool mousemove "$1" "$2"
  "$MIRVANE" /s &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 10 has_window_at 1000x700+0+0 || { fail "the saver window did not appear"; return 1; }
  wait_until 10 shot_passes saver drawn || fail "the saver drew nothing"
}
drawn() { [ "$(colours "$1")" -gt 20 ]; }
ends_within() { ends_with "$saver" "$1" 0; }
still_runs() { pause 0.4; alive "$saver"; }

# The screen is covered by copies of one tile, cut off at the right and bottom
# (looked at in a shot of one finished frame: a tick copies the tile across
# the screen one copy after the other).
start_saver 500 350
whole_frame() {
  drawn "$1" && [ "$(crop_difference "$1" 144 144 0 0 144 0)" = 0 ] &&
    [ "$(crop_difference "$1" 144 124 288 0 288 576)" = 0 ] && [ "$(crop_difference "$1" 136 124 0 0 864 576)" = 0 ]
}
shot_until 10 saver whole_frame || true
keep_shot "$scratch/saver.ppm" full_screen.png
check "the tile is drawn, not black" [ "$(colours "$scratch/saver.ppm")" -gt 20 ]
check "copies side by side are the same" [ "$(crop_difference "$scratch/saver.ppm" 144 144 0 0 144 0)" = 0 ]
check "copies one above the other are the same" [ "$(crop_difference "$scratch/saver.ppm" 144 124 288 0 288 576)" = 0 ]
check "the last column is a cut tile" [ "$(crop_difference "$scratch/saver.ppm" 136 124 0 0 864 576)" = 0 ]
check "the window covers the screen" has_window_at 1000x700+0+0

# A second saver ends silently; the first one goes on. (How soon it ends is
# the machine's speed, not a behaviour: a loaded one took seconds.)
"$MIRVANE" /s > "$scratch/second.out" 2>&1 &
second=$!
cleanup_pids+=("$second")
check "a second saver ends with status 0" ends_with "$second" 15 0
check "a second saver says nothing" [ ! -s "$scratch/second.out" ]
check "the first saver still runs" alive "$saver"

# A preview is not blocked by a running saver.
start_host_window 100 80
"$MIRVANE" /p "$host_id" &
preview=$!
cleanup_pids+=("$preview")
host_shows_preview() { import -window "$host_id" "$scratch/preview.png" && drawn "$scratch/preview.png"; }
check "a preview runs beside the saver" wait_until 10 host_shows_preview
check "and goes on" stays_alive "$preview" 0.5
host_command unmap
check "the preview ends when its window is hidden" ends_with "$preview" 15 0

# A key press ends the saver.
xdotool key x
check "a key press ends the saver" ends_within 15

# Pointer moves: five pixels on either axis are allowed, six end it, and
# small moves add up.
start_saver 500 350
xdotool mousemove 505 350; xdotool mousemove 500 345; xdotool mousemove 495 355
check "moves of 5 pixels do not end the saver" still_runs
xdotool mousemove 506 350
check "a move of 6 pixels to the right ends it" ends_within 15

start_saver 500 350
xdotool mousemove 500 353; xdotool mousemove 500 355
check "small moves down within 5 pixels do not end it" still_runs
xdotool mousemove 500 356
check "drifting to 6 pixels down ends it" ends_within 15

# Alt alone, F10, Alt combinations, right and middle buttons do nothing; a
# left click ends it.
start_saver 500 350
xdotool key alt; xdotool key F10; xdotool key alt+x; xdotool click 3; xdotool click 2
check "Alt, F10, Alt+X and other buttons do not end the saver" still_runs
xdotool click 1
check "a left click ends it" ends_within 15

# --help, -h and --version answer on the terminal and end at once, before any
# window, marker or grab; with the password on as well.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$guard_hash" > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
while IFS='|' read -r word first_line; do
  status=0; output=$(timeout 30 "$MIRVANE" "$word" 2> "$scratch/stderr.txt") || status=$?
  check "mirvane $word ends with status 0 (status $status)" [ "$status" = 0 ]
  check "mirvane $word prints '$first_line...'" [ "$(printf '%s\n' "$output" | head -1 | cut -c1-${#first_line})" = "$first_line" ]
  check "mirvane $word says nothing on stderr" [ ! -s "$scratch/stderr.txt" ]
done <<'WORDS'
--help|usage: mirvane [/c | /s | /p ID | /a ID]
-h|usage: mirvane [/c | /s | /p ID | /a ID]
--version|mirvane 1.
WORDS
rm -f "$XDG_CONFIG_HOME/mirvane/password"
# "-H" is no such word: like any other switch it starts the saver.
xdotool mousemove 500 350
"$MIRVANE" -H &
saver=$!
cleanup_pids+=("$saver")
check "mirvane -H starts the saver" wait_until 10 has_window_at 1000x700+0+0
xdotool key x
check "which a key ends" ends_within 15

finish
