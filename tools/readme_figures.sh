#!/usr/bin/env bash
# The README's measured figures are what the bench scripts printed, never
# typed by hand: each block of the README between
#   <!-- figures: bench/results/NAME.md -->
#   <!-- end of figures -->
# holds the text of that file, which a bench script wrote (its first line
# names the processor and the load, its tables carry a floor measured in the
# same run).
#
#   tools/readme_figures.sh --check  [README]   fails, saying why, when a block
#       differs from its file or is empty, a file is missing, a results file
#       has no block, or a file names no processor or gives no floor
#   tools/readme_figures.sh --update [README]   copies each file into its block
#
# README defaults to the repository's; the files are named from the
# repository's root (the README's folder).
set -euo pipefail
mode=${1:-}
case "$mode" in
  --check | --update) ;;
  *) echo "usage: readme_figures.sh --check|--update [README]" >&2; exit 2 ;;
esac
readme=${2:-$(cd "$(dirname "$0")/.." && pwd)/README.md}
[ -f "$readme" ] || { echo "readme_figures.sh: no README at $readme" >&2; exit 2; }
root=$(cd "$(dirname "$readme")" && pwd)

begin_marker='^<!-- figures: (.*) -->$'
end_marker='<!-- end of figures -->'

# The files the README's blocks name, in order.
named_files() {
  sed -n -E "s/$begin_marker/\\1/p" "$readme"
}

# The text between the markers of the block for file $1.
block_of() {
  awk -v begin="<!-- figures: $1 -->" -v end="$end_marker" '
    $0 == begin { inside = 1; next }
    inside && $0 == end { inside = 0; next }
    inside { print }' "$readme"
}

# True when the block for file $1 ends with the end marker before another
# block begins.
block_closed() {
  [ "$(awk -v begin="<!-- figures: $1 -->" -v end="$end_marker" '
         $0 == begin { inside = 1; next }
         inside && $0 == end { print "closed"; exit }
         inside && /^<!-- figures: / { exit }' "$readme")" = closed ]
}

problems=0
problem() { echo "readme_figures.sh: $*" >&2; problems=$((problems + 1)); }

# The form every results file must have: a processor, and a floor.
check_results_file() {
  local file=$1
  head -n 1 "$root/$file" | grep -q '^Processor: [^ ]' || problem "$file does not begin with the processor (\"Processor: ...\")"
  grep -q '^| .*floor' "$root/$file" || problem "$file has no table with a floor column"
}

check_blocks() {
  local file count=0
  while IFS= read -r file; do
    count=$((count + 1))
    if [ ! -s "$root/$file" ]; then
      problem "the README's block names $file, which is missing or empty"
      continue
    fi
    check_results_file "$file"
    if [ "$(grep -c -x -F "<!-- figures: $file -->" "$readme")" -ne 1 ]; then
      problem "the README has more than one block for $file"
    elif ! block_closed "$file"; then
      problem "the block for $file is not closed with $end_marker"
    elif [ -z "$(block_of "$file")" ]; then
      problem "the block for $file is empty: run tools/readme_figures.sh --update"
    elif ! diff -q <(block_of "$file") "$root/$file" > /dev/null; then
      problem "the block for $file differs from the file (hand-edited, or the file is newer): run tools/readme_figures.sh --update"
      diff <(block_of "$file") "$root/$file" | head -n 10 >&2 || true
    fi
  done < <(named_files)
  [ "$count" -gt 0 ] || problem "the README has no figures block"
  # Every stored result appears in the README.
  local stored
  for stored in "$root"/bench/results/*.md; do
    [ -e "$stored" ] || continue
    stored=${stored#"$root"/}
    named_files | grep -q -x -F "$stored" || problem "$stored is in no block of the README"
  done
}

update_blocks() {
  local file updated
  updated=$(mktemp)
  trap 'rm -f "$updated"' RETURN
  cp "$readme" "$updated"
  while IFS= read -r file; do
    [ -s "$root/$file" ] || { problem "the README's block names $file, which is missing or empty"; continue; }
    block_closed "$file" || { problem "the block for $file is not closed with $end_marker"; continue; }
    awk -v begin="<!-- figures: $file -->" -v end="$end_marker" -v source="$root/$file" '
      $0 == begin { print; while ((getline line < source) > 0) print line; skipping = 1; next }
      skipping && $0 == end { skipping = 0 }
      !skipping { print }' "$updated" > "$updated.next"
    mv "$updated.next" "$updated"
  done < <(named_files)
  [ "$problems" -eq 0 ] && cat "$updated" > "$readme"
}

if [ "$mode" = --update ]; then update_blocks; fi
check_blocks
[ "$problems" -eq 0 ] || exit 1
echo "readme_figures.sh: the README's figures are the stored results"
