#!/usr/bin/env bash
# Builds the web page: the engine and the preset sources compiled to
# WebAssembly with Debian's emscripten, next to the page's HTML, script and
# style, the icon and an archive of the sources. Output: build-web/site/,
# which any static file server can serve.
#
#   bash tools/build-web.sh [--with-downloads DIR] [--single-file] [OUTPUT_FOLDER]
#
# --single-file puts the WebAssembly inside engine.js: a browser opening the
# page from the disk (a file:// address, as the installed copy that the
# configuration window's link opens) refuses to fetch engine.wasm beside it.
# The copies the Linux package and the Windows installers carry are built so;
# the copy served from a web server keeps the smaller separate engine.wasm.
#
# --with-downloads adds a "Download" section offering the files of DIR that
# the builds make: Debian packages (*.deb), Windows screen savers (*.scr)
# and installers (*.msi), each with its size and SHA-256. Without it the
# page has no such section. Both .scr builds are called mirvane.scr, so
# give them names of their own in DIR (mirvane-x64.scr, mirvane-x86.scr);
# what a Windows file is built for is read from the file itself.
#
# Debian's emscripten comes with its system libraries built (a frozen cache
# under /usr/share/emscripten/cache); the flags below use only those, so no
# library is compiled on a fresh machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
downloads=""
single_file=0
while [ $# -gt 0 ]; do
  case "$1" in
    --with-downloads)
      [ $# -ge 2 ] || { echo "build-web: --with-downloads needs a folder" >&2; exit 2; }
      downloads=$(realpath -e "$2") && [ -d "$downloads" ] || { echo "build-web: '$2' is not a folder" >&2; exit 2; }
      shift 2 ;;
    --single-file) single_file=1; shift ;;
    -*) echo "usage: build-web.sh [--with-downloads DIR] [--single-file] [OUTPUT_FOLDER]" >&2; exit 2 ;;
    *) break ;;
  esac
done
out=$(realpath -m "${1:-$root/build-web}")
site="$out/site"
objects="$out/objects"
mkdir -p "$site" "$objects"

# Debian's emscripten finds its JavaScript helpers (acorn) among Debian's
# node modules; a node from elsewhere does not look there by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

sources=(
  common/int_text.cpp common/zed_code.cpp
  engine/engine.cpp engine/render.cpp engine/stamp_sum.cpp
  presets/mv_util.cpp
  web/engine_exports.cpp
)
exports=(
  mv_builtin_count mv_builtin_text mv_create_view mv_start mv_render mv_frame_edge
  mv_get mv_set mv_preset_text mv_preset_name mv_name_problem malloc free
)

# Wasm SIMD: the baseline loops vectorise with it as they do on x86-64.
# As in the native build: no errno or traps from the shading's square roots.
compile_flags=(-std=c++20 -O3 -msimd128 -fno-math-errno -fno-trapping-math -fexceptions -Wall -Wextra -Wshadow -Werror -I"$root")

objs=()
for source in "${sources[@]}"; do
  object="$objects/$(echo "$source" | tr / _).o"
  if [ ! -f "$object" ] || [ -n "$(find "$root/$source" "$root/common" "$root/engine" "$root/presets" -newer "$object" -name '*.[ch]*' -print -quit)" ]; then
    em++ "${compile_flags[@]}" -c "$root/$source" -o "$object"
  fi
  objs+=("$object")
done

exported=$(printf '"_%s",' "${exports[@]}")
link_flags=()
rm -f "$site/engine.wasm"
[ $single_file -eq 0 ] || link_flags+=(-sSINGLE_FILE=1)
em++ -O3 -msimd128 -fexceptions "${objs[@]}" -o "$site/engine.js" "${link_flags[@]}" \
  -sMODULARIZE=1 -sEXPORT_NAME=createMirvaneEngine -sENVIRONMENT=web -sFILESYSTEM=0 \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB \
  -sEXPORTED_FUNCTIONS="[${exported%,}]" -sEXPORTED_RUNTIME_METHODS='["UTF8ToString","stringToUTF8","lengthBytesUTF8"]'

cp "$root/web/page.js" "$root/web/page.css" "$root/web/favicon.png" "$site/"

# The sources as committed; outside a git checkout, the files as they are.
if git -C "$root" rev-parse --verify -q HEAD > /dev/null 2>&1; then
  git -C "$root" archive --format=tar --prefix=mirvane/ HEAD | gzip -9n > "$site/mirvane-source.tar.gz"
else
  tar -C "$(dirname "$root")" --exclude='build*' --sort=name -cf - "$(basename "$root")" | gzip -9n > "$site/mirvane-source.tar.gz"
fi

# --- downloads -----------------------------------------------------------

# What a Windows program is built for, from its PE header: the machine field
# follows the "PE\0\0" signature whose offset the DOS header holds at 0x3c.
windows_machine() {   # windows_machine FILE
  local pe machine
  pe=$(od -An -t u4 -j 60 -N 4 "$1" 2> /dev/null | tr -d ' ')
  [ -n "$pe" ] && [ "$(od -An -c -j "$pe" -N 2 "$1" 2> /dev/null | tr -d ' ')" = PE ] || return 0
  machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')
  case "$machine" in
    8664) echo "64-bit" ;;
    014c) echo "32-bit" ;;
    aa64) echo "ARM 64-bit" ;;
  esac
}

# An MSI names its platform in its file name, as the installers' builds do.
installer_machine() {   # installer_machine NAME
  case "$1" in
    *x64* | *x86_64* | *amd64* | *win64*) echo "64-bit" ;;
    *x86* | *i686* | *win32*) echo "32-bit" ;;
  esac
}

describe_download() {   # describe_download FILE
  local name machine
  name=$(basename "$1")
  case "$name" in
    *.deb)
      machine=${name%.deb}
      machine=${machine##*_}
      echo "Debian package for Linux${machine:+ ($machine)}: install with <code>sudo apt install ./$name</code>" ;;
    *.scr)
      machine=$(windows_machine "$1")
      echo "Screen saver for ${machine:+$machine }Windows: right-click it and choose Install" ;;
    *.msi)
      machine=$(installer_machine "$name")
      echo "Installer for ${machine:+$machine }Windows" ;;
  esac
}

human_size() {   # human_size BYTES
  awk -v b="$1" 'BEGIN { if (b >= 1048576) printf "%.1f MB", b / 1048576; else if (b >= 1024) printf "%.0f kB", b / 1024; else printf "%d bytes", b }'
}

# The section's HTML for the files in $downloads, copied to site/downloads/.
downloads_section() {
  local file name count=0 items=""
  mkdir -p "$site/downloads"
  for file in "$downloads"/*.deb "$downloads"/*.scr "$downloads"/*.msi; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    # Only plain names: they go into the page's HTML and address as they are.
    if ! [[ "$name" =~ ^[A-Za-z0-9][A-Za-z0-9._+-]*$ ]]; then
      echo "build-web: skipping '$name': only letters, digits and ._+- are offered" >&2
      continue
    fi
    cp "$file" "$site/downloads/$name"
    items+="    <li><a href=\"downloads/$name\" download>$name</a> <span>$(describe_download "$file")</span>"
    items+=" <span class=\"quiet\">$(human_size "$(stat -c %s "$file")"), SHA-256 <code>$(sha256sum "$file" | cut -d' ' -f1)</code></span></li>"$'\n'
    count=$((count + 1))
  done
  [ $count -gt 0 ] || { echo "build-web: no .deb, .scr or .msi file in $downloads" >&2; return 0; }
  printf '  <section id="downloads" aria-labelledby="downloads-title">\n'
  printf '    <h2 id="downloads-title">Download</h2>\n'
  printf '    <p class="quiet">Mirvane %s, built from the source code below.</p>\n' "$(sed -n 's/^project(Mirvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
  printf '    <ul class="downloads">\n%s    </ul>\n  </section>\n' "$items"
}

# A site built without downloads has none, whatever an earlier build left.
rm -rf "$site/downloads"
section=""
[ -z "$downloads" ] || section=$(downloads_section)
marker='  <!-- downloads: build-web.sh --with-downloads puts the section here -->'
grep -qxF "$marker" "$root/web/index.html" || { echo "build-web: index.html lacks the downloads marker" >&2; exit 1; }
MARKER=$marker SECTION=$section awk '$0 == ENVIRON["MARKER"] { if (ENVIRON["SECTION"] != "") print ENVIRON["SECTION"]; next } { print }' \
  "$root/web/index.html" > "$site/index.html"

echo "build-web: $(du -cb "$site"/index.html "$site"/*.js "$site"/*.css "$site"/*.wasm "$site"/favicon.png 2> /dev/null | tail -1 | cut -f1) bytes of page in $site"
