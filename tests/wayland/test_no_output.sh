#!/usr/bin/env bash
# Nothing to show, nothing spent: with no output to draw on, the saver and
# the background run wait without using the processor, and the first output
# that comes is drawn on.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile

SWAY_OUTPUTS=0 start_sway
"$MIRVANE" -root &
root=$!
cleanup_pids+=("$root")
"$MIRVANE" /s &
saver=$!
cleanup_pids+=("$saver")
# Counted from when both are started and waiting: neither's CPU time moves
# for half a second.
settled() { local root_at saver_at; root_at=$(cpu_ticks "$root") saver_at=$(cpu_ticks "$saver"); pause 0.5
  [ "$(cpu_ticks "$root")" = "$root_at" ] && [ "$(cpu_ticks "$saver")" = "$saver_at" ]; }
wait_until 10 settled || fail "they did not settle into waiting"
root_before=$(cpu_ticks "$root"); saver_before=$(cpu_ticks "$saver")
sleep 3
root_used=$(( $(cpu_ticks "$root") - root_before )); saver_used=$(( $(cpu_ticks "$saver") - saver_before ))
echo "CPU over 3 s without outputs, in 1/100 s: -root $root_used, /s $saver_used"
# 1 % of a core over 3 s is 3 ticks of 10 ms.
check "the background run uses under 1 % of a core" [ "$root_used" -lt 3 ]
check "the saver uses under 1 % of a core" [ "$saver_used" -lt 3 ]

swaymsg create_output > /dev/null
swaymsg output HEADLESS-1 mode 640x480 > /dev/null
check "the first output that comes is covered by the saver" wait_until 10 tiled_now HEADLESS-1 144
wtype -s "$(within_ms 400)" x
check "which a key ends" ends_with "$saver" 15 0
check "the background run then shows on it" wait_until 10 tiled_now HEADLESS-1 144
kill -TERM "$root"
check "and ends on SIGTERM" ends_with "$root" 15 0
finish
