#!/usr/bin/env bash
# The configuration window's live preview after a test run: once the test
# saver is gone and the pointer is back over the window, the preview animates
# again with the window's settings (its tile, its colours), as it did before
# the test.
source "$(dirname "$0")/lib.sh"
start_xvfb :67 1024x768x24

# A Flat preset draws only the palette's first levels+1 colours, so every
# pixel of a right preview is one of them; a frame read in the wrong layout
# mixes their channels into others. Tile 80, four colour levels.
palette=("10,20,30" "200,40,40" "40,200,40" "40,40,200" "220,220,30")
probe="Probe|04012040080010200040040220100100100100020040200040220100100100100030040040200030100100100100"
printf '[Mirvane]\npreset=18\npreset_num=1\npreset_0=%s\n' "$probe" > "$XDG_CONFIG_HOME/mirvane/control.ini"
tile=80
# The preview square's top left corner in the window (at scale 1).
preview_left=201
preview_top=5

config_window() { xdotool search --onlyvisible --name '^Mirvane v1\.3$' 2>/dev/null | head -1; }
has_config() { [ -n "$(config_window)" ]; }
saver_shown() { has_full_screen_window; }
saver_hidden() { ! saver_shown; }
# The Test button of the configuration window (202, 332, 106 x 22).
press_test() { xdotool mousemove --window "$(config_window)" 255 343 click 1; }

# preview_shot NAME: the preview square alone, from a shot of the window.
preview_shot() {
  import -window "$(config_window)" "$scratch/window.png"
  convert "$scratch/window.png" -crop "${tile}x${tile}+${preview_left}+${preview_top}" +repage "$scratch/$1"
}
# Every colour of the shot is one of the palette's.
only_palette_colours() {
  local colour known=" ${palette[*]} " stray=0
  while read -r colour; do
    case "$known" in *" $colour "*) ;; *) echo "not in the palette: $colour"; stray=1 ;; esac
  done < <(convert "$scratch/$1" -depth 8 -unique-colors txt:- | sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p')
  [ "$stray" -eq 0 ]
}
# More than one colour: blobs, not a blank square.
draws_blobs() { [ "$(colours "$scratch/$1")" -gt 1 ]; }
# The two shots differ.
moved() { [ "$(compare -metric AE "$scratch/$1" "$scratch/$2" null: 2>&1 || true)" != 0 ]; }
# animates NAME: two shots of the preview a moment apart differ; they are
# kept as NAME_1.png and NAME_2.png.
animates() {
  preview_shot "$1_1.png"
  sleep 0.3
  preview_shot "$1_2.png"
  moved "$1_1.png" "$1_2.png"
}
# The window is painted again: the strip right of the tile is one plain
# colour and none of the palette's, where the saver's last frame stays until
# the window is painted.
repainted() {
  import -window "$(config_window)" "$scratch/window.png"
  convert "$scratch/window.png" -crop "40x${tile}+$((preview_left + tile + 2))+${preview_top}" +repage "$scratch/strip.png"
  [ "$(colours "$scratch/strip.png")" = 1 ] && ! only_palette_colours strip.png > /dev/null
}
# The strip right of the tile is the same in both shots of the window: the
# window's own background there, so the tile kept its size.
same_beside_tile() {
  local strip="40x${tile}+$((preview_left + tile + 2))+${preview_top}"
  convert "$scratch/$1" -crop "$strip" +repage "$scratch/strip_a.png"
  convert "$scratch/$2" -crop "$strip" +repage "$scratch/strip_b.png"
  [ "$(compare -metric AE "$scratch/strip_a.png" "$scratch/strip_b.png" null: 2>&1 || true)" = 0 ]
}

"$MIRVANE" &
config=$!
cleanup_pids+=("$config")
wait_until 10 has_config || { fail "the configuration window did not appear"; finish; }

# The window's own preview, before any test run: what the checks below hold
# the preview after one to.
check "before a test run the preview animates" wait_until 10 animates before
import -window "$(config_window)" "$scratch/before_window.png"
check "drawing blobs" draws_blobs before_1.png
check "in the preset's colours" only_palette_colours before_1.png

press_test
check "Test shows the saver" wait_until 10 saver_shown
# A key once the test saver draws (its frames in the preset's colours).
saver_draws() { [ "$(colours "$1")" -gt 1 ]; }
shot_until 10 test_run saver_draws || fail "the test saver drew nothing"
xdotool key x
check "a key ends the test run" wait_until 10 saver_hidden

# The preview goes on once the pointer comes back over the window.
xdotool mousemove --window "$(config_window)" 100 100
sleep 0.1
xdotool mousemove --window "$(config_window)" 110 120
check "the window is painted again" wait_until 10 repainted
check "after the test run the preview animates again" wait_until 10 animates after
import -window "$(config_window)" "$scratch/after_window.png"
keep_shot "$scratch/after_window.png" config_after_test_run.png
check "drawing blobs" draws_blobs after_1.png
check "in the window's colours" only_palette_colours after_1.png
check "in every frame" only_palette_colours after_2.png
check "with the window's tile size" same_beside_tile before_window.png after_window.png
check "and the configuration window goes on" alive "$config"

finish
