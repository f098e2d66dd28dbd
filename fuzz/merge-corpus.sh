#!/usr/bin/env bash
# Folds what a fuzz run found into the target's corpus in the repository and
# minimises it: only inputs that add coverage are kept (libFuzzer -merge=1),
# so the corpus grows with what is new and stays small.
#   fuzz/merge-corpus.sh BUILD_DIR TARGET FOUND_DIR...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?the fuzz build folder}" && pwd)
target=${2:?a target such as settings_reader}
shift 2
corpus=$root/fuzz/corpus/$target
merged=$(mktemp -d)
trap 'rm -rf "$merged"' EXIT
mkdir -p "$corpus"
before=$(find "$corpus" -type f | wc -l)
"$build/bin/fuzz_$target" -merge=1 -max_len=4096 "$merged" "$corpus" "$@" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
find "$corpus" -type f -delete
cp "$merged"/* "$corpus"/
echo "fuzz_$target corpus: $before files before, $(find "$corpus" -type f | wc -l) after"
