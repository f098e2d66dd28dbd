#!/usr/bin/env bash
# Remakes the committed icons from the engine: mirvane.ico (every size
# Windows asks for, 16 to 256 pixels) and the web page's favicon.png (32
# pixels), one picture per size drawn by tools/render-icon.sh and packed by
# ImageMagick. They are kept in the repository, so neither the Windows build
# nor the web page needs these tools; the same tools always remake the same
# bytes (tests/tools/test_icons.sh checks it).
#   usage: make-icon.sh path/to/mirvane-render [OUT_FOLDER]
# Without OUT_FOLDER the committed files are replaced.
set -euo pipefail
render=${1:?usage: make-icon.sh path/to/mirvane-render [OUT_FOLDER]}
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../../.." && pwd)
ico=$here/mirvane.ico
favicon=$source_root/web/favicon.png
if [ $# -ge 2 ]; then
    mkdir -p "$2"
    ico=$2/mirvane.ico
    favicon=$2/favicon.png
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
frames=()
for size in 16 20 24 32 40 48 64 96 256; do
    bash "$source_root/tools/render-icon.sh" "$render" $size "$scratch/icon$size.png"
    frames+=("$scratch/icon$size.png")
done
convert "${frames[@]}" "$ico"
cp "$scratch/icon32.png" "$favicon"
echo "wrote $ico and $favicon"
