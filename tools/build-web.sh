#!/usr/bin/env bash
# Builds the web page: the engine and the preset sources compiled to
# WebAssembly with Debian's emscripten, next to the page's HTML, script and
# style. Output: build-web/site/, which any static file server can serve.
#
#   bash tools/build-web.sh [OUTPUT_FOLDER]
#
# Debian's emscripten comes with its system libraries built (a frozen cache
# under /usr/share/emscripten/cache); the flags below use only those, so no
# library is compiled on a fresh machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
em++ -O3 -msimd128 -fexceptions "${objs[@]}" -o "$site/engine.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=createMirvaneEngine -sENVIRONMENT=web -sFILESYSTEM=0 \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB \
  -sEXPORTED_FUNCTIONS="[${exported%,}]" -sEXPORTED_RUNTIME_METHODS='["UTF8ToString","stringToUTF8","lengthBytesUTF8"]'

cp "$root/web/index.html" "$root/web/page.js" "$root/web/page.css" "$site/"
echo "build-web: $(du -cb "$site"/index.html "$site"/*.js "$site"/*.css "$site"/*.wasm | tail -1 | cut -f1) bytes in $site"
