#!/usr/bin/env bash
# The tile reaches the screen pixel for pixel at fractional output scales:
# `mirvane -root` and `/s` on outputs at 1.25, 1.5 and 1.75, each shot in
# its device pixels, repeat the 144 tile exactly every 144 device pixels
# across the whole output (a buffer drawn at scale 2 and shrunk by the
# compositor repeats every 108 at 1.5, and is resampled). Under sway, which
# offers only the viewporter, the buffers are sized from the outputs' modes;
# under KWin, from the fractional scale the compositor asks for.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile

# The whole shot, shifted by one tile to the left (or up), is the shot
# itself: every pixel equals the one a tile further on, edge to edge.
repeats_every() { # repeats_every OUTPUT T W H: one shot
  shot "$1" scaled
  [ "$(image_size "$scratch/scaled.ppm")" = "$3x$4" ] &&
    [ "$(colours "$scratch/scaled.ppm")" -gt 2 ] &&
    [ "$(crop_difference "$scratch/scaled.ppm" $(($3 - $2)) "$4" 0 0 "$2" 0)" = 0 ] &&
    [ "$(crop_difference "$scratch/scaled.ppm" "$3" $(($4 - $2)) 0 0 0 "$2")" = 0 ]
}
repeats_now() { # a few shots: one may fall between two frames of the output
  local i
  for i in 1 2 3; do repeats_every "$@" && return 0; sleep 0.1; done
  return 1
}
# The same shot shifted by another distance is not the shot: the picture
# has no shorter repeat that would let a stretched tile pass.
not_shorter() { # not_shorter T W H SHIFT
  [ "$(crop_difference "$scratch/scaled.ppm" $(($2 - $4)) "$3" 0 0 "$4" 0)" != 0 ]
}

if [ "$COMPOSITOR" = kwin ]; then
  # KWin's one virtual output, started at each scale in turn; its size is
  # given in logical pixels.
  for case in 1.25:1024x800:1280:1000:115 1.5:800x600:1200:900:108 1.75:800x600:1400:1050:126; do
    IFS=: read -r scale logical width height stretched <<< "$case"
    KWIN_SCALE=$scale start_compositor "$logical"
    "$MIRVANE" -root 2> "$scratch/root.err" &
    root=$!
    cleanup_pids+=("$root")
    check "at $scale the tile repeats every 144 device pixels" wait_until 10 repeats_now "$first_output" 144 "$width" "$height"
    check "and not every $stretched" not_shorter 144 "$width" "$height" "$stretched"
    keep_shot scaled "scale-$scale-kwin.png"
    if [ "$scale" = 1.5 ]; then
      kill -TERM "$root"
      check "it ends on SIGTERM with status 0" ends_with "$root" 15 0
      "$MIRVANE" /s 2> "$scratch/saver.err" &
      root=$!
      cleanup_pids+=("$root")
      check "/s at 1.5" wait_until 10 repeats_now "$first_output" 144 "$width" "$height"
    fi
    kill -TERM "$root"; wait "$root" 2>/dev/null || true
    check "without a word" [ ! -s "$scratch/root.err" ]
    kill "$compositor_pid"; wait "$compositor_pid" 2>/dev/null || true
    wait_until 10 gone "$compositor_pid"
  done
  finish; exit
fi

# Device sizes whose logical size is whole at each scale: 1024x800,
# 800x600 and 800x600 logical pixels.
start_sway 1280x1000
add_output HEADLESS-2 1200 900 1.5 1024
add_output HEADLESS-3 1400 1050 1.75 2400   # apart from the second at any of its scales
swaymsg output HEADLESS-1 scale 1.25 > /dev/null

"$MIRVANE" -root 2> "$scratch/root.err" &
root=$!
cleanup_pids+=("$root")
check "at 1.25 the tile repeats every 144 device pixels" wait_until 10 repeats_now HEADLESS-1 144 1280 1000
check "and not every 115 (scale 1.25 of a buffer drawn at 1)" not_shorter 144 1280 1000 115
keep_shot scaled scale-1.25.png
check "at 1.5 the tile repeats every 144 device pixels" wait_until 10 repeats_now HEADLESS-2 144 1200 900
check "and not every 108 (a buffer at scale 2 shrunk by 0.75)" not_shorter 144 1200 900 108
keep_shot scaled scale-1.5.png
check "at 1.75 the tile repeats every 144 device pixels" wait_until 10 repeats_now HEADLESS-3 144 1400 1050
check "and not every 126" not_shorter 144 1400 1050 126
keep_shot scaled scale-1.75.png
check "the picture moves at 1.5" moving HEADLESS-2

# The scale changes while it runs: the output is laid out again.
swaymsg output HEADLESS-2 scale 1.25 > /dev/null
check "from 1.5 to 1.25 while it runs" wait_until 10 repeats_now HEADLESS-2 144 1200 900
swaymsg output HEADLESS-2 scale 2 > /dev/null
check "and to 2" wait_until 10 repeats_now HEADLESS-2 144 1200 900
kill -TERM "$root"
check "it ends on SIGTERM with status 0" ends_with "$root" 15 0
check "without a word" [ ! -s "$scratch/root.err" ]

# The full-screen saver covers each output the same way. At 1.25 the first
# output's blocks are five tiles, 576 logical pixels, wide: the pointer
# waits 2 pixels left of that edge.
swaymsg output HEADLESS-2 scale 1.5 > /dev/null
"$POINTER" move -5000 -5000 move 574 10
"$MIRVANE" /s 2> "$scratch/saver.err" &
saver=$!
cleanup_pids+=("$saver")
check "/s at 1.25" wait_until 10 repeats_now HEADLESS-1 144 1280 1000
check "/s at 1.5" wait_until 10 repeats_now HEADLESS-2 144 1200 900
check "/s at 1.75" wait_until 10 repeats_now HEADLESS-3 144 1400 1050
# The pointer crosses into the next block and back: the position keeps
# counting from the output's corner, so 3 pixels leave the saver running;
# 10 more end it.
"$POINTER" move 3 0 move -3 0
check "a small move from one block of the output to the next leaves it running" stays_alive "$saver" 0.3
"$POINTER" move 10 0
check "a larger one ends it" ends_with "$saver" 15 0
check "without a word" [ ! -s "$scratch/saver.err" ]

# With the password on, the prompt is painted over the first output at its
# scale. The password typed at once after the key that wakes the saver (the
# saver hears them together, at its next frame) is the prompt's.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' \
  '$y$j9T$F5Jx5fExrKuPp53xLKQ..1$Xpy1zFg9Bu0svEYK/z6xDqMl/VJhd7zDZnK.RErY0g.' > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
"$MIRVANE" /s 2> "$scratch/saver.err" &
saver=$!
cleanup_pids+=("$saver")
check "/s with the password on covers the outputs" wait_until 10 repeats_now HEADLESS-2 144 1200 900
wtype -s "$(within_ms 400)" -k x "let me in" -k Return
check "the password typed right after the waking key ends it" ends_with "$saver" 15 0
finish
