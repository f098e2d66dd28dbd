#!/usr/bin/env bash
# Mirvane as an XScreenSaver display mode: -window-id, -root with
# XSCREENSAVER_WINDOW, tiled drawing that follows the window's size, and a
# clean end on SIGTERM or when the window goes away.
source "$(dirname "$0")/lib.sh"
start_xvfb :65 800x600x24
choose_preset 14   # Sugar when no -preset is given

magenta="255,0,255"   # the test window's own background
painted() { [ "$(pixel "$1" "$2" "$3")" != "$magenta" ]; }

start_host_window 300 200
"$MIRVANE" -window-id "$host_id" -preset Lava &
hack=$!
cleanup_pids+=("$hack")
# Shots until one shows a finished frame (a tick copies the tile one copy
# after the other).
whole_frame() {
  import -window "$host_id" "$scratch/hack.png" && painted "$scratch/hack.png" 299 199 &&
    [ "$(crop_difference "$scratch/hack.png" 144 144 0 0 144 0)" = 0 ]
}
wait_until 10 whole_frame || true
keep_shot "$scratch/hack.png" xscreensaver_300x200.png
check "the window is covered to its corner" painted "$scratch/hack.png" 299 199
check "by copies of Lava's 144-pixel tile" [ "$(crop_difference "$scratch/hack.png" 144 144 0 0 144 0)" = 0 ]

host_command resize 500 400
resized_painted() { import -window "$host_id" "$scratch/resized.png" && painted "$scratch/resized.png" 495 395; }
check "the drawing follows a bigger window" wait_until 10 resized_painted

host_command unmap
check "an unmapped window does not end the run" stays_alive "$hack" 0.3
host_command map
kill -TERM "$hack"
check "SIGTERM ends it with status 0" ends_with "$hack" 15 0
stop_host_window

start_host_window 200 150
XSCREENSAVER_WINDOW=$(printf '0x%x' "$host_id") "$MIRVANE" -root &
hack=$!
cleanup_pids+=("$hack")
root_painted() { import -window "$host_id" "$scratch/root.png" && painted "$scratch/root.png" 199 149; }
check "-root draws into XSCREENSAVER_WINDOW" wait_until 10 root_painted
host_command destroy
check "a destroyed window ends the run with status 0" ends_with "$hack" 15 0
stop_host_window

# What a frame costs the X server beyond the drawing itself: a frame's
# requests reach it together and nothing waits for an answer, so it goes to
# sleep once per frame (a round trip of its own before each upload or each
# look at the window woke it again for almost nothing). The server's sleeps
# are its voluntary context switches; the frames are counted by the
# benchmark's preloaded counter, as are the round trips Xlib waits for.
counter_source=$(dirname "$0")/../../bench/upload_counter.c
if cc -O2 -shared -fPIC -o "$scratch/upload_counter.so" "$counter_source" -ldl 2> "$scratch/cc.log"; then
  start_host_window 640 480
  head -c 24 /dev/zero > "$scratch/counts"
  # A sanitizer build wants its runtime first among the loaded libraries.
  LD_PRELOAD=$scratch/upload_counter.so MV_UPLOAD_COUNTER=$scratch/counts \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
    "$MIRVANE" -window-id "$host_id" -preset Lava &
  hack=$!
  cleanup_pids+=("$hack")
  counts() { od -An -t u8 "$scratch/counts" | xargs; }
  server_sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$xvfb_pid/status"; }
  # Counting starts after the first frames: the start asks the server many
  # things once.
  drawing() { read -r uploads _ <<< "$(counts)"; [ "$uploads" -ge 2 ]; }
  check "the counted run draws" wait_until 10 drawing
  # Counted over 20 frames, however long a busy machine takes to draw them.
  read -r uploads_before trips_before _ <<< "$(counts)"
  sleeps_before=$(server_sleeps)
  started=$(date +%s%N)
  twenty_more() { read -r uploads _ <<< "$(counts)"; [ "$uploads" -ge $((uploads_before + 20)) ]; }
  check "frames are drawn while counting" wait_until 10 twenty_more
  read -r uploads_after trips_after _ <<< "$(counts)"
  sleeps=$(($(server_sleeps) - sleeps_before))
  seconds=$(( ($(date +%s%N) - started + 999999999) / 1000000000 ))
  frames=$((uploads_after - uploads_before)) trips=$((trips_after - trips_before))
  echo "   $frames frames in $seconds s: the server slept $sleeps times, Xlib waited for $trips round trips"
  check "the server wakes about once a frame ($sleeps sleeps)" [ "$sleeps" -le $((frames * 3 / 2)) ]
  # The window's state is read once a second besides its events.
  check "no frame waits for a round trip ($trips in $seconds s)" [ "$trips" -le $((seconds + 2)) ]
  kill -TERM "$hack"
  check "the counted run ends on SIGTERM" ends_with "$hack" 15 0
  stop_host_window
else
  echo "skipped: counting round trips needs a C compiler: $(cat "$scratch/cc.log")"
fi

"$MIRVANE" -root -fps 2> "$scratch/bad.err" &
bad=$!
check "an unknown option ends with status 1" ends_with "$bad" 15 1
check "and names it" grep -q "Unknown option: -fps" "$scratch/bad.err"

finish
