#!/usr/bin/env bash
# The saver's password: set with "mirvane /a ID", asked for by the saver over
# its animation, wrong answers and Cancel keep the saver going, the right one
# ends it; changing and removing it.
source "$(dirname "$0")/lib.sh"
start_xvfb :63 1024x768x24
choose_preset 14
password_file=$XDG_CONFIG_HOME/mirvane/password
test_password='Mv-test pw 7'


# change_password OLD NEW CONFIRM: fills the change dialog and presses OK.
# An empty OLD skips the field, which is inactive while no password exists.
change_password() {
  "$MIRVANE" /a "$host_id" &
  change=$!
  cleanup_pids+=("$change")
  wait_until 10 has_visible "Mirvane password" || { fail "the change dialog did not appear"; return 1; }
  point_at "Mirvane password"
  if [ -n "$1" ]; then xdotool type "$1"; xdotool key Tab; fi
  xdotool type "$2"; xdotool key Tab; xdotool type "$3"
}
# Answers the message box after OK (Return presses its only button). The box
# bears the dialog's title: it is the shown window of that title that is not
# the dialog.
message_box_shown() {
  xdotool search --onlyvisible --name '^Mirvane password$' 2>/dev/null | grep -qvx "$1"
}
press_ok_and_dismiss() {
  local dialog
  dialog=$(visible_window "Mirvane password")
  xdotool key Return
  wait_until 10 message_box_shown "$dialog" || fail "no message box after OK"
  import -window root "$scratch/answer.png"
  xdotool key Return
}

start_host_window 300 200   # the parent that the display settings would be

# Setting the first password.
change_password "" "$test_password" "$test_password"
import -window root "$scratch/change.png"
keep_shot "$scratch/change.png" password_change.png
press_ok_and_dismiss
keep_shot "$scratch/answer.png" password_set.png
check "the change dialog ends with status 0" ends_with "$change" 15 0
check "the password file exists" [ -f "$password_file" ]
check "readable by the user alone" [ "$(stat -c %a "$password_file")" = 600 ]
check "holding a yescrypt hash" grep -q 'Hash=\$y\$' "$password_file"
check "and not the password" bash -c "! grep -qF '$test_password' '$password_file'"
check "and the switch" grep -q 'ScreenSaveUsePassword=1' "$password_file"

# The saver asks for it.
xdotool mousemove 500 400
"$MIRVANE" /s &
saver=$!
cleanup_pids+=("$saver")
wait_until 10 has_full_screen_window
check "with the password on, no other program gets the pointer or the keyboard" \
  wait_until 10 others_can_grab "pointer=no keyboard=no"
xdotool key x
check "a key press opens the password prompt" wait_until 10 has_visible "Mirvane password prompt"
point_at "Mirvane password prompt"
xdotool type "wrong password"
sleep 0.2
import -window root "$scratch/prompt.png"
keep_shot "$scratch/prompt.png" password_prompt.png
xdotool key Return
check "after a wrong password the prompt closes" wait_until 10 no_visible "Mirvane password prompt"
check "and the saver goes on" stays_alive "$saver" 0.3

xdotool key y
wait_until 10 has_visible "Mirvane password prompt"
point_at "Mirvane password prompt"
xdotool key Escape
check "Escape cancels the prompt" wait_until 10 no_visible "Mirvane password prompt"
check "and the saver goes on" stays_alive "$saver" 0.3

xdotool key z
wait_until 10 has_visible "Mirvane password prompt"
point_at "Mirvane password prompt"
check "the pause after the wrong password ends by itself" wait_until 5 prompt_takes_password
xdotool type "$test_password"
xdotool key Return
check "the right password ends the saver with status 0" ends_with "$saver" 15 0
check "and gives the pointer and the keyboard back" others_can_grab "pointer=yes keyboard=yes"

# A wrong old password changes nothing.
before=$(cat "$password_file")
change_password "not it" "other" "other"
press_ok_and_dismiss
keep_shot "$scratch/answer.png" password_wrong_old.png
check "a wrong old password keeps the dialog open" stays_alive "$change" 0.3
point_at "Mirvane password"
xdotool key Escape
check "Escape closes the change dialog" ends_with "$change" 15 0
check "and the stored password is as it was" [ "$(cat "$password_file")" = "$before" ]

# Removing it: the right old password and an empty new one.
change_password "$test_password" "" ""
press_ok_and_dismiss
check "removing ends the dialog with status 0" ends_with "$change" 15 0
check "the password is switched off" grep -q 'ScreenSaveUsePassword=0' "$password_file"

"$MIRVANE" /s &
saver=$!
cleanup_pids+=("$saver")
wait_until 10 has_full_screen_window
# Waited for until the saver holds the keyboard; the pointer must be free then.
check "without a password the saver leaves the pointer to others" wait_until 10 others_can_grab "pointer=yes keyboard=no"
xdotool key x
check "without a password the first key ends the saver" ends_with "$saver" 15 0

finish
