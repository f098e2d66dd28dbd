#!/usr/bin/env bash
# When the X server goes away under a running mirvane (the session ends, the
# server crashes), the program ends at once with a message naming it and
# status 1, whatever mode it is in: nothing is left spinning or hanging.
source "$(dirname "$0")/lib.sh"
choose_preset 7
drawn() { [ "$(colours "$1")" -gt 20 ]; }

for mode in "-root" "/s" "/c"; do
  start_xvfb "lost-$mode" 640x480x24
  server=${cleanup_pids[-1]}
  "$MIRVANE" $mode 2> "$scratch/stderr" &
  program=$!
  cleanup_pids+=("$program")
  # Up and drawing (or showing its window) before the server goes.
  case $mode in
    -root) wait_until 10 shot_passes root drawn ;;
    /s) wait_until 10 has_full_screen_window ;;
    /c) wait_until 10 shown_window "Mirvane v1.3" ;;
  esac || fail "$mode did not show itself"
  check "$mode runs" alive "$program"
  kill -KILL "$server"
  check "$mode ends with status 1 when the X server is killed" ends_with "$program" 15 1
  check "$mode says why" grep -qx "mirvane: lost the connection to the X server $DISPLAY" "$scratch/stderr"
done

finish
