#!/usr/bin/env bash
# Remakes mirvane.ico from the engine's own frames: one still of a built-in
# preset per icon size, rendered by mirvane-render (the Linux build) and
# packed by ImageMagick. The icon is kept in the repository, so the Windows
# build needs neither tool.
#   usage: make-icon.sh path/to/mirvane-render
set -euo pipefail
render=${1:?usage: make-icon.sh path/to/mirvane-render}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
frames=()
for size in 16 24 32 48 64 256; do
    # The tile wraps, so any frame is a seamless square; a fixed seed keeps
    # the icon the same from one remake to the next.
    "$render" --preset "Bubblicious" --size $((size < 96 ? 96 : size)) --seed 11 --frames 30 --out "$scratch/f%02d.png" > /dev/null
    convert "$scratch/f29.png" -resize ${size}x${size} "$scratch/icon$size.png"
    frames+=("$scratch/icon$size.png")
done
convert "${frames[@]}" "$here/mirvane.ico"
echo "wrote $here/mirvane.ico"
