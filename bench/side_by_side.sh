#!/usr/bin/env bash
# Whole-program cost, side by side: XScreenSaver's metaballs display mode (the
# peer), Mirvane and a floor draw into the same window under one Xvfb, one
# after the other, each for the same time. For each the CPU time of the
# program and of the X server (from /proc), how often the server went to
# sleep (its voluntary context switches: once per wake-up), and what the
# program asked of the server (counted by a small LD_PRELOAD library): image
# uploads, the round trips Xlib waited for, and requests.
#
#   bench/side_by_side.sh BIN_DIR [SECONDS] [WxH ...]
#
# BIN_DIR holds mirvane and mv-test-host-window (a build's bin folder);
# SECONDS defaults to 20, the sizes to 1280x1024 and 3840x2160. Mirvane draws
# 128 blobs of radius 128 on a 320 tile in Soft; the peer runs with
# --count 128 --radius 100 --delay 40000. PEER overrides the peer's path; a
# missing peer is reported and its rows left out.
#
# The floor (bench/fill_floor.c, built here) is the least a tiled saver can
# ask of the server: each 40 ms a 320 tile changed and put with MIT-SHM, one
# tiled XFillRectangle over the window and one XSync. Mirvane's X server time
# per upload is printed as a multiple of the floor's per frame, so the figure
# means the same on any machine; beside it the client-side cost of copying
# the window's bytes once (memcpy), another yardstick of the machine.
#
# The output is Markdown, ready for the README: the processor, the load and
# the two tables. The peer waits its delay after each frame, so on a busy
# machine it draws fewer frames than its 25 a second and its CPU time shrinks
# with them; the per-upload column compares one frame with one.
set -euo pipefail
bin=$(cd "${1:?usage: side_by_side.sh BIN_DIR [SECONDS] [WxH ...]}" && pwd)
seconds=${2:-20}
shift $(($# >= 2 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x1024 3840x2160)
peer=${PEER:-/usr/libexec/xscreensaver/metaballs}
here=$(cd "$(dirname "$0")" && pwd)
for program in mirvane mv-test-host-window; do
  [ -x "$bin/$program" ] || { echo "side_by_side.sh: no $program in $bin (build it first)" >&2; exit 1; }
done
have_peer=1
if [ ! -x "$peer" ]; then
  echo "side_by_side.sh: no peer at $peer (Debian: xscreensaver-data); measuring Mirvane and the floor only" >&2
  have_peer=0
fi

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
cc -O2 -o "$scratch/fill_floor" "$here/fill_floor.c" -lXext -lX11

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
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
server_sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$xvfb/status"; }

# measure NAME COMMAND...: runs the command for $seconds with the counter,
# prints "program_cpu server_cpu server_sleeps uploads round_trips requests".
measure() {
  local name=$1; shift
  local counter=$scratch/count.$name
  head -c 24 /dev/zero > "$counter"
  local server_before program_cpu server_after sleeps_before sleeps_after
  server_before=$(cpu_seconds "$xvfb") sleeps_before=$(server_sleeps)
  LD_PRELOAD=$scratch/upload_counter.so MV_UPLOAD_COUNTER=$counter "$@" > /dev/null 2>&1 &
  local program=$!
  sleep "$seconds"
  program_cpu=$(cpu_seconds "$program")
  server_after=$(cpu_seconds "$xvfb") sleeps_after=$(server_sleeps)
  kill -TERM "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  echo "$program_cpu $(elapsed "$server_after" "$server_before") $((sleeps_after - sleeps_before))" \
    "$(od -An -t u8 "$counter" | xargs)"
}

# floor: prints "server_cpu server_sleeps frames memcpy_cpu".
floor() {
  local server_before sleeps_before result
  server_before=$(cpu_seconds "$xvfb") sleeps_before=$(server_sleeps)
  result=$("$scratch/fill_floor" "$window" "$seconds")
  echo "$(elapsed "$(cpu_seconds "$xvfb")" "$server_before") $(($(server_sleeps) - sleeps_before))" \
    "$(echo "$result" | awk '{ print $2, $4 }')"
}

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "Processor: $cpu ($(nproc) CPUs; \`lscpu\`), load $(cut -d' ' -f1 /proc/loadavg) at the start, $seconds s per program."
echo
programs=$scratch/programs.md floors=$scratch/floors.md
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
  peer_cpu=0 peer_server=0 peer_sleeps=0 peer_uploads=0 peer_trips=0 peer_requests=0
  if [ "$have_peer" = 1 ]; then
    read -r peer_cpu peer_server peer_sleeps peer_uploads peer_trips peer_requests \
      < <(measure peer "$peer" --window-id "$window" --count 128 --radius 100 --delay 40000)
    sleep 1
  fi
  read -r mv_cpu mv_server mv_sleeps mv_uploads mv_trips mv_requests \
    < <(measure mirvane "$bin/mirvane" -window-id "$window" -preset Heavy)
  sleep 1
  read -r floor_server floor_sleeps floor_frames copy_cpu < <(floor)
  awk -v s="$size" -v have="$have_peer" -v pc="$peer_cpu" -v ps="$peer_server" -v pz="$peer_sleeps" \
      -v pu="$peer_uploads" -v pt="$peer_trips" -v pr="$peer_requests" -v mc="$mv_cpu" -v ms="$mv_server" \
      -v mz="$mv_sleeps" -v mu="$mv_uploads" -v mt="$mv_trips" -v mr="$mv_requests" 'BEGIN {
    pn = pu > 0 ? pu : 1; mn = mu > 0 ? mu : 1
    pf = (pc + ps) * 1000 / pn; mf = (mc + ms) * 1000 / mn
    if (have == 1)
      printf "| %s | peer | %.2f | %.2f | %.2f | %d | %.1f | %.1f | %.1f | %.2f | | |\n",
             s, pc, ps, pc + ps, pu, pz / pn, pt / pn, pr / pn, pf
    printf "| %s | Mirvane | %.2f | %.2f | %.2f | %d | %.1f | %.1f | %.1f | %.2f | ",
           s, mc, ms, mc + ms, mu, mz / mn, mt / mn, mr / mn, mf
    if (have == 1) printf "%.1f | %.1f |\n", (pc + ps) / (mc + ms), pf / mf
    else print "| |" }' >> "$programs"
  awk -v s="$size" -v ms="$mv_server" -v mz="$mv_sleeps" -v mu="$mv_uploads" -v mc="$mv_cpu" \
      -v fs="$floor_server" -v fz="$floor_sleeps" -v ff="$floor_frames" -v cc="$copy_cpu" 'BEGIN {
    mn = mu > 0 ? mu : 1; fn = ff > 0 ? ff : 1
    m = ms * 1000 / mn; f = fs * 1000 / fn
    printf "| %s | %.3f | %.3f | **%.2f** | %.1f / %.1f | %.3f | %.3f |\n", s, m, f, (f > 0 ? m / f : 0),
           mz / mn, fz / fn, cc * 1000 / fn, mc * 1000 / mn }' >> "$floors"
  echo quit >&"${HOST[1]}"
  wait "$HOST_PID" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done

echo "| screen | program | program CPU s | X server CPU s | total s | image uploads | X server sleeps per upload | Xlib round trips per upload | requests per upload | total ms per upload | peer / Mirvane | the same per upload |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
cat "$programs"
echo
echo "| screen | Mirvane's X server ms per upload | floor: X server ms per tiled fill | Mirvane / floor | X server sleeps per frame, Mirvane / floor | floor: memcpy of the window, ms | Mirvane's program ms per upload |"
echo "|---|---:|---:|---:|---:|---:|---:|"
cat "$floors"
