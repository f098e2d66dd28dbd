#!/usr/bin/env bash
# The idle watcher, `mirvane --idle SECONDS`, under a real desktop:
#   test_idle_watcher.sh DESKTOP MIRVANE SESSION_HELPER [POINTER]
# DESKTOP is mutter (GNOME's idle monitor over D-Bus), kwin or sway (their
# Wayland idle protocols) or x11 (Xvfb's MIT-SCREEN-SAVER). Each run has a
# session bus of its own, on which mv-test-gnome-session stands in for
# GNOME's session manager (its inhibitors) and lock screen, which cannot run
# headless; under mutter the same helper types keys through mutter's remote
# desktop service.
set -euo pipefail

DESKTOP=$1
MIRVANE=$2
HELPER=$3
POINTER=${4:-}

if [ "$(id -u)" = 0 ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/../test_user.sh"
  rerun_as_test_user mvidle "$0" "$@"
fi
# A private session bus for the whole run.
if [ -z "${MV_IDLE_TEST_BUS:-}" ]; then
  MV_IDLE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

# The Wayland tests' helpers: a private scratch, settings and runtime
# folder, sway's start, shots, the checks.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$MIRVANE" "$POINTER" none
unset WAYLAND_DISPLAY
choose_preset 7   # Lava, a 144-pixel tile
# The watcher's and the input helper's words, shown at the end of every run.
show_logs_and_clean_up() {
  if [ -f "$scratch/watcher.err" ]; then sed 's/^/  watcher: /' "$scratch/watcher.err"; fi
  if [ -f "$scratch/keys.log" ]; then sed 's/^/  keys: /' "$scratch/keys.log"; fi
  cleanup
}
trap show_logs_and_clean_up EXIT

IDLE=2   # seconds: short, so the run stays short
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# --- the desktop -------------------------------------------------------------

start_mutter() {
  mutter --wayland --headless --virtual-monitor 1280x1024 --virtual-monitor 800x600 \
    --wayland-display mvidle > "$scratch/desktop.log" 2>&1 &
  desktop_pid=$!
  cleanup_pids+=("$desktop_pid")
  export WAYLAND_DISPLAY=mvidle
  wait_until 20 test -S "$XDG_RUNTIME_DIR/mvidle" || { echo "mutter did not start"; cat "$scratch/desktop.log"; exit 1; }
  wait_until 10 busctl --user status org.gnome.Mutter.RemoteDesktop ||
    { echo "mutter's remote desktop service did not come"; exit 1; }
  # Keys from one lasting remote-desktop session, fed through a pipe.
  mkfifo "$scratch/keys"
  "$HELPER" keys < "$scratch/keys" > "$scratch/keys.log" 2>&1 &
  cleanup_pids+=($!)
  exec 7> "$scratch/keys"
  wait_until 10 grep -q ready "$scratch/keys.log" || { echo "no remote-desktop session"; cat "$scratch/keys.log"; exit 1; }
}
inputs_taken() { grep -c -E '^(typed|moved|clicked)' "$scratch/keys.log" || true; }
more_inputs_than() { [ "$(inputs_taken)" -gt "$1" ]; }
remote_input() { # remote_input LINE: waits until mutter took it
  local taken
  taken=$(inputs_taken)
  echo "$1" >&7
  wait_until 5 more_inputs_than "$taken"
}
# Under mutter the saver is a full-screen Wayland window that takes the
# keyboard: keys come through mutter's remote desktop, which mutter's idle
# monitor counts as the user's input.
mutter_input() { remote_input 30; }

# Input ends the saver PID. The saver may not have taken the input yet when
# the first comes: it is repeated until the saver ends.
input_ends() { # input_ends PID
  local i
  for i in 1 2 3 4 5; do
    user_input || return 1
    wait_until 1 gone "$1" && return 0
  done
  ps -o pid,stat,etime,args --ppid "$watcher" || true
  xwininfo -root -tree | grep -i mirvane || true
  return 1
}

# The X11 saver's full-screen window, as big as the X screen (every monitor).
x11_covered() {
  local screen window
  screen=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  window=$(xwininfo -root -tree | awk '/"Mirvane"/ { print $0 }' | grep -o '[0-9]*x[0-9]*+' | head -1)
  [ -n "$window" ] && [ "${window%+}" = "$screen" ]
}

case $DESKTOP in
  sway)
    start_sway
    add_output HEADLESS-2 800 600 1 640
    desktop_pid=$sway_pid
    covered() { tiled_now HEADLESS-1 144 && tiled_now HEADLESS-2 144; }
    # A virtual keyboard of wtype's, which sway counts as the seat's input.
    user_input() { wtype -s 100 x; }
    input_name="a key"
    expected_source="org_kde_kwin_idle"
    ;;
  x11)
    Xvfb :$((90 + $$ % 9)) -noreset -screen 0 1280x1024x24 > "$scratch/desktop.log" 2>&1 &
    desktop_pid=$!
    cleanup_pids+=("$desktop_pid")
    export DISPLAY=:$((90 + $$ % 9))
    wait_until 10 xdpyinfo > /dev/null || { echo "Xvfb did not start"; cat "$scratch/desktop.log"; exit 1; }
    covered() { x11_covered; }
    # XTest input, which the X server counts as the user's.
    user_input() { xdotool key a; }
    input_name="a key"
    expected_source="the X server $DISPLAY's MIT-SCREEN-SAVER extension"
    ;;
  mutter)
    start_mutter
    # Headless mutter shows its screen only through its screen-cast service,
    # which needs PipeWire: what covers the monitors is not looked at here.
    can_look=no
    user_input() { mutter_input; }
    input_name="a key"
    expected_source="GNOME's idle monitor"
    ;;
  *) echo "unknown desktop $DESKTOP"; exit 2 ;;
esac

"$HELPER" services 2> "$scratch/services.log" &
cleanup_pids+=($!)
wait_until 10 busctl --user status org.gnome.ScreenSaver || { echo "the stand-in services did not start"; exit 1; }

# --- the watcher ---------------------------------------------------------------

# The saver the watcher started: its child process.
saver_pid() { pgrep -P "$watcher" -f "/s$" | head -1 || true; }
saver_runs() { [ -n "$(saver_pid)" ]; }
no_saver() { [ -z "$(saver_pid)" ]; }
said() { grep -c -- "$1" "$scratch/watcher.err" || true; }
said_again() { [ "$(said "$1")" -gt "$2" ]; } # said_again TEXT TIMES_BEFORE

"$MIRVANE" --idle $IDLE 2> "$scratch/watcher.err" &
watcher=$!
cleanup_pids+=("$watcher")
check "the watcher says what it watches" wait_until 5 grep -q "watching the idle time through .*$expected_source" "$scratch/watcher.err"

# The session has been idle since the desktop started: the saver comes at once.
check "a session already idle gets the saver at once" wait_until 5 saver_runs
first=$(saver_pid)
check "and $input_name ends it" input_ends "$first"

# The idle time counts from the last input: a key now, and the saver must
# come between IDLE and IDLE + 1 seconds later.
start_after_key() {
  local since
  if saver_runs; then return 1; fi
  user_input
  since=$(now_ms)
  wait_until $((IDLE + 3)) saver_runs || { echo "no saver within $((IDLE + 3)) s of the key"; return 1; }
  local took=$(( $(now_ms) - since ))
  echo "the saver started $took ms after the key"
  [ "$took" -ge $((IDLE * 1000 - 200)) ] && [ "$took" -le "$(within_ms $((IDLE * 1000 + 1000)))" ]
}
check "idle for $IDLE s: the saver starts within a second of the idle time" start_after_key
if [ "${can_look:-yes}" = yes ]; then check "and covers every monitor" wait_until 5 covered; fi
first=$(saver_pid)
check "$input_name ends it" input_ends "$first"
check "idle again: it starts again" wait_until $((IDLE + 3)) saver_runs

status=0
timeout 5 "$MIRVANE" --idle $IDLE 2> "$scratch/second.err" || status=$?
check "a second watcher ends at once with status 0" [ "$status" = 0 ]
check "saying that one runs" grep -q "an idle watcher already runs for this user (process $watcher)" "$scratch/second.err"
check "and the first goes on" alive "$watcher"

# A crash of the saver leaves the watcher, which starts a new one next time.
crashed=$(saver_pid)
kill -SEGV "$crashed"
check "a crashed saver is reported" wait_until 3 grep -q "the saver ended with signal 11" "$scratch/watcher.err"
check "and started again at the next idle time" start_after_key

# An inhibitor (a video playing) keeps the saver off.
gnome-session-inhibit --inhibit idle --inhibit-only > /dev/null 2>&1 &
inhibitor=$!
cleanup_pids+=("$inhibitor")
wait_until 5 grep -q "inhibitor" "$scratch/services.log" || true
held=$(said "an inhibitor holds the session awake")
check "the saver ends on $input_name" input_ends "$(saver_pid)"
check "with an inhibitor held, idle starts no saver" wait_until $((IDLE + 3)) said_again "an inhibitor holds the session awake" "$held"
check "(none runs)" no_saver
kill "$inhibitor"; wait "$inhibitor" 2>/dev/null || true
check "the inhibitor released, the next idle time starts it" start_after_key

# GNOME's lock screen (its stand-in): the saver gives way, and none starts over it.
busctl --user call org.gnome.ScreenSaver /org/gnome/ScreenSaver org.gnome.ScreenSaver SetActive b true
check "the lock screen ends the saver" wait_until 2 no_saver
check "saying why" grep -q "the lock screen came up: ending the saver" "$scratch/watcher.err"
over=$(said "the lock screen is up")
user_input
check "idle under the lock starts no saver" wait_until $((IDLE + 3)) said_again "the lock screen is up" "$over"
check "(none runs)" no_saver
busctl --user call org.gnome.ScreenSaver /org/gnome/ScreenSaver org.gnome.ScreenSaver SetActive b false
check "unlocked, the next idle time starts it" start_after_key

check "the watcher still runs" alive "$watcher"
saver=$(saver_pid)
kill "$desktop_pid"
check "the desktop gone, the watcher ends with status 1" ends_with "$watcher" 5 1
check "with a message" grep -E -q "lost the connection|left the session bus" "$scratch/watcher.err"
check "and its saver ends too" wait_until 5 gone "$saver"
finish
