#!/usr/bin/env bash
# Remakes mirvane.ico from the engine's own frames: one still per icon size,
# drawn by tools/render-icon.sh, packed by ImageMagick. The icon is kept in
# the repository, so the Windows build needs neither tool.
#   usage: make-icon.sh path/to/mirvane-render
set -euo pipefail
render=${1:?usage: make-icon.sh path/to/mirvane-render}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
frames=()
for size in 16 24 32 48 64 256; do
    bash "$here/../../../tools/render-icon.sh" "$render" $size "$scratch/icon$size.png"
    frames+=("$scratch/icon$size.png")
done
convert "${frames[@]}" "$here/mirvane.ico"
echo "wrote $here/mirvane.ico"
