#!/usr/bin/env bash
# The settings file's figures for the README: runs mv_settings_bench and
# prints Markdown, the processor and load first, then per file size the time
# to read the file (and load its presets), to save the list into a file
# without it, and the floor, all timed in the same run.
#
#   bench/settings_figures.sh BIN_DIR [BEFORE [BENCH OPTIONS...]]
#
# BIN_DIR holds mv_settings_bench (a Release build with -DMV_BUILD_BENCH=ON).
# BEFORE, a commit, adds a column: the same bench source built on that commit
# (in a scratch folder, Release, -j2) and its read times, taken in the same
# session just before the current ones. Store the output as
# bench/results/settings_bench.md and run tools/readme_figures.sh --update.
set -euo pipefail
bin=$(cd "${1:?usage: settings_figures.sh BIN_DIR [BEFORE [BENCH OPTIONS...]]}" && pwd)
before=${2:-}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$bin/mv_settings_bench" ] || { echo "settings_figures.sh: no mv_settings_bench in $bin (configure with -DMV_BUILD_BENCH=ON)" >&2; exit 1; }
options=(--benchmark_repetitions=3 --benchmark_display_aggregates_only=true --benchmark_min_time=0.2 "$@")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The bench's own table: from its header to the end.
table_of() {
  sed -n '/^| case /,$p' "$1"
}

# mv_settings_bench built from commit $1's tree with today's bench source, in
# $scratch/before/build/bin.
build_before() {
  local src=$scratch/before/src build=$scratch/before/build
  mkdir -p "$src"
  git -C "$root" archive "$1" | tar -x -C "$src"
  cp "$root/bench/settings_bench.cpp" "$src/bench/"
  grep -q mv_settings_bench "$src/bench/CMakeLists.txt" || cat >> "$src/bench/CMakeLists.txt" << 'EOF'

add_executable(mv_settings_bench settings_bench.cpp)
target_link_libraries(mv_settings_bench PRIVATE mv_presets benchmark::benchmark)
EOF
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_BENCH=ON \
    -DMV_BUILD_TESTS=OFF -DMV_BUILD_TOOLS=OFF -DMV_BUILD_HOST=OFF > "$scratch/before.log" 2>&1 \
    && cmake --build "$build" -j2 --target mv_settings_bench >> "$scratch/before.log" 2>&1 \
    || { cat "$scratch/before.log" >&2; echo "settings_figures.sh: the bench does not build on $1" >&2; exit 1; }
}

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
load=$(cut -d' ' -f1 /proc/loadavg)
if [ -n "$before" ]; then
  commit=$(git -C "$root" rev-parse --short "$before^{commit}")
  build_before "$before"
  # The reads alone: the saves of the largest lists took minutes each there.
  "$scratch/before/build/bin/mv_settings_bench" "${options[@]}" --benchmark_filter='/read$' > "$scratch/before.out" 2> /dev/null
fi
"$bin/mv_settings_bench" "${options[@]}" > "$scratch/now.out" 2> /dev/null

echo "Processor: $cpu ($(nproc) CPUs; \`lscpu\`), load $load at the start; \`mv_settings_bench ${options[*]}\`$([ -z "$before" ] || echo "; \"before\" is the same bench built on commit $commit")."
echo
if [ -z "$before" ]; then
  table_of "$scratch/now.out"
  exit 0
fi
# Today's table with the read time before beside it.
awk -F' [|] ' '
  NR == FNR { if ($1 ~ /^[|] [0-9]/) before[$1] = $2; next }
  /^[|] case / { print "| case | read ms before | read ms | save ms | floor ms | before / now | read / floor | save / floor |"; next }
  /^[|]---/ { print "|---|---:|---:|---:|---:|---:|---:|---:|"; next }
  /^[|] [0-9]/ {
    was = ($1 in before) ? before[$1] : "-"
    ratio = (was != "-" && $2 + 0 > 0) ? sprintf("%.0f", was / $2) : "-"
    printf "%s | %s | %s | %s | %s | %s | %s | %s\n", $1, was, $2, $3, $4, ratio, $5, $6
  }' <(table_of "$scratch/before.out") <(table_of "$scratch/now.out")
