#!/usr/bin/env bash
# Every C++ file in the repository is as the repository's .clang-format lays
# it out, so a change never mixes reformatting with what it does.
set -euo pipefail
root=${1:?usage: test_format.sh SOURCE_ROOT}
cd "$root"
command -v clang-format > /dev/null || { echo "clang-format is not installed"; exit 1; }
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found under $root"; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: run 'clang-format -i' on the files above"
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format lays them out"
