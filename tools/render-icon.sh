#!/usr/bin/env bash
# Draws Mirvane's icon at one size from the engine. Below 128 pixels a crop
# of a frame turns to mush, so up to 96 pixels the icon is the scene that
# mirvane-icon draws (a few bold blobs on a transparent ground); the large
# sizes show a still of a built-in preset rendered by mirvane-render, the
# saver as it looks. Both are scaled by ImageMagick. The Windows icon and the web page's icon
# (platform/win32/resources/make-icon.sh) and the Linux icons of the hicolor
# theme are all made here, so they always show the same picture.
#   usage: render-icon.sh path/to/mirvane-render SIZE OUT.png
# mirvane-icon is taken from the folder of mirvane-render.
set -euo pipefail
render=${1:?usage: render-icon.sh path/to/mirvane-render SIZE OUT.png}
size=${2:?size missing}
out=${3:?output file missing}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$size" -le 96 ]; then
    "$(dirname "$render")/mirvane-icon" "$scratch/scene.png"
    convert "$scratch/scene.png" -resize "${size}x${size}" -define png:exclude-chunks=date,time "$out"
    exit 0
fi
# Small tiles are drawn at 96 pixels and scaled down, so the blobs keep their
# shape. The tile wraps, so any frame is a seamless square; a fixed seed keeps
# the icon the same from one remake to the next.
"$render" --preset "Bubblicious" --size $((size < 96 ? 96 : size)) --seed 11 --frames 30 --out "$scratch/f%02d.png" > /dev/null
convert "$scratch/f29.png" -resize "${size}x${size}" -define png:exclude-chunks=date,time "$out"
