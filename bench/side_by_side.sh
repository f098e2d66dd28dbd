#!/usr/bin/env bash
# Whole-program cost, side by side: XScreenSaver's metaballs display mode (the
# peer) and Mirvane draw into the same window under one Xvfb, one after the
# other, each for the same time. For each the CPU time of the program and of
# the X server (from /proc), the image uploads it made (counted by a small
# LD_PRELOAD library) and the ratio peer / Mirvane of program + server.
#
#   bench/side_by_side.sh BIN_DIR [SECONDS] [WxH ...]
#
# BIN_DIR holds mirvane and mv-test-host-window (a build's bin folder);
# SECONDS defaults to 20, the sizes to 1280x1024 and 3840x2160. Mirvane draws
# 128 blobs of radius 128 on a 320 tile in Soft; the peer runs with
# --count 128 --radius 100 --delay 40000. PEER overrides the peer's path.
# The peer waits its delay after each frame, so on a busy machine it draws
# fewer frames than its 25 a second and its CPU time shrinks with them; the
# last column compares the cost of one upload, which that does not skew.
set -euo pipefail
bin=$(cd "${1:?usage: side_by_side.sh BIN_DIR [SECONDS] [WxH ...]}" && pwd)
seconds=${2:-20}
shift $(($# >= 2 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x1024 3840x2160)
peer=${PEER:-/usr/libexec/xscreensaver/metaballs}
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$peer" ] || { echo "no peer at $peer (Debian: xscreensaver-data)"; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$scratch/upload_counter.so" "$here/upload_counter.c" -ldl

# Mirvane's heaviest scene as the one user preset, in a private settings folder.
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_CONFIG_HOME/mirvane" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
palette=135175215255215175135095055207231255231207183159135111223255223191159127095063031
printf '[Mirvane]\npreset=18\npreset_num=1\npreset_0=Heavy|18128128320%s\n' "$palette" \
  > "$XDG_CONFIG_HOME/mirvane/control.ini"

ticks=$(getconf CLK_TCK)
cpu_seconds() {   # utime + stime of process $1, in seconds
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / t }' "/proc/$1/stat"
}

# measure NAME COMMAND...: runs the command for $seconds with the upload
# counter, prints "NAME program server uploads".
measure() {
  local name=$1; shift
  local counter=$scratch/count.$name
  head -c 8 /dev/zero > "$counter"
  local server_before program_cpu server_after
  server_before=$(cpu_seconds "$xvfb")
  LD_PRELOAD=$scratch/upload_counter.so MV_UPLOAD_COUNTER=$counter "$@" > /dev/null 2>&1 &
  local program=$!
  sleep "$seconds"
  program_cpu=$(cpu_seconds "$program")
  server_after=$(cpu_seconds "$xvfb")
  kill -TERM "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  local uploads
  uploads=$(od -An -t u8 "$counter" | tr -d ' ')
  echo "$name $program_cpu $(awk -v a="$server_after" -v b="$server_before" 'BEGIN { printf "%.3f", a - b }') $uploads"
}

echo "| screen | program | program CPU s | X server CPU s | total s | image uploads | total ms per upload | peer / Mirvane | the same per upload |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
for size in "${sizes[@]}"; do
  fifo=$scratch/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  read -r number < "$fifo"
  rm -f "$fifo"
  export DISPLAY=:$number
  coproc HOST { "$bin/mv-test-host-window" "${size%x*}" "${size#*x}"; }
  pids+=("$HOST_PID")
  read -r window <&"${HOST[0]}"
  sleep 1
  read -r _ peer_cpu peer_server peer_uploads < <(measure peer "$peer" --window-id "$window" --count 128 --radius 100 --delay 40000)
  sleep 1
  read -r _ mv_cpu mv_server mv_uploads < <(measure mirvane "$bin/mirvane" -window-id "$window" -preset Heavy)
  awk -v s="$size" -v pc="$peer_cpu" -v ps="$peer_server" -v pu="$peer_uploads" \
      -v mc="$mv_cpu" -v ms="$mv_server" -v mu="$mv_uploads" 'BEGIN {
    pf = (pc + ps) * 1000 / (pu > 0 ? pu : 1); mf = (mc + ms) * 1000 / (mu > 0 ? mu : 1)
    printf "| %s | peer | %.2f | %.2f | %.2f | %d | %.2f | | |\n", s, pc, ps, pc + ps, pu, pf
    printf "| %s | Mirvane | %.2f | %.2f | %.2f | %d | %.2f | %.1f | %.1f |\n", s, mc, ms, mc + ms, mu, mf, (pc + ps) / (mc + ms), pf / mf }'
  echo quit >&"${HOST[1]}"
  wait "$HOST_PID" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
