#!/usr/bin/env bash
# The configuration window on a scaled desktop: MIRVANE_SCALE=2 doubles every
# place, size, font and line of its layout (client 1052 x 752) while the
# preview keeps the tile's own pixels; the Xft.dpi resource sets the scale
# when the variable does not, and the variable wins over it.
source "$(dirname "$0")/lib.sh"
start_xvfb :65 1280x1024x24
choose_preset 17   # Bubblicious: a 192 tile that changes everywhere from frame to frame
unset MIRVANE_SCALE

start_window() { # start_window [VARIABLE=VALUE]: the configuration window
  env "$@" "$MIRVANE" /c &
  config=$!
  cleanup_pids+=("$config")
  wait_until 5 has_window "Mirvane v1.3" || { fail "the window did not appear"; return 1; }
  window=$(window_named "Mirvane v1.3")
  sleep 0.5   # the first frames
}
client_size() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

start_window MIRVANE_SCALE=2
check "at MIRVANE_SCALE=2 the client area is 1052x752" [ "$(client_size)" = 1052x752 ]
import -window "$window" "$scratch/scaled.png"
keep_shot "$scratch/scaled.png" configuration_scale2.png
# The settings column's sunken frame: two rows of shadow, then the face.
check "a one-pixel line of the layout is two device pixels" \
  [ "$(pixel "$scratch/scaled.png" 100 8)/$(pixel "$scratch/scaled.png" 100 9)" = "128,128,128/128,128,128" ]
check "and the face follows" [ "$(pixel "$scratch/scaled.png" 100 10)" = "212,208,200" ]
check "the preview's frame hugs the tile at (402, 10)" \
  [ "$(pixel "$scratch/scaled.png" 401 100)/$(pixel "$scratch/scaled.png" 400 100)" = "128,128,128/128,128,128" ]
sleep 0.3
import -window "$window" "$scratch/later.png"
changed=$(compare -metric AE -extract 192x192+402+10 "$scratch/scaled.png" "$scratch/later.png" null: 2>&1 || true)
check "the preview animates its 192 x 192 device pixels" [ "${changed%% *}" -gt 0 ]
outside=$(compare -metric AE -extract 192x100+402+210 "$scratch/scaled.png" "$scratch/later.png" null: 2>&1 || true)
check "and nothing below them" [ "${outside%% *}" = 0 ]
rm -f "$XDG_CONFIG_HOME/mirvane/control.ini"
xdotool mousemove --window "$window" 934 686 click 1   # OK, at (828, 664) 212 x 44
check "OK at its scaled place closes the window" ends_with "$config" 5 0
check "and writes the settings" grep -qx 'preset_num=0' "$XDG_CONFIG_HOME/mirvane/control.ini"

echo 'Xft.dpi: 144' | xrdb -merge
start_window
check "with Xft.dpi 144 the client area is 789x564" [ "$(client_size)" = 789x564 ]
kill "$config"
start_window MIRVANE_SCALE=1
check "MIRVANE_SCALE=1 wins over Xft.dpi" [ "$(client_size)" = 526x376 ]
kill "$config"

finish
