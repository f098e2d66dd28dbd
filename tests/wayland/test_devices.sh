#!/usr/bin/env bash
# `mirvane /s` under the compositor the fourth argument names, when the
# desktop's keyboard and pointer go while it runs (unplugged) and come back:
# it runs on, and the devices that come back end it.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile

start_compositor
covered() {
  if compositor_has shots; then tiled_now "$first_output" 144; else probe_hidden; fi
}
start_saver() {
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 10 covered || { echo "the saver did not cover the output: $(cat "$scratch/saver.err")"; return 1; }
}
start_input || fail "a keyboard and a pointer are made before the saver"
# The window shows where the compositor gives no shots that the saver covers it.
compositor_has shots || start_probe || fail "a window opened before the saver has the focus"

start_saver || fail "the saver covers the output"
check "the keyboard and the pointer go" stop_input
check "the saver outlives them" stays_alive "$saver" 0.5
check "they come back" start_input
keys x
check "and a key from the keyboard that came back ends it" ends_with "$saver" 15 0

start_saver || fail "the saver covers the output"
stop_input
check "the saver outlives them going again" stays_alive "$saver" 0.5
start_input
# mutter takes the new pointer's first event as its entry onto the saver
# (see test_saver.sh): there the pointer goes on moving until the saver ends.
pointer_moves_end_it() {
  local try
  for try in 1 2 3 4 5; do
    pointer move 10 0
    ends_with "$saver" 3 0 && return 0
    compositor_has exact_pointer && return 1
  done
  return 1
}
check "and a move of the pointer that came back ends it" pointer_moves_end_it
finish
