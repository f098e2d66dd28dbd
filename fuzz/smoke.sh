#!/usr/bin/env bash
# A short run of every fuzz target from the corpus in the repository: about
# 15 seconds each, printing each target's coverage (edges and features) when
# the corpus is loaded and at the end. A finding fails the run and leaves its
# input in the build folder.
#   fuzz/smoke.sh BUILD_DIR   (a build configured with -DMV_FUZZ=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?the fuzz build folder}" && pwd)
seconds=${MV_FUZZ_SECONDS:-15}

for target in decode_preset settings_reader settings_roundtrip; do
  scratch=$(mktemp -d)
  status=0
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$build/" \
    "$scratch" "$root/fuzz/corpus/$target" > "$scratch/log" 2>&1 || status=$?
  start=$(grep -m1 -o 'INITED cov: [0-9]* ft: [0-9]*' "$scratch/log" | sed 's/INITED //' || true)
  end=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9a-zA-Z]*' "$scratch/log" | tail -1 || true)
  runs=$(grep -o '^Done [0-9]* runs in [0-9]* second(s)' "$scratch/log" | tail -1 || true)
  echo "fuzz_$target: loaded ${start:-?}; end ${end:-?}; ${runs:-no summary}"
  if [ "$status" -ne 0 ]; then
    tail -40 "$scratch/log"
    rm -rf "$scratch"
    exit 1
  fi
  rm -rf "$scratch"
done
