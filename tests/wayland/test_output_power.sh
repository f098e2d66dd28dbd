#!/usr/bin/env bash
# Outputs switched off cost nothing: with its only output off (reported
# through KDE's output power protocol, as KWin reports it), the saver and
# the background run draw no frame and use no processor, and draw again when
# it comes back on. KWin's own headless outputs cannot be switched off, so a
# small compositor of the tests' own (mv-test-power-compositor, the fourth
# argument) offers the protocol on an output that can be: SIGUSR1 switches
# it off, SIGUSR2 on. It goes on answering frame callbacks while the output
# is off, so only the power state can stop the drawing.
source "$(dirname "$0")/lib.sh"
POWER_COMPOSITOR=$4
choose_preset 7   # Lava

"$POWER_COMPOSITOR" mv-power > "$scratch/power.log" 2> "$scratch/power.err" &
compositor=$!
cleanup_pids+=("$compositor")
wait_until 10 test -S "$XDG_RUNTIME_DIR/mv-power" || { fail "the test compositor did not start: $(cat "$scratch/power.err")"; finish; }
export WAYLAND_DISPLAY=mv-power

frames() { grep -cx frame "$scratch/power.log" || true; }
frames_beyond() { [ "$(frames)" -gt "$1" ]; } # more than COUNT frames shown
frames_settled() { local before; before=$(frames); sleep 0.5; [ "$(frames)" = "$before" ]; }

"$MIRVANE" -root 2> "$scratch/root.err" &
root=$!
cleanup_pids+=("$root")
"$MIRVANE" /s 2> "$scratch/saver.err" &
saver=$!
cleanup_pids+=("$saver")
check "the saver and the background run draw frames" wait_until 10 frames_beyond 20

kill -USR1 "$compositor"
check "the output goes off" wait_until 10 grep -qx off "$scratch/power.log"
check "and the frames stop" wait_until 10 frames_settled
shown=$(frames)
root_before=$(cpu_ticks "$root"); saver_before=$(cpu_ticks "$saver")
sleep 3
root_used=$(( $(cpu_ticks "$root") - root_before )); saver_used=$(( $(cpu_ticks "$saver") - saver_before ))
echo "CPU over 3 s with the output off, in 1/100 s: -root $root_used, /s $saver_used; frames $(( $(frames) - shown ))"
check "no frame is drawn while it is off" [ "$(frames)" = "$shown" ]
# 1 % of a core over 3 s is 3 ticks of 10 ms.
check "the background run uses under 1 % of a core" [ "$root_used" -lt 3 ]
check "the saver uses under 1 % of a core" [ "$saver_used" -lt 3 ]

kill -USR2 "$compositor"
check "switched on again, both draw again" wait_until 10 frames_beyond $((shown + 20))
check "the saver still runs" alive "$saver"
kill -TERM "$root"
check "and the background run ends on SIGTERM" ends_with "$root" 15 0
finish
