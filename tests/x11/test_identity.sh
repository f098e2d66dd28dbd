#!/usr/bin/env bash
# Every window Mirvane shows says whose it is: the class "mirvane", "Mirvane"
# (which the desktop entry's StartupWMClass names) and the program's icon in
# _NET_WM_ICON, the very pixels of the installed icon; the full-screen window
# is titled "Mirvane". Read with xprop, as a task bar would.
source "$(dirname "$0")/lib.sh"
start_xvfb :67 1024x768x24
choose_preset 7
icon_file=$(dirname "$MIRVANE")/../packaging/icons/16/mirvane.png

# The icon file's pixels as the words _NET_WM_ICON holds: 0xAARRGGBB, decimal.
icon_words() {
  convert "$icon_file" -alpha on -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\)\([0-9A-F]\{2\}\).*/\2\1/p' |
    while read -r argb; do printf '%d, ' "0x$argb"; done | sed 's/, $//'
}
expected_icon="16, 16, $(icon_words)"
# The first icon of a window's _NET_WM_ICON: its size and its pixels.
first_icon() {
  xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //' | cut -d, -f1-258 | sed 's/^ *//'
}
check_identity() { # WINDOW-ID WHAT
  check "$2: class mirvane, Mirvane" [ "$(xprop -id "$1" WM_CLASS)" = 'WM_CLASS(STRING) = "mirvane", "Mirvane"' ]
  check "$2: icons of 16, 32, 48 and 64 pixels" \
    [ "$(xprop -id "$1" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')" = \
      "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) " ]
  check "$2: the 16-pixel icon is the installed icon's pixels" [ "$(first_icon "$1")" = "$expected_icon" ]
}
visible_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_visible() { [ -n "$(visible_named "$1")" ]; }

check "the icon file is there to compare with" [ -s "$icon_file" ]

# The configuration window and the dialogs it opens.
"$MIRVANE" /c &
config=$!
cleanup_pids+=("$config")
wait_until 10 has_visible 'Mirvane v1\.3' || { fail "the configuration window did not appear"; finish; }
window=$(visible_named 'Mirvane v1\.3')
check_identity "$window" "the configuration window"

xdotool mousemove --window "$window" 50 285 click 1   # Save
wait_until 10 has_visible 'Save as\.\.\.' || fail "Save as... did not appear"
check_identity "$(visible_named 'Save as\.\.\.')" "Save as..."
xdotool mousemove --window "$(visible_named 'Save as\.\.\.')" 20 20 key Escape
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Save as' > /dev/null 2>&1"

xdotool mousemove --window "$window" 52 220 click 1   # the first swatch
wait_until 10 has_visible Colour || fail "the colour dialog did not appear"
check_identity "$(visible_named Colour)" "the colour dialog"
xdotool mousemove --window "$(visible_named Colour)" 20 20 key Escape
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Colour\$' > /dev/null 2>&1"

xdotool mousemove --window "$window" 255 343 click 1   # Test
check "Test shows the full-screen window" wait_until 10 has_full_screen_window
test_window=$(full_screen_window)
check_identity "$test_window" "the Test window"
check "the Test window is titled Mirvane" [ "$(xprop -id "$test_window" WM_NAME)" = 'WM_NAME(STRING) = "Mirvane"' ]
xdotool key x
no_full_screen_window() { ! has_full_screen_window; }
wait_until 10 no_full_screen_window || fail "a key did not end the Test window"

# A message box: OK where the settings file cannot be written (its folder is
# a file).
kill "$config"; wait "$config" 2> /dev/null || true
blocked=$scratch/blocked
mkdir -p "$blocked"; touch "$blocked/mirvane"
XDG_CONFIG_HOME=$blocked "$MIRVANE" /c &
config=$!
cleanup_pids+=("$config")
wait_until 10 has_visible 'Mirvane v1\.3' || fail "the configuration window did not appear again"
xdotool mousemove --window "$(visible_named 'Mirvane v1\.3')" 467 343 click 1   # OK
wait_until 10 has_visible Mirvane || fail "no message box"
check_identity "$(visible_named Mirvane)" "the message box"
kill "$config"

# The full-screen saver and the password prompt over it.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$guard_hash" > "$XDG_CONFIG_HOME/mirvane/password"
xdotool mousemove 500 400
"$MIRVANE" /s &
saver=$!
cleanup_pids+=("$saver")
check "the saver shows its window" wait_until 10 has_full_screen_window
saver_window=$(full_screen_window)
check_identity "$saver_window" "the saver"
check "the saver is titled Mirvane" [ "$(xprop -id "$saver_window" WM_NAME)" = 'WM_NAME(STRING) = "Mirvane"' ]
check "also as _NET_WM_NAME" [ "$(xprop -id "$saver_window" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "Mirvane"' ]
# A key opens the prompt once the saver listens (pressed again until it does:
# the prompt takes the further presses as typed text).
key_opens_prompt() { xdotool key x; has_visible 'Mirvane password prompt'; }
wait_until 10 key_opens_prompt || fail "no password prompt"
check_identity "$(visible_named 'Mirvane password prompt')" "the password prompt"
kill "$saver"

# The password change dialog.
"$MIRVANE" /a 0 &
change=$!
cleanup_pids+=("$change")
wait_until 10 has_visible 'Mirvane password' || fail "no password change dialog"
check_identity "$(visible_named 'Mirvane password')" "the password change dialog"
kill "$change"

finish
