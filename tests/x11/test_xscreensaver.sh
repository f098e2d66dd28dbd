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
sleep 0.6
import -window "$host_id" "$scratch/hack.png"
keep_shot "$scratch/hack.png" xscreensaver_300x200.png
check "the window is covered to its corner" painted "$scratch/hack.png" 299 199
check "by copies of Lava's 144-pixel tile" [ "$(crop_difference "$scratch/hack.png" 144 144 0 0 144 0)" = 0 ]

host_command resize 500 400
sleep 0.6
import -window "$host_id" "$scratch/resized.png"
check "the drawing follows a bigger window" painted "$scratch/resized.png" 495 395

host_command unmap
sleep 0.3
check "an unmapped window does not end the run" alive "$hack"
host_command map
kill -TERM "$hack"
check "SIGTERM ends it with status 0" ends_with "$hack" 2 0
stop_host_window

start_host_window 200 150
XSCREENSAVER_WINDOW=$(printf '0x%x' "$host_id") "$MIRVANE" -root &
hack=$!
cleanup_pids+=("$hack")
root_painted() { import -window "$host_id" "$scratch/root.png" && painted "$scratch/root.png" 199 149; }
check "-root draws into XSCREENSAVER_WINDOW" wait_until 5 root_painted
host_command destroy
check "a destroyed window ends the run with status 0" ends_with "$hack" 2 0
stop_host_window

"$MIRVANE" -root -fps 2> "$scratch/bad.err" &
bad=$!
check "an unknown option ends with status 1" ends_with "$bad" 3 1
check "and names it" grep -q "Unknown option: -fps" "$scratch/bad.err"

finish
