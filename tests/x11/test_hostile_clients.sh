#!/usr/bin/env bash
# The saver with the password on against other X clients, with and without a
# window manager: whatever another client does to its windows (restacks,
# moves, resizes, unmaps, reparents them, sends them made-up input, ends the
# window manager under them), the saver and its prompt go back where they
# belong with their grabs and only the real password ends the saver. A
# client that destroys the saver's window ends it with a clear message and
# leaves no lock behind. A screen that grows under the saver, or monitors
# set while it runs, are covered again as at the start. The hostile client is mv-hostile-client, the third argument.
source "$(dirname "$0")/lib.sh"
HOSTILE=$3
start_xvfb :66 1280x1024x24
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$guard_hash" > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
choose_preset 3
prompt_name="Mirvane password prompt"
prompt_id=0
prompt_state=none

# Starts the saver with its error output kept; sets saver and saver_id.
start_saver() {
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 30 has_full_screen_window || fail "the saver window did not appear"
  saver_id=$(( $(full_screen_window) ))
  wait_until 20 others_can_grab "pointer=no keyboard=no" || fail "the saver did not take its grabs"
}
stop_saver() {
  if alive "$saver"; then kill "$saver"; wait "$saver" 2>/dev/null || true; fi
}
# state_is ID TEXT: what the hostile client sees of the window.
state_is() { [ "$("$HOSTILE" state "$1")" = "$2" ]; }
full_state() { echo "viewable on-root top $(screen_geometry | sed 's/+0+0$//')+0+0"; }
saver_in_place() { state_is "$saver_id" "$(full_state)"; }
open_prompt() {
  xdotool key x
  wait_until 15 has_visible "$prompt_name" || return 1
  prompt_id=$(( $(visible_window "$prompt_name") ))
  prompt_state=$("$HOSTILE" state "$prompt_id")
}
prompt_in_place() { state_is "$prompt_id" "$prompt_state"; }
type_password() {
  point_at "$prompt_name" || true
  xdotool type "$password"
  xdotool key Return
}
password=$guard_password
held_by_saver() { others_can_grab "pointer=no keyboard=no"; }
# True when the state does not come within SECONDS: what made-up input must
# not bring about. (A busy machine can only make this pass late, never fail.)
never_within() { ! wait_until "$@"; }
no_error_line() { ! grep -q "$1" "$scratch/saver.err"; }

# Starts openbox; sets openbox_pid. A killed one leaves its check property on
# the root, which must not pass for the new one's.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
start_openbox() {
  xprop -root -remove _NET_SUPPORTING_WM_CHECK
  openbox > /dev/null 2>&1 &
  openbox_pid=$!
  cleanup_pids+=("$openbox_pid")
  wait_until 20 wm_ready || fail "openbox did not start"
}
# openbox --exit asks the running openbox to end; one that is still starting
# may not hear it yet, so it is asked again until it is gone.
openbox_ended() {
  if [ "$ending" != "kill -9" ] && alive "$openbox_pid"; then openbox --exit > /dev/null 2>&1 || true; fi
  gone "$openbox_pid"
}

start_host_window 200 100 # a desktop window, and the probe of the grabs

# The window manager goes while the saver runs: neither its end nor the
# windows it hands back to the root end the guard or lie above the saver.
for ending in "kill -9" "openbox --exit"; do
  start_openbox
  start_saver
  if [ "$ending" = "kill -9" ]; then kill -9 "$openbox_pid"; fi
  wait_until 20 openbox_ended || fail "openbox did not end"
  check "window manager ended ($ending): the saver is back above the windows it handed back" wait_until 15 saver_in_place
  check "window manager ended ($ending): a key opens the prompt" open_prompt
  check "window manager ended ($ending): the saver still runs" alive "$saver"
  check "window manager ended ($ending): its grabs hold" held_by_saver
  type_password
  check "window manager ended ($ending): the right password ends the saver" ends_with "$saver" 15 0
done

# Under a window manager, another client moves the saver aside in each way:
# it comes back on top, at full size, on the root, mapped, with its grabs.
start_openbox
start_saver
for attack in "lower" "resize 1 1" "move 300 200" "unmap" "reparent" "reparent" "lower"; do
  $HOSTILE $attack "$saver_id"
  check "$attack: the saver window is back in place" wait_until 15 saver_in_place
  check "$attack: with its grabs" wait_until 15 held_by_saver
done
check "the saver never blamed another program for its grabs" no_error_line "another program holds"
stop_saver

# Input made up by another client counts neither on the saver nor on the
# prompt; real input (the test extension's, as xdotool sends it) does.
start_saver
$HOSTILE send-keys "$saver_id" "x"
$HOSTILE send-click "$saver_id"
$HOSTILE send-focus-out "$saver_id"
check "made-up keys, clicks and focus changes do not open the prompt" never_within 2 has_visible "$prompt_name"
stop_saver
start_saver
check "a real key opens the prompt" open_prompt
$HOSTILE send-keys "$prompt_id" "$password"$'\n'
check "the right password sent by another client does not end the saver" never_within 2 gone "$saver"
type_password
check "the prompt kept none of it: the password typed for real ends the saver" ends_with "$saver" 15 0

# The prompt, hidden or moved by another client, comes back with the focus,
# and the password typed then ends the saver.
start_saver
open_prompt || fail "the prompt did not open"
for attack in "unmap" "reparent" "lower" "move 0 0"; do
  $HOSTILE $attack "$prompt_id"
  check "prompt $attack: the prompt is back in place" wait_until 15 prompt_in_place
done
check "the prompt's saver is still below it" state_is "$saver_id" "viewable on-root $(screen_geometry)"
type_password
check "the right password typed for real ends the saver" ends_with "$saver" 15 0

# A client that destroys the prompt ends it as Cancel does: the saver goes
# on, and the next key asks again.
start_saver
open_prompt || fail "the prompt did not open"
$HOSTILE destroy "$prompt_id"
check "a destroyed prompt is gone" wait_until 15 state_is "$prompt_id" gone
check "the saver goes on" alive "$saver"
check "and the next key opens a new prompt" open_prompt
type_password
check "whose right password ends the saver" ends_with "$saver" 15 0

# A client that destroys the saver's window or ends its connection ends the
# saver with a clear message, and the next saver starts.
start_saver
$HOSTILE destroy "$saver_id"
check "a destroyed saver window ends the saver with status 1" ends_with "$saver" 15 1
check "and says why" grep -q "another program destroyed the screen saver's window" "$scratch/saver.err"
check "without Xlib's own error text" no_error_line "X Error of failed request"
start_saver
check "a new saver starts after it: no lock was left behind" alive "$saver"
$HOSTILE kill "$saver_id"
check "a killed connection ends the saver with status 1" ends_with "$saver" 15 1
check "and says why" grep -q "lost the connection to the X server" "$scratch/saver.err"
start_saver
check "a new saver starts after that too" alive "$saver"
stop_saver
kill "$openbox_pid"; wait "$openbox_pid" 2>/dev/null || true

# The configuration window's test run, its window destroyed by another
# client, only ends: the configuration window and its settings go on.
config_window() { xdotool search --onlyvisible --name '^Mirvane v1\.3$' 2>/dev/null | head -1; }
has_config() { [ -n "$(config_window)" ]; }
xprop -root -remove _NET_SUPPORTING_WM_CHECK # the window manager above is gone
"$MIRVANE" &
config=$!
cleanup_pids+=("$config")
if wait_until 30 has_config; then
  xdotool mousemove --window "$(config_window)" 255 343 click 1 # the Test button
  check "Test shows the saver" wait_until 15 has_full_screen_window
  $HOSTILE destroy "$(( $(full_screen_window) ))"
  check "a test run whose window is destroyed ends" wait_until 15 bash -c "! xwininfo -root -children | grep -q '\"Mirvane\": '"
  check "and the configuration window goes on" stays_alive "$config" 1
  xdotool mousemove --window "$(config_window)" 255 343 click 1
  check "and Test shows the saver again" wait_until 15 has_full_screen_window
  xdotool key x
else
  fail "the configuration window did not appear"
fi
kill "$config"; wait "$config" 2>/dev/null || true

# The screen grows under the saver.
xrandr --newmode 640x480 0 640 640 640 640 480 480 480 480 > /dev/null 2>&1
xrandr --addmode screen 640x480
xrandr --output screen --mode 640x480 --fb 640x480
check "the screen starts at 640x480" [ "$(screen_geometry)" = "640x480+0+0" ]
start_saver
check "the saver covers the small screen" saver_in_place
xrandr --output screen --mode 1280x1024 --fb 1280x1024
check "the screen grew" [ "$(screen_geometry)" = "1280x1024+0+0" ]
check "the saver covers the grown screen" wait_until 15 saver_in_place
animated_corner() {
  import -window root "$scratch/grown.png"
  convert "$scratch/grown.png" -crop 600x500+680+524 +repage "$scratch/corner.png"
  [ "$(colours "$scratch/corner.png")" -gt 16 ]
}
check "and draws where the screen grew" wait_until 15 animated_corner
keep_shot "$scratch/grown.png" hostile-grown.png
stop_saver

# Monitors set while the saver runs are laid out as at the start: the new
# one on the right shows the tile from its own corner. Lava's tile is 144
# pixels wide, and the new monitor's edge at 700 is no multiple of it.
choose_preset 7
same() { [ "$(crop_difference "$7" "$1" "$2" "$3" "$4" "$5" "$6")" = 0 ]; } # same W H X1 Y1 X2 Y2 FILE
start_saver
xrandr --output screen --off 2> /dev/null || true
xrandr --setmonitor '*left' 700/185x1024/271+0+0 none
xrandr --setmonitor right 580/153x1024/271+700+0 none
check "monitors set while it runs: the new one shows the tile from its corner" shot_until 15 monitors same 144 144 0 0 700 0
keep_shot "$scratch/monitors.ppm" hostile-monitors.png
stop_saver

finish
