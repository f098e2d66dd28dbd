#!/usr/bin/env bash
# Draws Mirvane's icon at one size from the engine: the scene that
# mirvane-icon draws (a few bold blobs on a transparent ground), scaled by
# ImageMagick. One picture at every size, so Explorer's large views and the
# Start menu show the same icon; always written as 32-bit RGBA (ImageMagick
# would otherwise pick a palette for some sizes). The Windows icon and the web
# page's icon (platform/win32/resources/make-icon.sh) and the Linux icons of
# the hicolor theme are all made here.
#   usage: render-icon.sh path/to/mirvane-render SIZE OUT.png
# mirvane-icon is taken from the folder of mirvane-render.
set -euo pipefail
render=${1:?usage: render-icon.sh path/to/mirvane-render SIZE OUT.png}
size=${2:?size missing}
out=${3:?output file missing}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$(dirname "$render")/mirvane-icon" "$scratch/scene.png"
convert "$scratch/scene.png" -resize "${size}x${size}" -define png:exclude-chunks=date,time "PNG32:$out"
