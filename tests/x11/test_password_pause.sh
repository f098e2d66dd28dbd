#!/usr/bin/env bash
# The pause after a wrong password: the prompt greys its field for 1 s after
# the first wrong password, twice as long after each further one, and counts
# the seconds down; the password typed then is dropped, not kept, and does
# not end the saver, even through Cancel and a new prompt; once the pause is
# over, the right password ends the saver.
source "$(dirname "$0")/lib.sh"
start_xvfb :64 1024x768x24
choose_preset 3
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$guard_hash" > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
prompt="Mirvane password prompt"
start_host_window 200 100   # asks what another program could grab

"$MIRVANE" /s &
saver=$!
cleanup_pids+=("$saver")
wait_until 30 has_full_screen_window || fail "the saver window did not appear"
wait_until 20 others_can_grab "pointer=no keyboard=no" || fail "the saver did not take its grabs"

open_prompt() {
  xdotool key x
  wait_until 15 has_visible "$prompt" || return 1
  point_at "$prompt"
}
# answer TEXT: types TEXT and Enter into the prompt.
answer() {
  xdotool type "$1"
  xdotool key Return
}
# The label's strip of the prompt, as shown now, into $scratch/$1.ppm.
label_shot() {
  local id size
  id=$(visible_window "$prompt")
  [ -n "$id" ] || return 1   # import without a window waits for a click
  size=$(client_size "$id")
  [ -n "$size" ] || return 1
  import -window "$id" -crop "${size%x*}x$((${size#*x} * 35 / 120))+0+0" +repage "$scratch/$1.ppm"
}
label_changed() { label_shot now && [ "$(compare -metric AE "$scratch/first.ppm" "$scratch/now.ppm" null: 2>&1)" != 0 ]; }

# Four wrong passwords, each typed once the pause before it is over (1, 2
# and 4 s): the pause after the fourth lasts 8 s, time enough for what
# follows on a busy machine.
for try in 1 2 3 4; do
  open_prompt || fail "the prompt did not open ($try)"
  check "wrong password $try: the prompt takes it once any pause is over" wait_until 20 prompt_takes_password
  answer "wrong $try"
  check "wrong password $try: the prompt closes" wait_until 10 no_visible "$prompt"
done

open_prompt || fail "the prompt did not open after the wrong passwords"
check "the prompt after a wrong password is paused" wait_until 5 prompt_paused
import -window root "$scratch/paused.png"
keep_shot "$scratch/paused.png" password_paused.png
xdotool key Escape
check "Escape closes the paused prompt" wait_until 10 no_visible "$prompt"
open_prompt || fail "the prompt did not open in the pause"
check "Cancel and a new prompt keep the pause" wait_until 5 prompt_paused
label_shot first
answer "$guard_password"
check "the right password typed in the pause does not end the saver" stays_alive "$saver" 1
check "nor closes the prompt" has_visible "$prompt"
check "the prompt counts the seconds down" wait_until 3 label_changed
check "the pause ends by itself" wait_until 15 prompt_takes_password
typed_again_ends_it() {
  alive "$saver" || return 1
  answer "$guard_password"
  ends_with "$saver" 15 0
}
check "the password typed in the pause was dropped: typed again, it ends the saver" typed_again_ends_it
finish
