#!/usr/bin/env bash
# The Wayland host next to the X11 host, in one run: `mirvane -root` with the
# same preset on a 1280 x 1024 X screen (Xvfb) and on a 1280 x 1024 output of
# headless sway (pixman), each for the same time, with the CPU time of the
# program and of the display server (from /proc). Each server is first
# measured alone for the same time (the floor: what it spends with nothing
# to draw). Last, `mirvane -root` and `mirvane /s` under sway without any
# output, the case where nothing can be seen.
#
#   bench/wayland_vs_x11.sh BIN_DIR [SECONDS] [PRESET]
#
# BIN_DIR holds mirvane (a build's bin folder); SECONDS defaults to 10, the
# preset to 7 (Lava). Sway refuses to run as root: started as root, the
# script makes a user of its own for the run (tests/test_user.sh) and removes
# it afterwards.
set -euo pipefail
bin=$(cd "${1:?usage: wayland_vs_x11.sh BIN_DIR [SECONDS] [PRESET]}" && pwd)
seconds=${2:-10}
preset=${3:-7}

if [ "$(id -u)" = 0 ]; then
  # The user runs copies of this script and the program, which it can read
  # wherever the checkout lies.
  source "$(dirname "$0")/../tests/test_user.sh"
  test_user_start mvbench
  program=$(test_user_copy "$bin/mirvane")
  test_user_run bash "$(test_user_copy "$0")" "$(dirname "$program")" "$seconds" "$preset"
  exit
fi

scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_CONFIG_HOME/mirvane" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
printf '[Mirvane]\npreset=%s\n' "$preset" > "$XDG_CONFIG_HOME/mirvane/control.ini"
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
seconds_of() { awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }'; }
percent_of() { awk -v t="$1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }'; }
# measure PROGRAM_PID SERVER_PID: CPU ticks of both over the run
measure() {
  local p0 s0
  p0=$(ticks "$1"); s0=$(ticks "$2")
  sleep "$seconds"
  echo "$(( $(ticks "$1") - p0 )) $(( $(ticks "$2") - s0 ))"
}
row() { # row HOST SERVER PROGRAM_TICKS SERVER_TICKS
  printf '| %s | %s | %s (%s %%) | %s (%s %%) | %s |\n' "$1" "$2" "$(seconds_of "$3")" "$(percent_of "$3")" \
    "$(seconds_of "$4")" "$(percent_of "$4")" "$(seconds_of $(($3 + $4)))"
}

echo "Processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores; load at start: $(cut -d' ' -f1 /proc/loadavg); $seconds s each, preset $preset"
echo
echo "| host | server | mirvane CPU s | server CPU s | total s |"
echo "|---|---|---:|---:|---:|"

# X11: Xvfb at 1280 x 1024.
Xvfb :$((100 + $$ % 100)) -screen 0 1280x1024x24 -nolisten tcp -noreset > /dev/null 2>&1 &
xvfb=$!; pids+=("$xvfb")
export DISPLAY=:$((100 + $$ % 100))
sleep 1
read -r _ idle < <(measure "$xvfb" "$xvfb")
row "(none: the floor)" Xvfb 0 "$idle"
env -u WAYLAND_DISPLAY "$bin/mirvane" -root &
program=$!; pids+=("$program")
sleep 1
read -r used server < <(measure "$program" "$xvfb")
row X11 Xvfb "$used" "$server"
kill "$program"; wait "$program" 2>/dev/null || true
kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
unset DISPLAY

# Wayland: headless sway with one output of 1280 x 1024.
start_sway() { # start_sway OUTPUTS
  printf 'swaybg_command -\nxwayland disable\noutput HEADLESS-1 mode 1280x1024\n' > "$scratch/sway.conf"
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=$1 \
    sway -c "$scratch/sway.conf" > /dev/null 2>&1 &
  sway=$!; pids+=("$sway")
  for _ in $(seq 50); do ls "$XDG_RUNTIME_DIR"/wayland-[0-9] > /dev/null 2>&1 && break; sleep 0.1; done
  WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] | head -1); export WAYLAND_DISPLAY
  sleep 1
}
start_sway 1
read -r _ idle < <(measure "$sway" "$sway")
row "(none: the floor)" sway 0 "$idle"
"$bin/mirvane" -root &
program=$!; pids+=("$program")
sleep 1
read -r used server < <(measure "$program" "$sway")
row Wayland sway "$used" "$server"
kill "$program"; wait "$program" 2>/dev/null || true
kill "$sway"; wait "$sway" 2>/dev/null || true
rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*

# Nothing to see: sway without outputs.
start_sway 0
for mode in -root /s; do
  "$bin/mirvane" "$mode" &
  program=$!; pids+=("$program")
  sleep 1
  read -r used server < <(measure "$program" "$sway")
  row "Wayland $mode, no output" sway "$used" "$server"
  kill "$program"; wait "$program" 2>/dev/null || true
done
