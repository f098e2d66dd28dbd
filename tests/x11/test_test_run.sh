#!/usr/bin/env bash
# The configuration window's Test button shows the full-screen saver in test
# mode: it covers the screen, ends on the first input without asking for the
# password even when one is on, and hides, leaving the configuration window
# running; again and again.
source "$(dirname "$0")/lib.sh"
start_xvfb :66 1024x768x24
choose_preset 7
# A password that is on: a test run must never ask for it.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$guard_hash" > "$XDG_CONFIG_HOME/mirvane/password"

config_window() { xdotool search --onlyvisible --name '^Mirvane v1\.3$' 2>/dev/null | head -1; }
has_config() { [ -n "$(config_window)" ]; }
saver_shown() { has_full_screen_window; }
saver_hidden() { ! saver_shown; }
# The Test button of the configuration window (202, 332, 106 x 22).
press_test() { xdotool mousemove --window "$(config_window)" 255 343 click 1; }

"$MIRVANE" &
config=$!
cleanup_pids+=("$config")
wait_until 10 has_config || { fail "the configuration window did not appear"; finish; }

press_test
check "Test shows the saver" wait_until 10 saver_shown
check "over the whole screen" has_window_at 1024x768+0+0
drawn() { [ "$(colours "$1")" -gt 20 ]; }
check "drawing the tile" shot_until 10 test_run drawn
keep_shot "$scratch/test_run.ppm" test_run.png
xdotool mousemove_relative 10 0
check "a move hides it" wait_until 10 saver_hidden
check "without a password prompt" [ -z "$(window_named 'Mirvane password prompt')" ]
check "and the configuration window goes on" alive "$config"

for input in "key x" "click 1" "key Return"; do
  press_test
  wait_until 10 saver_shown
  shot_until 10 test_run drawn || fail "the test run drew nothing"   # up and listening
  # shellcheck disable=SC2086
  xdotool $input
  check "a test run ends on $input" wait_until 10 saver_hidden
done
check "the configuration window survives every test run" stays_alive "$config" 0.3

finish
