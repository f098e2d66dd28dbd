#!/usr/bin/env bash
# `mirvane -root` on Wayland, as an idle daemon or a locker's plugin runs it,
# under the compositor the fourth argument names: a background surface on
# every output (or the one it is told of), each tiled from its own corner in
# device pixels, until SIGTERM or SIGINT. Where the compositor has no
# layer-shell, there is nothing under the windows to draw on: it says so.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile: no output edge or place below is a multiple of it

start_compositor
out=$first_output

if ! compositor_has layers; then
  status=0
  timeout 30 "$MIRVANE" -root 2> "$scratch/root.err" || status=$?
  check "without layer-shell, -root ends with status 1" [ "$status" = 1 ]
  check "and says what it needs and what to use instead" \
    grep -q -- "-root draws under the windows, which needs wlr-layer-shell" "$scratch/root.err"
  finish; exit
fi
compositor_has outputs && add_output HEADLESS-2 800 600 1 640

"$MIRVANE" -root 2> "$scratch/root.err" &
root=$!
cleanup_pids+=("$root")
check "the output is tiled from its corner" wait_until 10 tiled_now "$out" 144
keep_shot tiled "background-$COMPOSITOR.png"
check "its picture moves" moving "$out"
if compositor_has outputs; then
  check "the second output is tiled from its own corner" tiled_from_corner HEADLESS-2 144
  check "the second output starts with the first one's corner tile" same_corner 640 144
  keep_shot desktop background-desktop.png
  check "the second output's picture moves" moving HEADLESS-2

  # An output at scale 2 gets a buffer of its device size: the tile keeps its
  # 144 device pixels instead of being stretched to 288.
  swaymsg output HEADLESS-2 scale 2 > /dev/null
  check "at scale 2 the output is tiled in device pixels" wait_until 10 tiled_now HEADLESS-2 144
  check "the shot of the scaled output has its device size" [ "$(image_size "$scratch/tiled.ppm")" = 800x600 ]
  keep_shot tiled background-scale-2.png

  # An output added while it runs gets its surface.
  add_output HEADLESS-3 480 320 1 1040
  check "an output added while it runs is drawn on" wait_until 10 tiled_now HEADLESS-3 144
fi

kill -TERM "$root"
check "SIGTERM ends it with status 0" ends_with "$root" 15 0
check "and without a word" [ ! -s "$scratch/root.err" ]

"$MIRVANE" -root &
root=$!
cleanup_pids+=("$root")
wait_until 10 tiled_now "$out" 144 || true
kill -INT "$root"
check "SIGINT ends it with status 0" ends_with "$root" 15 0

# A locker's per-output child: a connection handed over in WAYLAND_SOCKET and
# the output's name in SWAYLOCK_PLUGIN_OUTPUT_NAME.
named=$out
if compositor_has outputs; then named=HEADLESS-2; fi
check "the compositor's background alone is plain" wait_until 10 plain "$named"
SWAYLOCK_PLUGIN_OUTPUT_NAME=$named "$HANDOVER" "$MIRVANE" -root &
child=$!
cleanup_pids+=("$child")
check "the handed-over connection draws on the named output" wait_until 10 tiled_now "$named" 144
if compositor_has outputs; then
  check "and on no other" plain HEADLESS-1
  check "nor on the third" plain HEADLESS-3
fi
kill -TERM "$child"
check "the locker's child ends on SIGTERM" ends_with "$child" 15 0

# The option names the output as well; an output that does not exist is an
# error, not a wait forever.
named=$out
if compositor_has outputs; then named=HEADLESS-3; fi
wait_until 10 plain "$named" || true
"$MIRVANE" -root -output "$named" &
root=$!
cleanup_pids+=("$root")
check "-output draws on that output" wait_until 10 tiled_now "$named" 144
if compositor_has outputs; then check "and on no other" plain HEADLESS-1; fi
kill -TERM "$root"; wait "$root" 2>/dev/null || true
status=0
"$MIRVANE" -root -output NOWHERE-9 2> "$scratch/nowhere.err" || status=$?
check "an output that does not exist ends with status 1" [ "$status" = 1 ]
check "and says which" grep -q "There is no output 'NOWHERE-9'" "$scratch/nowhere.err"

# swayidle starts it when the seat is idle and stops it on the next input
# (the keyboard made before swayidle starts, as a desktop's is).
start_input
pointer move 10000 10000   # the cursor, drawn over the background, to the far corner away from the tiles looked at
swayidle -w timeout 1 "$MIRVANE -root & echo \$! > $scratch/idle.pid" resume "kill \$(cat $scratch/idle.pid)" \
  2> "$scratch/swayidle.err" &
idle=$!
cleanup_pids+=("$idle")
started() { [ -s "$scratch/idle.pid" ] && alive "$(cat "$scratch/idle.pid")"; }
check "swayidle starts it after a second of idleness" wait_until 10 started
check "and it draws" wait_until 10 tiled_now "$out" 144
keys x
check "a key makes swayidle stop it" wait_until 10 gone "$(cat "$scratch/idle.pid")"
kill "$idle"; wait "$idle" 2>/dev/null || true

# The compositor goes away: a message and status 1, at once.
"$MIRVANE" -root 2> "$scratch/lost.err" &
root=$!
wait_until 10 tiled_now "$out" 144 || true
kill -KILL "$compositor_pid"
check "a killed compositor ends it with status 1" ends_with "$root" 15 1
check "and a message" grep -q "lost the connection to the Wayland compositor" "$scratch/lost.err"
finish
