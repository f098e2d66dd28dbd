#!/usr/bin/env bash
# The preview (mirvane /p ID) in a window made by the test: the tile's size
# follows the window, it is drawn at the origin, and the preview ends once
# the window is hidden or destroyed.
source "$(dirname "$0")/lib.sh"
# A screen of its own: a shot of a window is only reliable when nothing else
# covers it.
start_xvfb :64 800x600x24
choose_preset 7

magenta="255,0,255"   # the test window's own background
black="0,0,0"
painted() { [ "$(pixel "$1" "$2" "$3")" != "$magenta" ]; }
is_black() { [ "$(pixel "$1" "$2" "$3")" = "$black" ]; }
shot() { import -window "$host_id" "$scratch/$1"; }
# host_shot_until NAME TEST...: shots of the test window until one passes
# `TEST... FILE` (the preview has drawn; a frame is finished).
host_shot_until() { wait_until 10 host_shot_passes "$@"; }
host_shot_passes() { shot "$1" && "${@:2}" "$scratch/$1"; }
drawn() { [ "$(colours "$1")" -gt 20 ]; }

start_preview() {
  "$MIRVANE" /p "$host_id" 2> "$scratch/preview.err" &
  preview=$!
  cleanup_pids+=("$preview")
}

# 152 x 112: a 153-pixel tile covers the window from its origin.
start_host_window 152 112
start_preview
host_shot_until small.png drawn || fail "the preview drew nothing"
keep_shot "$scratch/small.png" preview_152x112.png
check "the preview paints the window's top left corner" painted "$scratch/small.png" 0 0
check "and its bottom right corner" painted "$scratch/small.png" 151 111
check "with the tile, not a plain colour" [ "$(colours "$scratch/small.png")" -gt 20 ]
host_command unmap
check "hiding the window ends the preview with status 0" ends_with "$preview" 15 0
stop_host_window

# 100 x 150: the tile is 101 pixels square; the rows below it stay black.
start_host_window 100 150
start_preview
host_shot_until tall.png drawn || fail "the tall preview drew nothing"
check "a tall window gets a square tile" painted "$scratch/tall.png" 50 95
check "and black below it" is_black "$scratch/tall.png" 50 140
host_command destroy
check "destroying the window ends the preview with status 0" ends_with "$preview" 15 0
stop_host_window

# 400 x 100: wider than the largest tile, which is drawn side by side.
start_host_window 400 100
start_preview
whole_frame() { painted "$1" 399 50 && [ "$(crop_difference "$1" 80 100 0 0 320 0)" = 0 ]; }
host_shot_until wide.png whole_frame || true
check "a wide window is covered to its right edge" painted "$scratch/wide.png" 399 50
check "by copies of a 320-pixel tile" [ "$(crop_difference "$scratch/wide.png" 80 100 0 0 320 0)" = 0 ]
host_command unmap
check "the wide preview ends too" ends_with "$preview" 15 0
stop_host_window

# A window hidden at the start: nothing happens until it is shown, and the
# wait does not spin.
start_host_window 120 90
host_command unmap
start_preview
check "the preview waits for a hidden window" stays_alive "$preview" 1
ticks=$(awk '{print $14 + $15}' "/proc/$preview/stat")
check "without spinning ($ticks ticks of CPU)" [ "$ticks" -lt 50 ]
host_command map
shows_tile() { painted "$1" 60 45; }
check "and draws once it is shown" host_shot_until shown.png shows_tile
host_command unmap
check "then ends when hidden again" ends_with "$preview" 15 0
stop_host_window

# Bad window ids end with an error instead of waiting forever.
"$MIRVANE" /p 0x7ffffff 2> "$scratch/bad.err" &
bad=$!
check "an id that names no window ends with status 1" ends_with "$bad" 15 1
check "and says why" grep -q "does not exist" "$scratch/bad.err"
"$MIRVANE" /p 2> "$scratch/missing.err" &
missing=$!
check "a missing window id ends with status 1" ends_with "$missing" 15 1
check "and the conversion error" grep -qF "'' is not a valid integer value" "$scratch/missing.err"

finish
