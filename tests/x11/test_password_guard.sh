#!/usr/bin/env bash
# The password guard against a hostile client and a damaged file: a close
# request asks for the password like any input; a client that holds the
# keyboard and pointer at the start does not make the saver give up on them;
# a client that unmaps the saver sees it come straight back with its grabs;
# a hash the hash library cannot check counts as no password, not as a lock
# nobody can open.
source "$(dirname "$0")/lib.sh"
start_xvfb :64 1024x768x24
choose_preset 3
password_file=$XDG_CONFIG_HOME/mirvane/password
password=$guard_password
good_hash=$guard_hash

use_hash() {
  printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$1" > "$password_file"
  chmod 600 "$password_file"
}
# Starts the saver with its error output kept; sets saver and saver_id.
start_saver() {
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 10 has_full_screen_window || fail "the saver window did not appear"
  saver_id=$(( $(full_screen_window) ))   # in decimal, as the hostile client reads it
}
# Ends a saver that a failed check left running, so that the next can start.
stop_saver() {
  if alive "$saver"; then kill "$saver"; wait "$saver" 2>/dev/null || true; fi
}
# Answers the prompt with the right password; true when the saver then ends.
unlock() {
  wait_until 10 has_visible "Mirvane password prompt" || return 1
  point_at "Mirvane password prompt"
  xdotool type "$password"
  xdotool key Return
  ends_with "$saver" 15 0
}
cancel_prompt() {
  wait_until 10 has_visible "Mirvane password prompt" || return 1
  point_at "Mirvane password prompt"
  xdotool key Escape
  wait_until 10 no_visible "Mirvane password prompt" || return 1
  stays_alive "$saver" 0.3
}

start_host_window 200 100   # the hostile client

# A damaged hash, even one that starts like a real one, means no password.
for hash in '$y$j9T$abc$def' "${good_hash%?}" "${good_hash%?}!"; do
  use_hash "$hash"
  start_saver
  check "damaged hash $hash: the pointer stays free" wait_until 10 others_can_grab "pointer=yes keyboard=no"
  xdotool key x
  check "damaged hash $hash: the first key ends the saver, no prompt" ends_with "$saver" 15 0
  stop_saver
done

# The close request asks for the password, like any input.
use_hash "$good_hash"
start_saver
check "the real hash guards the screen" wait_until 10 others_can_grab "pointer=no keyboard=no"
host_command close "$saver_id"
check "a close request from another client shows the prompt; Cancel keeps the saver" cancel_prompt
xdotool key Escape
check "Escape on the saver shows the prompt; Cancel keeps the saver" cancel_prompt
host_command close "$saver_id"
check "a close request ends the saver only with the right password" unlock
stop_saver

# Another client holds the keyboard and the pointer at the start, for longer
# than any give-up time.
host_command hold
check "the hostile client holds both" [ "$host_answer" = "pointer=yes keyboard=yes" ]
start_saver
sleep 4
check "the saver says it cannot take them" \
  wait_until 10 grep -q "another program holds the keyboard and the pointer" "$scratch/saver.err"
host_command release
check "once they are free the saver takes them" wait_until 10 others_can_grab "pointer=no keyboard=no"
check "and says so" wait_until 10 grep -q "now holds the keyboard and the pointer" "$scratch/saver.err"
xdotool key x
check "and still asks for the password" unlock
stop_saver

# Another client unmaps the saver window.
start_saver
wait_until 10 others_can_grab "pointer=no keyboard=no"
host_command unmap-other "$saver_id"
saver_state_is() { host_command state "$saver_id"; [ "$host_answer" = "$1" ]; }
check "an unmapped saver window is mapped again" wait_until 10 saver_state_is viewable
check "with its grabs taken again" wait_until 10 others_can_grab "pointer=no keyboard=no"
animated() { [ "$(colours "$1")" -gt 16 ]; }
check "and the animation covers the screen again" shot_until 10 remapped animated
xdotool key x
check "and the password still guards it" unlock
stop_saver

finish
