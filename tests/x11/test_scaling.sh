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
check "the preview's frame starts left of (402, 10)" \
  [ "$(pixel "$scratch/scaled.png" 401 100)/$(pixel "$scratch/scaled.png" 400 100)" = "128,128,128/128,128,128" ]
check "and goes round the preview's scaled square of 384 x 384" \
  [ "$(pixel "$scratch/scaled.png" 786 100)/$(pixel "$scratch/scaled.png" 787 100)" = "255,255,255/255,255,255" ]
sleep 0.3
import -window "$window" "$scratch/later.png"
changed=$(compare -metric AE -extract 384x384+402+10 "$scratch/scaled.png" "$scratch/later.png" null: 2>&1 || true)
check "the preview animates its 384 x 384 device pixels" [ "${changed%% *}" -gt 0 ]
outside=$(compare -metric AE -extract 384x100+402+400 "$scratch/scaled.png" "$scratch/later.png" null: 2>&1 || true)
check "and nothing below them" [ "${outside%% *}" = 0 ]
# The 192 tile keeps its device pixels and fills the square two by two, as
# the saver fills a screen. A tick copies the tile four times, so a shot may
# fall between two copies: a few shots give one of a finished tick.
tiled_shot() {
  local i
  for i in 1 2 3 4 5 6; do
    import -window "$window" "$scratch/tiled.png"
    [ "$(crop_difference "$scratch/tiled.png" 192 192 402 10 594 10)" = 0 ] &&
      [ "$(crop_difference "$scratch/tiled.png" 192 192 402 10 594 202)" = 0 ] && return 0
    sleep 0.05
  done
  return 1
}
check "the tile repeats side by side and below over the square" tiled_shot
keep_shot "$scratch/tiled.png" preview_scale2.png
# The preset list's scroll bar is 32 pixels wide: the list at (176, 520)
# 192 x 168 with its 2-pixel sunken box leaves no white in column 340.
whites=$(convert "$scratch/scaled.png" -crop 1x80+340+560 +repage -fill black +opaque white -format '%[fx:int(mean*80+0.5)]' info:)
check "the list's scroll bar is drawn at the scale ($whites white pixels in its column)" [ "$whites" = 0 ]

# The colour dialog: FLTK's parts at twice their size.
xdotool mousemove --window "$window" 104 440 click 1   # the first swatch, at (52, 220)
check "a swatch opens the colour dialog" wait_until 5 has_window Colour
colour_window=$(window_named Colour)
check "the colour dialog is 430 x 400 at MIRVANE_SCALE=2" [ "$(xwininfo -id "$colour_window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')" = 430x400 ]
import -window "$colour_window" "$scratch/colour.png"
keep_shot "$scratch/colour.png" colour_scale2.png
xdotool mousemove --window "$colour_window" 20 20 key Escape
check "Escape closes it" wait_until 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Colour\$' 2>/dev/null)\" ]"
rm -f "$XDG_CONFIG_HOME/mirvane/control.ini"
xdotool mousemove --window "$window" 934 686 click 1   # OK, at (828, 664) 212 x 44
check "OK at its scaled place closes the window" ends_with "$config" 5 0
check "and writes the settings" grep -qx 'preset_num=0' "$XDG_CONFIG_HOME/mirvane/control.ini"

# A message box at 100 % and at 200 %: OK where the settings file cannot be
# written (its folder is a file) says "Unable to write to control.ini".
measure_message() { # measure_message SCALE X Y: OK at (X, Y), then the box's size
  wait_until 5 has_window "Mirvane v1.3" || return 1
  local config_window box
  config_window=$(window_named "Mirvane v1.3")
  xdotool mousemove --window "$config_window" "$2" "$3" click 1   # OK
  wait_until 5 has_window Mirvane || return 1
  box=$(window_named Mirvane)
  xwininfo -id "$box" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w " " h}'
  import -window "$box" "$scratch/message$1.png"
}
# Runs in a command substitution: the window gets no part of its output, and
# it is ended (and gone) however the measuring went, so the substitution
# never waits on it and the next window is no second one.
message_size() { # message_size SCALE X Y: the message box's client size
  local blocked=$scratch/blocked$1 status=0
  mkdir -p "$blocked"; touch "$blocked/mirvane"
  XDG_CONFIG_HOME=$blocked MIRVANE_SCALE=$1 "$MIRVANE" /c > /dev/null &
  local pid=$!
  measure_message "$@" || status=$?
  kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true
  return $status
}
read -r width1 height1 <<< "$(message_size 1 467 343)"
read -r width2 height2 <<< "$(message_size 2 934 686)"
keep_shot "$scratch/message2.png" message_scale2.png
near_double() { [ -n "$1" ] && [ -n "$2" ] && [ $(($2 - 2 * $1)) -ge -4 ] && [ $(($2 - 2 * $1)) -le 4 ]; }
check "the message box at 200 % is twice as wide as at 100 % ($width2 and $width1)" near_double "$width1" "$width2"
check "and twice as high ($height2 and $height1)" near_double "$height1" "$height2"
# Its text is in one line at both scales: the box is wide enough for it.
check "the message's text stays on one line at 200 %" [ "$height2" -lt 200 ]

echo 'Xft.dpi: 144' | xrdb -merge
start_window
check "with Xft.dpi 144 the client area is 789x564" [ "$(client_size)" = 789x564 ]
xdotool mousemove --window "$window" 78 330 click 1   # the first swatch, at (52, 220)
check "at 150 % the colour dialog is 323 x 300" \
  wait_until 5 bash -c "xwininfo -name Colour 2>/dev/null | grep -q 'geometry 323x300'"
kill "$config"; wait "$config" 2> /dev/null || true   # gone before the next one starts
start_window MIRVANE_SCALE=1
check "MIRVANE_SCALE=1 wins over Xft.dpi" [ "$(client_size)" = 526x376 ]
kill "$config"

finish
