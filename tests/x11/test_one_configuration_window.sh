#!/usr/bin/env bash
# One configuration window per user: a second "mirvane /c" (or a plain
# "mirvane") brings the first window forward, its open dialog in front and
# a minimised one (or one on another workspace) back, and ends with
# status 0 without touching the settings file; a first one killed leaves
# nothing behind; a claim whose holder shows no window ends the second start
# with a message instead of a second window.
source "$(dirname "$0")/lib.sh"
start_xvfb :65 1024x768x24
settings=$XDG_CONFIG_HOME/mirvane/control.ini
printf '[Mirvane]\r\npreset=18\r\npreset_num=1\r\npreset_0=Mine|01016048200000255223175127079031000000000255127127127063000000000000255175183127071015000000\r\n' > "$settings"
cp "$settings" "$scratch/stored.ini"
title='Mirvane v1.3'

# Starts the first configuration window; sets first and main (in decimal).
start_first() {
  "$MIRVANE" /c 2> "$scratch/first.err" &
  first=$!
  cleanup_pids+=("$first")
  wait_until 10 has_visible "$title" || { fail "the first configuration window did not show"; finish; }
  main=$(( $(visible_window "$title") ))
}
# Starts a second one with the arguments given; sets second.
start_second() {
  "$MIRVANE" "$@" 2> "$scratch/second.err" &
  second=$!
  cleanup_pids+=("$second")
}
# The top-level windows, topmost first, in decimal.
stacking() {
  local id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do echo $((id)); done
}
above() { # above A B: window A is stacked over window B
  local order
  order=$(stacking)
  local a b
  a=$(grep -nx "$1" <<< "$order" | cut -d: -f1)
  b=$(grep -nx "$2" <<< "$order" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
settings_untouched() { cmp -s "$settings" "$scratch/stored.ini"; }
activated() { host_command activations; [ "$host_answer" = "$1" ]; }
# Covers the configuration window with the test host window.
cover() { host_command unmap; host_command map; }

start_first
start_host_window 900 700
host_command watch-activation
check "the test window covers the configuration window at first" above "$host_id" "$main"

# --- a second start, with /c and with no argument ----------------------------
for arguments in "/c" ""; do
  what="a second 'mirvane${arguments:+ $arguments}'"
  cover
  start_second $arguments
  check "$what ends with status 0" ends_with "$second" 15 0
  check "$what leaves the first running" alive "$first"
  check "$what raises the first window over the others" above "$main" "$host_id"
  check "$what asks the window manager to activate it, on the user's behalf" activated "$main/2"
  check "$what opens no second window" test "$(windows_titled "$title")" = 1
  check "$what says nothing on stderr" test ! -s "$scratch/second.err"
  check "$what leaves the settings file byte for byte" settings_untouched
done

# --- an open modal dialog comes forward --------------------------------------
xdotool mousemove --window "$main" 50 285 click 1   # Save as...
if wait_until 10 has_visible 'Save as...'; then
  dialog=$(( $(visible_window 'Save as...') ))
  cover
  start_second /c
  check "with 'Save as...' open, the second start ends with status 0" ends_with "$second" 15 0
  check "the dialog is activated, not the window under it" activated "$dialog/2"
  check "the dialog is raised over the others" above "$dialog" "$host_id"
  check "the dialog stays over its window" above "$dialog" "$main"
  point_at 'Save as...'
  xdotool key Escape
  wait_until 10 no_visible 'Save as...' || fail "Escape did not close 'Save as...'"
else
  fail "Save as... opened no dialog"
fi

# --- a minimised window, or one on another workspace, comes back -------------
# As a window manager leaves them: unmapped, WM_STATE iconic or normal.
for hidden in iconify other-workspace; do
  host_command "$hidden" "$main"
  viewable "$main" && fail "the $hidden request left the window shown"
  start_second /c
  check "$hidden: the second start ends with status 0" ends_with "$second" 15 0
  check "$hidden: the window is shown again" wait_until 10 viewable "$main"
  check "$hidden: and activated" activated "$main/2"
done
check "the settings file is still byte for byte as stored" settings_untouched

# --- inside a window manager's frame ----------------------------------------
# A reparenting window manager puts the window in a frame: one level down it
# is found by walking the tree; deeper, the manager's client list names it.
host_command reparent "$main" 1
start_second /c
check "framed: the second start ends with status 0" ends_with "$second" 15 0
check "framed: the activation request names the window" activated "$main/2"
host_command reparent "$main" 3
host_command list-clients "$main"
start_second /c
check "deep in frames, listed by the manager: the second start ends with status 0" ends_with "$second" 15 0
check "deep in frames: the activation request names the window" activated "$main/2"

# --- a first window killed leaves no claim behind ----------------------------
# From here on the client list above names a window that is gone, as a
# window manager's list may for a moment: the searches below must shrug off
# the errors that costs.
kill -KILL "$first"
wait "$first" 2>/dev/null || true
wait_until 10 no_visible "$title" || fail "the killed window stayed"
start_second /c
check "after the first was killed, a new start opens its own window" wait_until 10 has_visible "$title"
check "and keeps it open" alive "$second"
kill "$second"; wait "$second" 2>/dev/null || true

# --- two started at the same time: one window --------------------------------
"$MIRVANE" /c 2> /dev/null & one=$!
"$MIRVANE" /c 2> /dev/null & two=$!
cleanup_pids+=("$one" "$two")
wait_until 10 has_visible "$title" || fail "neither of two started together showed a window"
wait_until 20 bash -c "! kill -0 $one 2>/dev/null || ! kill -0 $two 2>/dev/null" || true
if gone "$one"; then ended=$one; running=$two; else ended=$two; running=$one; fi
check "of two started together, one ends with status 0" ends_with "$ended" 15 0
check "and the other keeps its window" alive "$running"
check "only one window shows" test "$(windows_titled "$title")" = 1
kill "$running"; wait "$running" 2>/dev/null || true

# --- a claim whose holder shows no window ------------------------------------
# A process that holds the claim but has no window on this display (one on
# another display, or stuck): the second start waits a few seconds, then says
# so and ends without a window, and so without a save that could drop presets.
exec {held}> "$XDG_CONFIG_HOME/mirvane/mirvane-configuration.lock"
flock -n "$held"
sleep 60 &
holder=$!
cleanup_pids+=("$holder")
echo "$holder" > "$XDG_CONFIG_HOME/mirvane/mirvane-configuration.lock"
start_second /c
check "a holder without a window: the second start says so" wait_until 20 has_visible Mirvane
check "and opens no configuration window" test "$(windows_titled "$title")" = 0
point_at Mirvane
xdotool key Return
check "and ends with status 1 once the message is read" ends_with "$second" 15 1
check "and leaves the settings file byte for byte" settings_untouched
exec {held}>&-

finish
