#!/usr/bin/env bash
# The idle watcher, `mirvane --idle SECONDS`, under a real desktop:
#   test_idle_watcher.sh MIRVANE POINTER HANDOVER DESKTOP INPUT PROBE KWIN_SHOT SESSION_HELPER
# The first seven are those of the Wayland tests' helpers (lib.sh). DESKTOP
# is mutter (GNOME's idle monitor over D-Bus), kwin (ext-idle-notify-v1),
# sway (org_kde_kwin_idle) or x11 (Xvfb's MIT-SCREEN-SAVER). GNOME's session
# manager and lock screen cannot run headless: on the run's session bus
# SESSION_HELPER (mv-test-gnome-session services) stands in for both, with
# the inhibitors gnome-session-inhibit asks for and a lock screen that the
# test switches on and off (under KWin through org.freedesktop.ScreenSaver,
# as KDE Plasma's answers).
set -euo pipefail

DESKTOP=$4
SESSION_HELPER=$8

if [ "$(id -u)" = 0 ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/../test_user.sh"
  rerun_as_test_user mvidle "$0" "$@"
fi
# A private session bus for sway's and Xvfb's runs; KWin and mutter get one
# of their own from lib.sh, which the stand-ins and the watcher then share.
if [ -z "${MV_IDLE_TEST_BUS:-}" ]; then
  MV_IDLE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile
# The watcher's words, shown at the end of every run.
show_log_and_clean_up() {
  if [ -f "$scratch/watcher.err" ]; then sed 's/^/  watcher: /' "$scratch/watcher.err"; fi
  cleanup
}
trap show_log_and_clean_up EXIT

# Seconds: short, so the run stays short, but longer than the test's own
# steps between two keys take, stretched with them for slow builds.
IDLE=$((2 * ${MV_TIME_SCALE:-1}))
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# --- the desktop -------------------------------------------------------------

# The X11 saver's full-screen window, as big as the X screen (every monitor).
x11_covered() {
  local screen window
  screen=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  window=$(xwininfo -root -tree | awk '/"Mirvane"/ { print $0 }' | grep -o '[0-9]*x[0-9]*+' | head -1)
  [ -n "$window" ] && [ "${window%+}" = "$screen" ]
}

input_name="a key"
case $DESKTOP in
  sway)
    start_compositor
    add_output HEADLESS-2 800 600 1 640
    covered() { tiled_now HEADLESS-1 144 && tiled_now HEADLESS-2 144; }
    covered_what="both outputs, each tiled from its corner"
    expected_source="org_kde_kwin_idle"
    ;;
  kwin)
    start_compositor 1024x768
    covered() { tiled_now "$first_output" 144; }
    covered_what="the output, tiled from its corner"
    expected_source="ext-idle-notify-v1"
    ;;
  mutter)
    start_compositor 1024x768
    # Headless mutter shows its screen only through its screen-cast service,
    # which needs PipeWire; a window of the test's own tells instead when
    # mutter stops drawing it, covered by the saver.
    covered() { probe_hidden; }
    covered_what="the window on the monitor"
    expected_source="GNOME's idle monitor"
    ;;
  x11)
    # Xvfb picks a free display number itself, so runs side by side never meet.
    mkfifo "$scratch/displayfd"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3> "$scratch/displayfd" > "$scratch/desktop.log" 2>&1 &
    compositor_pid=$!
    cleanup_pids+=("$compositor_pid")
    read -r -t 60 display_number < "$scratch/displayfd" || { echo "Xvfb did not start"; cat "$scratch/desktop.log"; exit 1; }
    export DISPLAY=:$display_number
    unset WAYLAND_DISPLAY
    wait_until 10 xdpyinfo > /dev/null || { echo "Xvfb $DISPLAY did not answer"; exit 1; }
    covered() { x11_covered; }
    covered_what="the X screen"
    expected_source="the X server $DISPLAY's MIT-SCREEN-SAVER extension"
    ;;
  *) echo "unknown desktop $DESKTOP"; exit 2 ;;
esac
# The user's key: XTest on X11, else the desktop's keyboard (wtype's under
# sway, KWin's fake input, mutter's remote desktop), which each desktop counts
# as the user's input.
if [ "$DESKTOP" = x11 ]; then
  user_input() { xdotool key a; }
else
  start_input
  user_input() { keys x; }
fi
if [ "$DESKTOP" = mutter ]; then start_probe; fi

"$SESSION_HELPER" services 2> "$scratch/services.log" &
cleanup_pids+=($!)
wait_until 10 busctl --user status org.gnome.ScreenSaver || { echo "the stand-in services did not start"; exit 1; }

# Input ends the saver PID. The saver may not have taken the input yet when
# the first comes: it is repeated until the saver ends.
input_ends() { # input_ends PID
  local i
  for i in 1 2 3 4 5; do
    user_input || return 1
    wait_until 3 gone "$1" && return 0
  done
  return 1
}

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
check "the watcher says what it watches" wait_until 10 grep -q "watching the idle time through .*$expected_source" "$scratch/watcher.err"

# The session has been idle since the desktop started: the saver comes at once.
check "a session already idle gets the saver at once" wait_until 10 saver_runs
first=$(saver_pid)
check "and $input_name ends it" input_ends "$first"

# The idle time counts from the last input: a key now, and the watcher must
# not start the saver before IDLE seconds have passed, and must start it
# then. How late it comes on this shared, loaded machine (the desktop's
# timer, the watcher's wake-up, the saver's first frame on every output, a
# look at the desktop that takes seconds) is printed, not judged: the wait
# for it ends as soon as the saver runs and covers the desktop.
covered_when_looked() { looked_at=$(now_ms); covered; }
start_after_key() {
  local before since started
  if saver_runs; then echo "a saver runs already"; return 1; fi
  # The key goes out between these two times (a desktop's input helper
  # answers once the compositor took it).
  before=$(now_ms)
  user_input
  since=$(now_ms)
  wait_until $((IDLE + 10)) saver_runs || { echo "no saver within $((IDLE + 10)) s of the key"; return 1; }
  started=$(( $(now_ms) - since ))
  wait_until 15 covered_when_looked || { echo "the saver did not cover $covered_what"; return 1; }
  local seen_from=$((looked_at - since)) seen_by=$(( $(now_ms) - since ))
  echo "after the key: the saver started at $started ms, was seen covering $covered_what by a look from $seen_from to $seen_by ms"
  # The idle time is the desktop's own timer: KWin's is a coarse Qt timer,
  # which may fire up to 5 % early (seen: 5.7 s for 6 s).
  [ $((started + since - before)) -ge $((IDLE * 950 - 100)) ] || { echo "the saver came before the idle time"; return 1; }
}
check "idle for $IDLE s: the saver starts and covers $covered_what" start_after_key
first=$(saver_pid)
check "$input_name ends it" input_ends "$first"
check "idle again: it starts again" wait_until $((IDLE + 10)) saver_runs

status=0
timeout 30 "$MIRVANE" --idle $IDLE 2> "$scratch/second.err" || status=$?
check "a second watcher ends with status 0" [ "$status" = 0 ]
check "saying that one runs" grep -q "an idle watcher already runs for this user (process $watcher)" "$scratch/second.err"
check "and the first goes on" alive "$watcher"

# A crash of the saver leaves the watcher, which starts a new one next time.
crashed=$(saver_pid)
kill -SEGV "$crashed"
# (A sanitizer build turns the SIGSEGV into an abort of its own.)
check "a crashed saver is reported" wait_until 10 grep -E -q "the saver ended with signal (11|6);" "$scratch/watcher.err"
check "and started again at the next idle time" start_after_key

# An inhibitor (a video playing) keeps the saver off.
gnome-session-inhibit --inhibit idle --inhibit-only > /dev/null 2>&1 &
inhibitor=$!
cleanup_pids+=("$inhibitor")
wait_until 10 grep -q "inhibitor" "$scratch/services.log" || true
held=$(said "an inhibitor holds the session awake")
check "the saver ends on $input_name" input_ends "$(saver_pid)"
check "with an inhibitor held, idle starts no saver" wait_until $((IDLE + 10)) said_again "an inhibitor holds the session awake" "$held"
check "(none runs)" no_saver
kill "$inhibitor"; wait "$inhibitor" 2>/dev/null || true
check "the inhibitor released, the next idle time starts it" start_after_key

# The desktop's lock screen (its stand-in: GNOME's, or under KWin Plasma's
# org.freedesktop.ScreenSaver): the saver gives way, and none starts over it.
if [ "$DESKTOP" = kwin ]; then
  lock_screen() { busctl --user call org.freedesktop.ScreenSaver /ScreenSaver org.freedesktop.ScreenSaver SetActive b "$1"; }
else
  lock_screen() { busctl --user call org.gnome.ScreenSaver /org/gnome/ScreenSaver org.gnome.ScreenSaver SetActive b "$1"; }
fi
lock_screen true
check "the lock screen ends the saver" wait_until 10 no_saver
check "saying why" grep -q "the lock screen came up: ending the saver" "$scratch/watcher.err"
over=$(said "the lock screen is up")
user_input
check "idle under the lock starts no saver" wait_until $((IDLE + 10)) said_again "the lock screen is up" "$over"
check "(none runs)" no_saver
lock_screen false
check "unlocked, the next idle time starts it" start_after_key

check "the watcher still runs" alive "$watcher"
saver=$(saver_pid)
if [ "$DESKTOP" = x11 ]; then
  # The session bus goes away under a desktop that stays: the watcher cannot
  # follow the lock screen any more, and ends rather than start savers over it.
  bus_daemon=$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
    GetConnectionUnixProcessID s org.freedesktop.DBus | awk '{ print $2 }')
  kill "$bus_daemon"
  check "the session bus gone, the watcher ends with status 1" ends_with "$watcher" 15 1
  check "saying so" grep -q "lost the connection to the session bus" "$scratch/watcher.err"
else
  kill "$compositor_pid"
  check "the desktop gone, the watcher ends with status 1" ends_with "$watcher" 15 1
  check "with a message" grep -E -q "lost the connection to the (Wayland compositor|session bus)|GNOME's compositor left the session bus" \
    "$scratch/watcher.err"
fi
check "and its saver ends too" wait_until 10 gone "$saver"

if [ "$DESKTOP" = x11 ]; then
  # Without a session bus the X server's idle time still serves; SIGTERM
  # ends the watcher and the saver it started, and the X server going away
  # ends the watcher with status 1.
  restart_watcher() {
    "$MIRVANE" --idle $IDLE 2>> "$scratch/watcher.err" &
    watcher=$!
    cleanup_pids+=("$watcher")
  }
  restart_watcher
  check "without a session bus the watcher watches the X server" \
    wait_until 10 said_again "watching the idle time through .*MIT-SCREEN-SAVER" 1
  check "and starts the saver in the session idle since the last check" wait_until 10 saver_runs
  saver=$(saver_pid)
  kill -TERM "$watcher"
  check "SIGTERM ends the watcher with status 0" ends_with "$watcher" 15 0
  check "and its saver" wait_until 10 gone "$saver"
  restart_watcher
  wait_until 10 said_again "watching the idle time through .*MIT-SCREEN-SAVER" 2 || true
  kill "$compositor_pid"
  check "the X server gone, the watcher ends with status 1" ends_with "$watcher" 15 1
  check "saying so" grep -q "lost the connection to the X server" "$scratch/watcher.err"
  # Now nothing offers an idle time: no session bus, no X server, no Wayland.
  status=0
  timeout 30 "$MIRVANE" --idle $IDLE 2> "$scratch/nothing.err" || status=$?
  check "where nothing offers an idle time, the watcher ends with status 1" [ "$status" = 1 ]
  check "saying what it tried" grep -q "this session offers no idle time to watch: no session bus .*; WAYLAND_DISPLAY is not set; cannot open display $DISPLAY" "$scratch/nothing.err"
fi
finish
