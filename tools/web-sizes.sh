#!/usr/bin/env bash
# The web page's files and their sizes, plain and as gzip -9 sends them: the
# table in the README's web page section. The web tests compare the README
# with a fresh build, so the figures cannot go stale unnoticed.
#
#   bash tools/web-sizes.sh SITE_FOLDER                    prints the table
#   bash tools/web-sizes.sh --check README.md SITE_FOLDER  fails when README's table differs
#   bash tools/web-sizes.sh --update README.md SITE_FOLDER rewrites README's table
#
# The table sits between the two marker lines below in the README.
set -euo pipefail
begin='<!-- web-sizes: written by tools/web-sizes.sh, checked by tests/web/run-web-tests.sh -->'
end='<!-- /web-sizes -->'
mode=print
readme=""
case "${1:-}" in
  --check | --update) mode=${1#--}; readme=${2:?README file missing}; shift 2 ;;
esac
site=${1:?usage: web-sizes.sh [--check|--update README.md] SITE_FOLDER}

# 1234567 -> 1,234,567
commas() { sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta' <<< "$1"; }

table() {
  local file what bytes packed all_bytes=0 all_packed=0
  echo '| File | Bytes | gzip -9 |'
  echo '|---|---:|---:|'
  while IFS='|' read -r file what; do
    [ -f "$site/$file" ] || { echo "web-sizes: $site/$file is missing" >&2; exit 1; }
    bytes=$(stat -c %s "$site/$file")
    packed=$(gzip -9n < "$site/$file" | wc -c)
    all_bytes=$((all_bytes + bytes))
    all_packed=$((all_packed + packed))
    echo "| \`$file\`${what:+ ($what)} | $(commas $bytes) | $(commas $packed) |"
  done <<'FILES'
index.html|
page.css|
page.js|the page
engine.js|emscripten's loader
engine.wasm|engine and presets
favicon.png|the icon
FILES
  echo "| **all** | **$(commas $all_bytes)** | **$(commas $all_packed)** |"
}

# The README's lines between the markers.
readme_table() {
  awk -v begin="$begin" -v end="$end" '$0 == end { inside = 0 } inside { print } $0 == begin { inside = 1 }' "$readme"
}

case "$mode" in
  print) table ;;
  check)
    grep -qxF "$begin" "$readme" && grep -qxF "$end" "$readme" || { echo "web-sizes: $readme has no table markers" >&2; exit 1; }
    if ! diff <(readme_table) <(table) > /dev/null; then
      echo "web-sizes: the README's table of the web page's sizes is out of date (< README, > this build):"
      diff <(readme_table) <(table) || true
      echo "web-sizes: bash tools/web-sizes.sh --update $readme $site rewrites it"
      exit 1
    fi
    echo "web-sizes: the README's table matches the build" ;;
  update)
    grep -qxF "$begin" "$readme" && grep -qxF "$end" "$readme" || { echo "web-sizes: $readme has no table markers" >&2; exit 1; }
    fresh=$(table)
    BEGIN_LINE=$begin END_LINE=$end FRESH=$fresh awk '
      $0 == ENVIRON["END_LINE"] { inside = 0 }
      !inside { print }
      $0 == ENVIRON["BEGIN_LINE"] { inside = 1; print ENVIRON["FRESH"] }' "$readme" > "$readme.new"
    mv "$readme.new" "$readme"
    echo "web-sizes: wrote the table into $readme" ;;
esac
