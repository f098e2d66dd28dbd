#!/usr/bin/env bash
# Runs the full-screen saver (/s) and the XScreenSaver display mode (-root)
# for a long time, each on a virtual display of its own and both at once, and
# checks that they do not grow: resident memory and open descriptors at the
# end must equal what they were after the first minute. Then it kills each
# X server under the running program, which must end at once with a message
# on stderr and a non-zero status. Not part of the test command (it takes
# half an hour); the README keeps its last result.
#   usage: tools/soak.sh path/to/mirvane [MINUTES]      (default 30)
# Environment: MV_SOAK_LOG=FILE also writes the report there;
# MV_SOAK_RSS_SLACK_KB (default 0) allows that much growth of resident memory.
set -euo pipefail
mirvane=$(realpath "${1:?usage: soak.sh path/to/mirvane [MINUTES]}")
minutes=${2:-30}
slack_kb=${MV_SOAK_RSS_SLACK_KB:-0}
screen=1280x1024x24
scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
open_fds() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 | wc -l; }

# One run: MODE is "s" or "root"; writes its report to $scratch/MODE.report
# and returns non-zero when a check fails.
soak_one() {
  # xvfb and program stay global to this subshell, for its exit trap.
  local mode=$1 dir=$scratch/$1 fifo number status=0
  xvfb='' program=''
  trap 'kill $xvfb $program 2>/dev/null || true' EXIT
  mkdir -p "$dir/config/mirvane" "$dir/run"
  chmod 700 "$dir/run"
  exec 4> "$dir.report"
  report() { echo "$mode: $*" >&4; }
  fifo=$dir/displayfd; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 $screen -noreset -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
  xvfb=$!
  read -r -t 10 number < "$fifo" || { report "FAIL: Xvfb did not start"; return 1; }
  export DISPLAY=:$number XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run
  for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.05; done
  printf '[Mirvane]\npreset=%s\n' "$([ "$mode" = s ] && echo 14 || echo 7)" > "$dir/config/mirvane/control.ini"
  if [ "$mode" = s ]; then
    "$mirvane" /s 2> "$dir/stderr" &
  else
    "$mirvane" -root 2> "$dir/stderr" &
  fi
  program=$!
  report "mirvane $([ "$mode" = s ] && echo /s || echo -root) on $DISPLAY ($screen), $minutes minutes"

  local first_rss first_fds rss fds minute peak_rss=0
  for minute in $(seq "$minutes"); do
    sleep 60
    if ! kill -0 "$program" 2>/dev/null; then
      report "FAIL: ended by itself after $((minute - 1)) minute(s): $(tr '\n' ' ' < "$dir/stderr")"
      return 1
    fi
    rss=$(rss_kb "$program"); fds=$(open_fds "$program")
    [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
    echo "minute $minute: rss ${rss} kB, fds $fds" >> "$dir/samples"
    if [ "$minute" = 1 ]; then first_rss=$rss; first_fds=$fds; fi
  done
  report "after minute 1: rss ${first_rss} kB, fds $first_fds; after minute $minutes: rss ${rss} kB, fds $fds; peak rss ${peak_rss} kB"
  if [ $((rss - first_rss)) -le "$slack_kb" ] && [ $((peak_rss - first_rss)) -le "$slack_kb" ]; then
    report "ok: resident memory did not grow"
  else
    report "FAIL: resident memory grew by $((peak_rss - first_rss)) kB at most"; status=1
  fi
  if [ "$fds" = "$first_fds" ]; then report "ok: open descriptors unchanged"; else report "FAIL: open descriptors $first_fds -> $fds"; status=1; fi

  # Still drawing: two shots a second apart differ and show many colours.
  import -window root "$dir/a.png"; sleep 1; import -window root "$dir/b.png"
  local changed colours
  changed=$(compare -metric AE "$dir/a.png" "$dir/b.png" null: 2>&1 || true)
  changed=$(printf '%.0f' "$changed" 2>/dev/null || echo 0)
  colours=$(convert "$dir/b.png" -format '%k' info:)
  if [ "$changed" -gt 0 ] && [ "$colours" -gt 20 ]; then
    report "ok: still animating ($colours colours, $changed pixels changed in a second)"
  else
    report "FAIL: not animating ($colours colours, $changed pixels changed)"; status=1
  fi

  # The X server goes away under the running program.
  local start elapsed exit_status=0
  start=$(date +%s%N)
  kill -KILL "$xvfb"; wait "$xvfb" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  if kill -0 "$program" 2>/dev/null; then
    report "FAIL: still running 5 s after the X server was killed"; kill -KILL "$program"; return 1
  fi
  wait "$program" || exit_status=$?
  local message
  message=$(tr '\n' ' ' < "$dir/stderr")
  report "X server killed: ended after ${elapsed} ms with status $exit_status, stderr: $message"
  if [ "$exit_status" -ne 0 ] && [ -n "$message" ] && [ "$elapsed" -lt 1000 ]; then
    report "ok: ends at once with a message and a non-zero status"
  else
    report "FAIL: the end after losing the X server"; status=1
  fi
  return $status
}

echo "soak: $minutes minute(s) of /s and -root at once, from $(date -u '+%Y-%m-%d %H:%M UTC')"
( soak_one s ) & pids+=($!)
( soak_one root ) & pids+=($!)
overall=0
for pid in "${pids[@]}"; do wait "$pid" || overall=1; done
pids=()
{
  cat "$scratch/s.report" "$scratch/root.report"
  echo "samples (/s):"; sed 's/^/  /' "$scratch/s/samples" 2>/dev/null || true
  echo "samples (-root):"; sed 's/^/  /' "$scratch/root/samples" 2>/dev/null || true
  if [ $overall = 0 ]; then echo "soak: passed"; else echo "soak: FAILED"; fi
} | tee ${MV_SOAK_LOG:+"$MV_SOAK_LOG"}
exit $overall
