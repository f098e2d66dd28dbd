#!/usr/bin/env bash
# On an 8-bit screen the saver, the preview and the configuration show the
# colour message and end; the password change does not test the colours.
source "$(dirname "$0")/lib.sh"
start_xvfb :61 640x480x8

message_box() { xdotool search --onlyvisible --name '^Mirvane$' 2>/dev/null | head -1; }
# Without a window manager the keyboard follows the pointer.
press_return_in() { xdotool mousemove --window "$1" 20 20; xdotool key Return; }
has_message() { [ -n "$(message_box)" ]; }

for args in "/s" "/c" "/p 1234"; do
  # shellcheck disable=SC2086
  "$MIRVANE" $args &
  run=$!
  cleanup_pids+=("$run")
  if wait_until 10 has_message; then
    pass "$args shows the colour message"
    if [ "$args" = "/s" ]; then
      # Letters, not the solid bars that anti-aliased text turns into here
      # (looked at once the box is drawn: more than its background colour).
      box_drawn() { import -window "$(message_box)" "$scratch/box.png" && [ "$(colours "$scratch/box.png")" -gt 1 ]; }
      wait_until 10 box_drawn || fail "the colour message was not drawn"
      import -window root "$scratch/message.png"
      keep_shot "$scratch/message.png" low_colour.png
      black=$(convert "$scratch/box.png" -fill white +opaque black -fill black -opaque black -negate -format '%[fx:int(1000*mean)]' info:)
      check "the message is drawn as readable text (${black} per mille black)" [ "$black" -lt 100 ]
    fi
    press_return_in "$(message_box)"
  else
    fail "$args shows the colour message"
  fi
  check "$args then ends with status 0" ends_with "$run" 15 0
done

"$MIRVANE" /a 0 &
run=$!
cleanup_pids+=("$run")
check "the password change opens its dialog at 8 bits" wait_until 10 has_window "Mirvane password"
kill "$run"

finish
