#!/usr/bin/env bash
# The configuration window in a Wayland session is an X11 window shown
# through XWayland: under sway with XWayland on it shows as sway's window of
# class Mirvane, and a second start brings it forward the way sway lets an X
# client ask for it (_NET_ACTIVE_WINDOW, which sway handles by its
# focus_on_window_activation setting) and ends with status 0 without a
# second window. Its dialog, its Test run and the password dialog work
# there too, with the compositor's keyboard. With XWayland off it says
# XWayland is what is missing.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile
title='Mirvane v1.3'

# --- XWayland off: a message naming it, status 1 -----------------------------
start_sway
"$MIRVANE" /c 2> "$scratch/off.err" &
off=$!
cleanup_pids+=("$off")
check "without XWayland, 'mirvane /c' ends with status 1" ends_with "$off" 15 1
check "and says the window needs XWayland" grep -q 'shown through XWayland, which this session does not offer' "$scratch/off.err"
stop_sway

# --- XWayland on --------------------------------------------------------------
command -v Xwayland > /dev/null || { fail "Xwayland is not installed (tools/install-deps.sh --test installs it)"; finish; }
SWAY_XWAYLAND=enable start_sway
# The X display sway gives the programs it starts, as a session's
# programs get it.
swaymsg exec "printenv DISPLAY > $scratch/display" > /dev/null
wait_until 10 test -s "$scratch/display" || { fail "sway gave no DISPLAY for XWayland"; finish; }
DISPLAY=$(cat "$scratch/display")
export DISPLAY

# Sway's windows of class Mirvane, as JSON lines (sway gives window_properties
# to XWayland windows only).
mirvane_windows() {
  swaymsg -t get_tree | jq -c '.. | objects | select(.window_properties?.class == "Mirvane")'
}
window_count() { mirvane_windows | grep -c . || true; }
window_field() { mirvane_windows | head -1 | jq -r ".$1"; }
shows_window() { [ "$(window_field name)" = "$title" ] && [ "$(window_field shell)" = xwayland ]; }
focused() { [ "$(window_field focused)" = true ]; }
urgent() { [ "$(window_field urgent)" = true ]; }
focused_workspace() { swaymsg -t get_workspaces | jq -r '.[] | select(.focused) | .name'; }

"$MIRVANE" /c 2> "$scratch/first.err" &
first=$!
cleanup_pids+=("$first")
check "the configuration window shows as sway's XWayland window of class Mirvane" wait_until 10 shows_window
check "and has the focus" focused

# The window's rectangle on the output shows the window: many colours
# (the picture, the palette), while the rest of the output is sway's
# plain background.
read -r x y w h < <(window_field rect | jq -r '"\(.x) \(.y) \(.width) \(.height)"')
window_drawn() {
  shot HEADLESS-1 window && convert "$scratch/window.ppm" -crop "${w}x${h}+${x}+${y}" +repage "$scratch/inside.ppm" &&
    [ "$(colours "$scratch/inside.ppm")" -gt 50 ]
}
wait_until 10 window_drawn || true   # a frame or two of the preview drawn
keep_shot window xwayland-configuration.png
check "the shot shows the window (${w}x$h at $x,$y) in many colours" test "$(colours "$scratch/inside.ppm")" -gt 50
convert "$scratch/window.ppm" -crop "${x}x${h}+0+${y}" +repage "$scratch/left.ppm"
check "left of it, sway's background only" test "$(colours "$scratch/left.ppm")" = 1

# --- a second start brings it forward ------------------------------------------
# Each case: sway's focus_on_window_activation mode, how the focus left the
# window (an empty workspace, or another X window on the same one), the
# arguments of the second start, and what sway makes of the request.
cases=(
  "urgent  workspace  /c  urgent"    # sway's default: marked, not focused
  "focus   workspace  /c  focused"
  "smart   X-window   -   focused"   # smart: focused on a shown workspace
)
for entry in "${cases[@]}"; do
  read -r mode away arguments expect <<< "$entry"
  [ "$arguments" = - ] && arguments=
  what="$mode, after the focus went to another ${away/-/ }: a second 'mirvane${arguments:+ $arguments}'"
  swaymsg focus_on_window_activation "$mode" > /dev/null
  case $away in
    workspace) swaymsg workspace 2 > /dev/null ;;
    X-window)
      xmessage -name other 'another X window' &
      other=$!
      cleanup_pids+=("$other")
      wait_until 10 bash -c "swaymsg -t get_tree | jq -e '.. | objects | select(.focused? and .window_properties?.instance == \"other\")'" ||
        fail "$what: the other X window did not take the focus" ;;
  esac
  focused && fail "$what: the window still had the focus before the second start"
  "$MIRVANE" $arguments 2> "$scratch/second.err" &
  second=$!
  cleanup_pids+=("$second")
  check "$what ends with status 0" ends_with "$second" 15 0
  check "$what says nothing on stderr" test ! -s "$scratch/second.err"
  check "$what leaves the first running" alive "$first"
  check "$what leaves one Mirvane window in sway's tree" test "$(window_count)" = 1
  case $expect in
    urgent)
      check "$what marks the window urgent" wait_until 10 urgent
      check "$what leaves the focus where the user put it" test "$(focused_workspace)" = 2 ;;
    focused)
      check "$what gives the window the focus" wait_until 10 focused
      check "$what shows its workspace" test "$(focused_workspace)" = 1 ;;
  esac
  # Back to the window for the next case (focusing it ends the urgency).
  [ "$away" = X-window ] && kill "$other" 2>/dev/null
  swaymsg "[class=\"Mirvane\"] focus" > /dev/null
done

# --- an open modal dialog comes forward ---------------------------------------
# Sway floats the dialog over the window (WM_TRANSIENT_FOR). The second start
# asks to activate the dialog; here the focus would reach it even from the
# window under it (the toolkit passes it on to its modal dialog), so this
# shows the whole comes back usable, and that the dialog neither stops the
# search nor closes.
titled() { swaymsg -t get_tree | jq -c ".. | objects | select(.shell? == \"xwayland\" and .name == \"$1\")"; }
titled_count() { titled "$1" | grep -c . || true; }
dialog_focused() { [ "$(titled 'Save as...' | jq -r .focused)" = true ]; }
dialog_gone() { [ "$(titled_count 'Save as...')" = 0 ]; }
# The "Save as..." button, 50,285 into the window's content; the virtual
# pointer first goes to the output's corner.
read -r x y < <(titled "$title" | jq -r '"\(.rect.x + .window_rect.x + 50) \(.rect.y + .window_rect.y + 285)"')
"$POINTER" move -3000 -3000 move $((x - 7)) $((y - 7)) wait 100 move 7 7 wait 100 click
if wait_until 10 dialog_focused; then
  shot HEADLESS-1 dialog
  keep_shot dialog xwayland-save-as.png
  swaymsg focus_on_window_activation focus > /dev/null
  swaymsg workspace 2 > /dev/null
  "$MIRVANE" /c 2> "$scratch/second.err" &
  second=$!
  cleanup_pids+=("$second")
  check "with 'Save as...' open, a second start ends with status 0" ends_with "$second" 15 0
  check "the dialog has the focus again" wait_until 10 dialog_focused
  check "one configuration window and one dialog stay" test "$(titled_count "$title") $(titled_count 'Save as...')" = "1 1"
  # wtype makes a keyboard with a keymap of its own for each call: the pause
  # lets XWayland take that keymap before the key arrives.
  wtype -s "$(within_ms 300)" -k Escape
  check "the dialog has the keyboard: Escape closes it" wait_until 10 dialog_gone
  check "and only it" test "$(titled_count "$title")" = 1
else
  fail "the click on 'Save as...' opened no dialog"
fi

# --- Test: the full-screen run through XWayland --------------------------------
# An unmanaged X window over the whole output, tiled from its corner, that a
# key ends, back to the configuration window.
test_run_shown() { xwininfo -root -children | grep -q '"Mirvane": ("mirvane" "Mirvane")  640x480+0+0'; }
test_run_gone() { ! test_run_shown; }
test_run_shown_after() { pause "$1"; test_run_shown; }
swaymsg "[title=\"$title\"] focus" > /dev/null
read -r x y < <(titled "$title" | jq -r '"\(.rect.x + .window_rect.x + 254) \(.rect.y + .window_rect.y + 342)"')
"$POINTER" move -3000 -3000 move $((x - 7)) $((y - 7)) wait 100 move 7 7 wait 100 click
if wait_until 10 test_run_shown; then
  check "Test covers the output with the tile from its corner" wait_until 10 tiled_now HEADLESS-1 144
  check "and shows it moving" moving HEADLESS-1
  check "and runs on without input" test_run_shown_after 1
  wtype -s "$(within_ms 300)" x
  check "a key ends Test" wait_until 10 test_run_gone
  check "back to the configuration window, with the focus" wait_until 10 focused
else
  fail "the click on Test showed no full-screen run"
fi

# --- the password dialog through XWayland ------------------------------------
# Set with keys from the compositor's keyboard: new password, Tab, the
# same again, Return for OK, Return for the message that says it is set.
kill "$first"
password_file=$XDG_CONFIG_HOME/mirvane/password
"$MIRVANE" /a 0 2> "$scratch/password.err" &
change=$!
cleanup_pids+=("$change")
password_focused() { [ "$(titled 'Mirvane password' | jq -r .focused)" = true ]; }
if wait_until 10 password_focused; then
  wtype -s "$(within_ms 300)" 'Mv pw 7' -k Tab 'Mv pw 7'
  sleep 0.3
  shot HEADLESS-1 password
  keep_shot password xwayland-password.png
  dialog_id=$(titled 'Mirvane password' | jq -r .id)
  message_focused() { titled 'Mirvane password' | jq -e "select(.focused and .id != $dialog_id)" > /dev/null; }
  wtype -s "$(within_ms 300)" -k Return
  wait_until 10 message_focused || fail "OK showed no message"
  wtype -s "$(within_ms 300)" -k Return
  check "the password dialog ends with status 0" ends_with "$change" 15 0
  check "having stored a yescrypt hash of the password" grep -q 'Hash=\$y\$' "$password_file"
  check "readable by the user alone" test "$(stat -c %a "$password_file")" = 600
  # The saver on the Wayland host asks for that password.
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 10 tiled_now HEADLESS-1 144 || fail "the saver did not cover the output"
  wtype -s "$(within_ms 400)" x
  check "the saver then asks for it: a key leaves it running" stays_alive "$saver" 1
  wtype -s "$(within_ms 400)" 'Mv pw 7' -k Return
  check "and the password set through XWayland ends it" ends_with "$saver" 15 0
else
  fail "'mirvane /a 0' showed no focused password dialog"
fi

finish
