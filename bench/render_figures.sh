#!/usr/bin/env bash
# The engine's figures for the README: runs mv_render_bench as the README
# says and prints Markdown, the processor and load first, then the bench's
# table (each case's production RenderFrame beside the reference renderer
# and the floor, timed in the same run) and its closing lines.
#
#   bench/render_figures.sh BIN_DIR [BENCH OPTIONS...]
#
# BIN_DIR holds mv_render_bench (a Release build with -DMV_BUILD_BENCH=ON).
# Store the output as bench/results/render_bench.md and run
# tools/readme_figures.sh --update to put it into the README.
set -euo pipefail
bin=$(cd "${1:?usage: render_figures.sh BIN_DIR [BENCH OPTIONS...]}" && pwd)
shift
[ -x "$bin/mv_render_bench" ] || { echo "render_figures.sh: no mv_render_bench in $bin (configure with -DMV_BUILD_BENCH=ON)" >&2; exit 1; }
options=(--benchmark_repetitions=3 --benchmark_display_aggregates_only=true --benchmark_min_time=0.2 "$@")
cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
load=$(cut -d' ' -f1 /proc/loadavg)
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$bin/mv_render_bench" "${options[@]}" > "$output" 2> /dev/null
echo "Processor: $cpu ($(nproc) CPUs; \`lscpu\`), load $load at the start; \`mv_render_bench ${options[*]}\`."
echo
# The bench's own summary: from its table to the end.
sed -n '/^| case /,$p' "$output"
