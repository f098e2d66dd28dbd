#!/usr/bin/env bash
# The configuration window on a scaled desktop: MIRVANE_SCALE=2 doubles every
# place, size, font and line of its layout (client 1052 x 752) while the
# preview keeps the tile's own pixels; the Xft.dpi resource sets the scale
# when the variable does not, and the variable wins over it.
source "$(dirname "$0")/lib.sh"
start_xvfb :65 1280x1024x24
choose_preset 17   # Bubblicious: a 192 tile that changes everywhere from frame to frame
unset MIRVANE_SCALE

start_window() { # start_window [VARIABLE=VALUE]: the configuration window, shown
  env "$@" "$MIRVANE" /c &
  config=$!
  cleanup_pids+=("$config")
  window=$(wait_shown 10 "Mirvane v1.3") || { fail "the window was not shown"; finish; }
}
# check_size WxH DESCRIPTION: the window's client area, once it has its size
# (given a while, as the window may be shown before it is laid out).
check_size() {
  wait_until 10 size_is "$window" "$1" || true
  check "$2 ($(client_size "$window"))" size_is "$window" "$1"
}

start_window MIRVANE_SCALE=2
check_size 1052x752 "at MIRVANE_SCALE=2 the client area is 1052x752"
# The first shot once the preview shows the preset (many colours in its square).
preview_drawn() {
  import -window "$window" "$scratch/scaled.png"
  [ "$(convert "$scratch/scaled.png" -crop 384x384+402+10 +repage -format '%k' info:)" -gt 16 ]
}
wait_until 10 preview_drawn || fail "the preview was not drawn"
keep_shot "$scratch/scaled.png" configuration_scale2.png
# The settings column's sunken frame: two rows of shadow, then the face.
check "a one-pixel line of the layout is two device pixels" \
  [ "$(pixel "$scratch/scaled.png" 100 8)/$(pixel "$scratch/scaled.png" 100 9)" = "128,128,128/128,128,128" ]
check "and the face follows" [ "$(pixel "$scratch/scaled.png" 100 10)" = "212,208,200" ]
check "the preview's frame starts left of (402, 10)" \
  [ "$(pixel "$scratch/scaled.png" 401 100)/$(pixel "$scratch/scaled.png" 400 100)" = "128,128,128/128,128,128" ]
check "and goes round the preview's scaled square of 384 x 384" \
  [ "$(pixel "$scratch/scaled.png" 786 100)/$(pixel "$scratch/scaled.png" 787 100)" = "255,255,255/255,255,255" ]
# A later shot whose preview differs from the first one's.
preview_moved() {
  import -window "$window" "$scratch/later.png"
  local changed
  changed=$(compare -metric AE -extract 384x384+402+10 "$scratch/scaled.png" "$scratch/later.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 0 ]
}
check "the preview animates its 384 x 384 device pixels" wait_until 10 preview_moved
outside=$(compare -metric AE -extract 384x100+402+400 "$scratch/scaled.png" "$scratch/later.png" null: 2>&1 || true)
check "and nothing below them" [ "${outside%% *}" = 0 ]
# The 192 tile keeps its device pixels and fills the square two by two, as
# the saver fills a screen. A tick copies the tile four times, so a shot may
# fall between two copies: a few shots give one of a finished tick.
tiled_shot() {
  import -window "$window" "$scratch/tiled.png"
  [ "$(crop_difference "$scratch/tiled.png" 192 192 402 10 594 10)" = 0 ] &&
    [ "$(crop_difference "$scratch/tiled.png" 192 192 402 10 594 202)" = 0 ]
}
check "the tile repeats side by side and below over the square" wait_until 10 tiled_shot
keep_shot "$scratch/tiled.png" preview_scale2.png
# The preset list's scroll bar is 32 pixels wide: the list at (176, 520)
# 192 x 168 with its 2-pixel sunken box leaves no white in column 340.
whites=$(convert "$scratch/scaled.png" -crop 1x80+340+560 +repage -fill black +opaque white -format '%[fx:int(mean*80+0.5)]' info:)
check "the list's scroll bar is drawn at the scale ($whites white pixels in its column)" [ "$whites" = 0 ]

# The colour dialog: FLTK's parts at twice their size.
xdotool mousemove --window "$window" 104 440 click 1   # the first swatch, at (52, 220)
check "a swatch opens the colour dialog" wait_until 10 shown_window Colour
colour_window=$(shown_window Colour || true)
wait_until 10 size_is "$colour_window" 430x400 || true
check "the colour dialog is 430 x 400 at MIRVANE_SCALE=2 ($(client_size "$colour_window"))" size_is "$colour_window" 430x400
import -window "$colour_window" "$scratch/colour.png"
keep_shot "$scratch/colour.png" colour_scale2.png
xdotool mousemove --window "$colour_window" 20 20 key Escape
check "Escape closes it" wait_until 10 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Colour\$' 2>/dev/null)\" ]"
rm -f "$XDG_CONFIG_HOME/mirvane/control.ini"
xdotool mousemove --window "$window" 934 686 click 1   # OK, at (828, 664) 212 x 44
check "OK at its scaled place closes the window" ends_with "$config" 15 0
check "and writes the settings" grep -qx 'preset_num=0' "$XDG_CONFIG_HOME/mirvane/control.ini"

# A message box at 100 % and at 200 %: OK where the settings file cannot be
# written says "Unable to write to control.ini". The program runs with a
# file size limit of 0 (and SIGXFSZ ignored, so a write fails with EFBIG
# instead of ending it): its settings folder and its lock there are made as
# usual, only the file's bytes cannot be written.
# The box is measured once shown and once two looks a tenth of a second apart
# give one size, so a box still being laid out is not measured.
measure_message() { # measure_message SCALE X Y: OK at (X, Y), then the box's size
  local config_window box
  config_window=$(wait_shown 10 "Mirvane v1.3") || { echo "the configuration window was not shown" >&2; return 1; }
  xdotool mousemove --window "$config_window" "$2" "$3" click 1   # OK
  box=$(wait_shown 10 Mirvane) || { echo "no message box was shown at $1" >&2; return 1; }
  settled() { local size; size=$(client_size "$box"); [ -n "$size" ] && sleep 0.1 && [ "$(client_size "$box")" = "$size" ]; }
  wait_until 10 settled || { echo "the message box at $1 did not keep one size" >&2; return 1; }
  client_size "$box" | tr x ' '
  import -window "$box" "$scratch/message$1.png"
}
# Runs in a command substitution: the window gets no part of its output, and
# it is ended (and gone) however the measuring went, so the substitution
# never waits on it and the next window is no second one.
message_size() { # message_size SCALE X Y: the message box's client size
  local blocked=$scratch/blocked$1 status=0
  mkdir -p "$blocked"
  (trap '' XFSZ; ulimit -f 0; XDG_CONFIG_HOME=$blocked MIRVANE_SCALE=$1 exec "$MIRVANE" /c) > /dev/null &
  local pid=$!
  measure_message "$@" || status=$?
  kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true
  return $status
}
read -r width1 height1 <<< "$(message_size 1 467 343)"
read -r width2 height2 <<< "$(message_size 2 934 686)"
keep_shot "$scratch/message2.png" message_scale2.png
near_double() { [ $(($2 - 2 * $1)) -ge -4 ] && [ $(($2 - 2 * $1)) -le 4 ]; }
both_measured=yes
measured "the message box's width at 100 %" "${width1:-}" || both_measured=no
measured "the message box's width at 200 %" "${width2:-}" || both_measured=no
if [ "$both_measured" = yes ]; then
  check "the message box at 200 % is twice as wide as at 100 % ($width2 and $width1)" near_double "$width1" "$width2"
  check "and twice as high ($height2 and $height1)" near_double "$height1" "$height2"
  # Its text is in one line at both scales: the box is wide enough for it.
  check "the message's text stays on one line at 200 %" [ "$height2" -lt 200 ]
fi

echo 'Xft.dpi: 144' | xrdb -merge
start_window
check_size 789x564 "with Xft.dpi 144 the client area is 789x564"
xdotool mousemove --window "$window" 78 330 click 1   # the first swatch, at (52, 220)
check "at 150 % the colour dialog is 323 x 300" \
  wait_until 10 bash -c "xwininfo -name Colour 2>/dev/null | grep -q 'geometry 323x300'"
kill "$config"; wait "$config" 2> /dev/null || true   # gone before the next one starts
start_window MIRVANE_SCALE=1
check_size 526x376 "MIRVANE_SCALE=1 wins over Xft.dpi"
kill "$config"

finish
