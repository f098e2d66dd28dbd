#!/usr/bin/env bash
# What a frame costs on Wayland against X11, in one run: `mirvane -root`
# with one preset on an X screen (Xvfb) and on an output of headless sway
# (pixman) of the same size, and beside it on sway the floor: a client that
# attaches a ready-made buffer of the whole output each 40 ms
# (bench/wayland_floor.c), the least any client that draws the output asks
# of the compositor, and the same client with its surface 16 pixels from the
# output's left edge (what the compositor spends on a surface that does not
# start at the output's origin, as Mirvane's blocks but the first). For each, over the same time: the CPU time of the
# program and of the display server (from /proc/PID/schedstat), the frames
# (counted by small LD_PRELOAD libraries: X11 image uploads, Wayland frame
# callbacks), the program's wake-ups (its voluntary context switches) and its
# resident memory at the end (shared memory, the buffers it hands the
# server, in brackets).
#
#   bench/wayland_cost.sh BIN_DIR [SECONDS] [PRESET] [WxH ...]
#
# BIN_DIR holds mirvane and mv-bench-wayland-floor (a build's bin folder with
# -DMV_BUILD_BENCH=ON); SECONDS defaults to 20, the preset to 7 (Lava, a 144
# tile), the sizes to 1280x1024 and 3840x2160. Sway refuses to run as root:
# started as root, the script makes a user of its own for the run
# (tests/test_user.sh) and removes it afterwards. The output is Markdown,
# ready for the README.
set -euo pipefail
bin=$(cd "${1:?usage: wayland_cost.sh BIN_DIR [SECONDS] [PRESET] [WxH ...]}" && pwd)
seconds=${2:-20}
preset=${3:-7}
shift $(($# >= 3 ? 3 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x1024 3840x2160)
here=$(cd "$(dirname "$0")" && pwd)
for program in mirvane mv-bench-wayland-floor; do
  [ -x "$bin/$program" ] || { echo "wayland_cost.sh: no $program in $bin (build with -DMV_BUILD_BENCH=ON)" >&2; exit 1; }
done

if [ "$(id -u)" = 0 ]; then
  # The user runs copies of the bench folder and the two programs, which it
  # can read wherever the checkout lies.
  source "$here/../tests/test_user.sh"
  test_user_start mvcost
  copies=$test_user_dir/bin
  mkdir "$copies"
  cp "$bin/mirvane" "$bin/mv-bench-wayland-floor" "$copies/"
  chmod -R a+rX "$copies"
  test_user_run bash "$(test_user_copy "$here")/wayland_cost.sh" "$copies" "$seconds" "$preset" "${sizes[@]}"
  exit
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
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_CONFIG_HOME/mirvane" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
printf '[Mirvane]\npreset=%s\n' "$preset" > "$XDG_CONFIG_HOME/mirvane/control.ini"
cc -O2 -shared -fPIC -o "$scratch/upload_counter.so" "$here/upload_counter.c" -ldl
cc -O2 -shared -fPIC -o "$scratch/frame_counter.so" "$here/frame_counter.c" $(pkg-config --cflags wayland-client) -ldl

cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
memory_kb() { awk '/^VmRSS/ { r = $2 } /^RssShmem/ { s = $2 } END { print r + 0, s + 0 }' "/proc/$1/status"; }
counted() { od -An -t u8 "$1" | xargs; }

# measure SERVER_PID COUNTER PRELOAD COMMAND...: runs the command, lets it
# settle for a second, then measures it for $seconds. Prints "program_ns
# server_ns frames wakeups rss_kb shared_kb".
measure() {
  local server=$1 counter=$2 preload=$3; shift 3
  head -c 8 /dev/zero > "$counter"
  LD_PRELOAD=$preload MV_UPLOAD_COUNTER=$counter MV_FRAME_COUNTER=$counter "$@" > /dev/null 2> "$scratch/program.err" &
  local program=$!
  pids+=("$program")
  sleep 1
  kill -0 "$program" 2>/dev/null || { echo "wayland_cost.sh: $* ended at once:" >&2; cat "$scratch/program.err" >&2; exit 1; }
  local p0 s0 f0 w0 p1 s1 f1 w1 memory
  p0=$(cpu_ns "$program") s0=$(cpu_ns "$server") f0=$(counted "$counter") w0=$(switches "$program")
  sleep "$seconds"
  p1=$(cpu_ns "$program") s1=$(cpu_ns "$server") f1=$(counted "$counter") w1=$(switches "$program")
  memory=$(memory_kb "$program")
  kill -TERM "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  echo "$((p1 - p0)) $((s1 - s0)) $((f1 - f0)) $((w1 - w0)) $memory"
}

start_xvfb() { # start_xvfb WxH
  local fifo=$scratch/displayfd number
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -noreset -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
  server=$!
  pids+=("$server")
  read -r number < "$fifo"
  rm -f "$fifo"
  export DISPLAY=:$number
}
start_sway() { # start_sway WxH
  printf 'swaybg_command -\nxwayland disable\noutput HEADLESS-1 mode %s\n' "$1" > "$scratch/sway.conf"
  rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    sway -c "$scratch/sway.conf" > "$scratch/sway.log" 2>&1 &
  server=$!
  pids+=("$server")
  local i
  for i in $(seq 100); do ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock > /dev/null 2>&1 && break; sleep 0.1; done
  WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] | head -1)
  export WAYLAND_DISPLAY
  sleep 1
}
stop_server() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }

cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n 1)
echo "Processor: $cpu ($(nproc) CPUs; \`/proc/cpuinfo\`), load $(cut -d' ' -f1-3 /proc/loadavg) at the start, $seconds s per program, preset $preset."
programs=$scratch/programs.md ratios=$scratch/ratios.md
row() { # row SIZE HOST PROGRAM program_ns server_ns frames wakeups rss shared
  awk -v size="$1" -v host="$2" -v name="$3" -v p="$4" -v s="$5" -v f="$6" -v w="$7" -v rss="$8" -v shm="$9" 'BEGIN {
    n = f > 0 ? f : 1
    printf "| %s | %s | %s | %d | %.3f | %.3f | %.3f | %.3f | %.2f | %.1f (%.1f) |\n", size, host, name, f,
           p / 1e9, s / 1e9, p / 1e6 / n, s / 1e6 / n, w / n, rss / 1024, shm / 1024 }' >> "$programs"
}
for size in "${sizes[@]}"; do
  start_xvfb "$size"
  read -r x_cpu x_server x_frames x_wakes x_rss x_shm \
    < <(measure "$server" "$scratch/count" "$scratch/upload_counter.so" env -u WAYLAND_DISPLAY "$bin/mirvane" -root)
  stop_server
  unset DISPLAY
  row "$size" "X11, Xvfb" Mirvane "$x_cpu" "$x_server" "$x_frames" "$x_wakes" "$x_rss" "$x_shm"

  start_sway "$size"
  read -r f_cpu f_server f_frames f_wakes f_rss f_shm \
    < <(measure "$server" "$scratch/count" "$scratch/frame_counter.so" "$bin/mv-bench-wayland-floor" $((seconds + 5)))
  row "$size" "Wayland, sway" "floor client" "$f_cpu" "$f_server" "$f_frames" "$f_wakes" "$f_rss" "$f_shm"
  sleep 1
  read -r m_cpu m_server m_frames m_wakes m_rss m_shm \
    < <(measure "$server" "$scratch/count" "$scratch/frame_counter.so" "$bin/mv-bench-wayland-floor" $((seconds + 5)) 16)
  row "$size" "Wayland, sway" "floor client, 16 px from the left edge" "$m_cpu" "$m_server" "$m_frames" "$m_wakes" "$m_rss" "$m_shm"
  sleep 1
  read -r w_cpu w_server w_frames w_wakes w_rss w_shm \
    < <(measure "$server" "$scratch/count" "$scratch/frame_counter.so" "$bin/mirvane" -root)
  stop_server
  row "$size" "Wayland, sway" Mirvane "$w_cpu" "$w_server" "$w_frames" "$w_wakes" "$w_rss" "$w_shm"

  awk -v size="$size" -v xc="$x_cpu" -v xf="$x_frames" -v xw="$x_wakes" -v xr="$x_rss" -v fs="$f_server" -v ff="$f_frames" \
      -v ms="$m_server" -v mf="$m_frames" -v wc="$w_cpu" -v ws="$w_server" -v wf="$w_frames" -v ww="$w_wakes" -v wr="$w_rss" 'BEGIN {
    xn = xf > 0 ? xf : 1; fn = ff > 0 ? ff : 1; mn = mf > 0 ? mf : 1; wn = wf > 0 ? wf : 1
    printf "| %s | **%.2f** | %.2f | **%.2f** | %.2f | **%.2f** / %.2f | %.1f / %.1f |\n", size, (xc > 0 ? wc / xc : 0),
           (xc > 0 ? (wc / wn) / (xc / xn) : 0), (fs > 0 ? (ws / wn) / (fs / fn) : 0), (fs > 0 ? (ms / mn) / (fs / fn) : 0),
           ww / wn, xw / xn, wr / 1024, xr / 1024 }' \
    >> "$ratios"
done
echo
echo "| screen | host | program | frames | program CPU s | server CPU s | program ms per frame | server ms per frame | program wake-ups per frame | program memory MB (shared) |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|"
cat "$programs"
echo
echo "| screen | Mirvane's CPU, Wayland / X11 | the same per frame | sway per frame, Mirvane / floor client | sway per frame, floor client 16 px from the edge / at it | Mirvane's wake-ups per frame, Wayland / X11 | Mirvane's memory MB, Wayland / X11 |"
echo "|---|---:|---:|---:|---:|---:|---:|"
cat "$ratios"
echo
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
