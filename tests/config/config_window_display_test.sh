#!/usr/bin/env bash
# The configuration window on a real (virtual) display: it opens at its size,
# the preview animates and stops while iconified, Cancel writes nothing, a
# click on the selected style keeps it, only left clicks click (though any
# button presses the link), "Save as..." stores on Enter and OK only, a
# colour confirmed in the colour dialog is shown and saved, and OK writes
# control.ini.
# Usage: config_window_display_test.sh path/to/mirvane   (DISPLAY must be set)
set -euo pipefail
mirvane=$1
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool > /dev/null || ! command -v import > /dev/null; then
  echo "skipped: needs DISPLAY, xdotool and ImageMagick"
  exit 77
fi

scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$scratch/config
# A settings folder and a runtime folder of its own: the configuration
# window's one-at-a-time lock lives beside the settings file, and a window
# of another test run must not count as the first.
export XDG_RUNTIME_DIR=$scratch/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
settings=$XDG_CONFIG_HOME/mirvane/control.ini

# The program as installed: beside it, in ../share/mirvane/web, the gallery
# page that the link opens (a program in its build folder has none).
mkdir -p "$scratch/prefix/bin" "$scratch/prefix/share/mirvane/web"
cp "$mirvane" "$scratch/prefix/bin/mirvane"
echo '<!doctype html><title>Mirvane</title>' > "$scratch/prefix/share/mirvane/web/index.html"
mirvane=$scratch/prefix/bin/mirvane
gallery="file://$scratch/prefix/share/mirvane/web/index.html"

# wait_until and pause (stretched for the sanitizer run); this script's own
# fail ends it at the first failure.
source "$(dirname "$0")/../checks.sh"
fail() { echo "FAIL: $*"; exit 1; }

# The window once shown and drawn: a shot of it in many colours (the
# controls' text and the preview), where a window not yet drawn is plain.
window_shown() {
  window=$(xdotool search --onlyvisible --name '^Mirvane v1\.3$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && import -window "$window" "$scratch/shown.png" 2>/dev/null &&
    [ "$(convert "$scratch/shown.png" -format '%k' info:)" -gt 8 ]
}
shown_or_ended() { window_shown || gone "$pid"; }
start_window() {
  "$mirvane" /c > "$scratch/out.log" 2>&1 &
  pid=$!
  window=
  wait_until 10 shown_or_ended || true
  alive "$pid" || fail "mirvane ended before its window showed: $(cat "$scratch/out.log")"
  window_shown || fail "no window titled 'Mirvane v1.3' was shown and drawn"
}

# Clicks the middle of a button given by its client rectangle.
click() { xdotool mousemove --window "$window" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1; }

wait_for_exit() {
  wait_until 15 gone "$pid" || fail "the window did not close"
  wait "$pid" || fail "mirvane exited with status $?: $(tail -40 "$scratch/out.log")"
  pid=
}

# --- size, preview, Cancel ---------------------------------------------------
# A stored choice of "Bubblicious" (48 small Goo blobs on a 192 tile): every
# part of its tile changes from frame to frame, so the check below cannot
# catch a still stretch of background.
mkdir -p "$(dirname "$settings")"
printf '[Mirvane]\npreset=17\npreset_num=0\n' > "$settings"
cp "$settings" "$scratch/stored.ini"
start_window
geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ {print $2}' <<< "$geometry")
height=$(awk '/Height:/ {print $2}' <<< "$geometry")
[ "$width" = 526 ] && [ "$height" = 376 ] || fail "client area is ${width}x${height}, not 526x376"
echo "ok: the window opens at 526x376"

# The preview at (201, 5) shows the 192 x 192 tile.
# Shots until one differs from the first: a busy machine may be slow to
# deliver the next frame.
import -window "$window" "$scratch/first.png"
preview_changed() {
  import -window "$window" "$scratch/second.png"
  changed=$(compare -metric AE -extract 192x192+201+5 "$scratch/first.png" "$scratch/second.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 0 ] 2>/dev/null
}
wait_until 10 preview_changed || fail "the preview did not change between two screenshots ($changed)"
outside=$(compare -metric AE -extract 180x100+8+30 "$scratch/first.png" "$scratch/second.png" null: 2>&1 || true)
[ "${outside%% *}" = 0 ] || fail "the settings column changed between two screenshots ($outside)"
echo "ok: the preview animates ($changed of 36864 pixels changed), the controls stay still"

click 308 332 106 22   # Cancel
wait_for_exit
cmp -s "$settings" "$scratch/stored.ini" || fail "Cancel changed $settings: $(cat "$settings")"
echo "ok: Cancel closes the window and writes nothing"

# --- iconified: no frames until the window comes back -------------------------
# A window manager iconifies a window by unmapping it. A preloaded counter of
# image uploads (the benchmark's) shows what the window sends meanwhile.
counter_source=$(dirname "$0")/../../bench/upload_counter.c
if cc -O2 -shared -fPIC -o "$scratch/upload_counter.so" "$counter_source" -ldl 2> "$scratch/cc.log"; then
  head -c 8 /dev/zero > "$scratch/uploads"
  # A sanitizer build wants its runtime first among the loaded libraries.
  saved_asan_options=${ASAN_OPTIONS-}
  export LD_PRELOAD=$scratch/upload_counter.so MV_UPLOAD_COUNTER=$scratch/uploads
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
  start_window
  unset LD_PRELOAD MV_UPLOAD_COUNTER
  export ASAN_OPTIONS=$saved_asan_options
  uploads() { od -An -t u8 "$scratch/uploads" | tr -d ' '; }
  more_uploads_than() { [ "$(uploads)" -gt "$1" ]; }
  wait_until 10 more_uploads_than "$(uploads)" || fail "the counter saw no frames of the preview"
  xdotool windowunmap "$window"
  # A frame on its way when the window went may still arrive: counted from
  # when the count stands still.
  uploads_settled() { local before; before=$(uploads); pause 0.3; [ "$(uploads)" = "$before" ]; }
  wait_until 10 uploads_settled || fail "the iconified window went on sending frames"
  hidden=$(uploads)
  pause 1
  [ "$(uploads)" = "$hidden" ] || fail "the iconified window sent $(($(uploads) - hidden)) frames in 1 s"
  xdotool windowmap "$window"
  wait_until 10 more_uploads_than "$hidden" || fail "the preview did not come back with the window"
  click 308 332 106 22   # Cancel
  wait_for_exit
  echo "ok: an iconified window sends no frames, and the preview comes back with it"
else
  echo "skipped: the iconified check needs a C compiler: $(cat "$scratch/cc.log")"
fi

# --- clicks: the selected style stays selected, only the left button clicks --
# A stand-in browser that notes what it was asked to open.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "$@" >> %s/opened\n' "$scratch" > "$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
export PATH=$scratch/bin:$PATH
# A click, then the time the window gets to show what it did; what must
# appear is waited for after it, what must not has this long.
click_with() { xdotool mousemove --window "$window" "$2" "$3" click "$1"; pause 0.5; }
# The round part of the "Flat", "Soft" and "Goo" buttons, dot or no dot.
style_circle() { convert "$scratch/styles.png" -crop 14x14+$((33 + 48 * $1))+233 +repage "$scratch/circle$1.png"; }
same_circles() { [ "$(compare -metric AE "$scratch/circle$1.png" "$scratch/circle$2.png" null: 2>&1 || true)" = 0 ]; }
only_flat_has_its_dot() {
  import -window "$window" "$scratch/styles.png"
  style_circle 0; style_circle 1; style_circle 2
  ! same_circles 0 1 && same_circles 1 2
}
colour_dialog_shown() { xdotool search --onlyvisible --name '^Colour$' > /dev/null 2>&1; }

printf '[Mirvane]\npreset=0\npreset_num=0\n' > "$settings"   # "Cow", a Flat preset
start_window
only_flat_has_its_dot || fail "Cow opens without Flat selected"
for _ in 1 2; do
  click_with 1 40 240   # the selected Flat
  only_flat_has_its_dot || fail "a click on the selected Flat cleared its dot"
done
click_with 3 88 240   # Soft, with the right button
click_with 2 136 240  # Goo, with the middle button
only_flat_has_its_dot || fail "a right or middle click changed the style"
echo "ok: Flat stays selected when clicked again; right and middle clicks choose no style"

click_with 3 52 220   # the background swatch
click_with 2 52 220
! colour_dialog_shown || fail "a right or middle click on a swatch opened the colour dialog"
click_with 3 260 368  # the link
click_with 2 260 368
[ ! -e "$scratch/opened" ] || fail "a right or middle click on the link opened $(cat "$scratch/opened")"
# A press of any button gives the link its pressed look (the click itself is
# the left button's, checked above): hovered, then pressed with the right
# and then the middle one; both looks the same.
link_look() { import -window "$window" -crop 126x16+200+360 +repage "$scratch/link$1.png"; }
same_look() { [ "$(compare -metric AE "$scratch/link$1.png" "$scratch/link$2.png" null: 2>&1 || true)" = 0 ]; }
x=262
for button in 3 2; do
  x=$((x + 1))   # a move of its own: only a real move changes the look
  xdotool mousemove --window "$window" $x 368; pause 0.3
  link_look hover$button
  xdotool mousedown $button
  looks_pressed() { link_look pressed$button; ! same_look hover$button pressed$button; }
  wait_until 10 looks_pressed || fail "a press of button $button left the link's look as it was"
  xdotool mouseup $button; pause 0.3
  link_look released$button
  same_look pressed$button released$button || fail "the link's pressed look did not stay until the mouse moved"
  [ ! -e "$scratch/opened" ] || fail "a press of button $button on the link opened $(cat "$scratch/opened")"
done
same_look pressed3 pressed2 || fail "the right and middle presses gave the link different looks"
echo "ok: a right or middle press gives the link its pressed look and opens nothing"
click_with 3 361 343  # Cancel, with the right button
kill -0 "$pid" 2>/dev/null || fail "a right click on Cancel closed the window"
echo "ok: right and middle clicks open no colour dialog, no web page and press no button"

# The same left clicks do (so the checks above could see them).
click_with 1 260 368
wait_until 10 test -s "$scratch/opened" || true
[ -s "$scratch/opened" ] || fail "a left click on the link opened nothing"
[ "$(cat "$scratch/opened")" = "$gallery" ] || fail "a left click on the link opened $(cat "$scratch/opened"), not $gallery"
click_with 1 52 220
wait_until 10 colour_dialog_shown || fail "a left click on a swatch did not open the colour dialog"
dialog=$(xdotool search --onlyvisible --name '^Colour$' | head -1)
xdotool mousemove --window "$dialog" 20 20 key Escape
colour_dialog_gone() { ! colour_dialog_shown; }
wait_until 10 colour_dialog_gone || fail "Escape did not close the colour dialog"
click 308 332 106 22   # Cancel
wait_for_exit
echo "ok: left clicks open the link and the colour dialog"

# --- Save as... --------------------------------------------------------------
# Save opens the dialog; Enter and its OK button store the typed name, Esc
# and its Cancel button store nothing.
save_dialog_shown() { xdotool search --onlyvisible --name '^Save as\.\.\.$' > /dev/null 2>&1; }
save_dialog_gone() { ! save_dialog_shown; }
save_dialog() {
  click 18 274 64 22   # Save
  wait_until 10 save_dialog_shown || fail "Save opened no dialog titled 'Save as...'"
  dialog=$(xdotool search --onlyvisible --name '^Save as\.\.\.$' 2>/dev/null | head -1)
}
dialog_gone() { wait_until 10 save_dialog_gone || fail "the 'Save as...' dialog stayed open"; }
# The name field, "new" at first; keys go where the pointer is.
type_name() {
  xdotool mousemove --window "$dialog" 90 35 click 1; sleep 0.2
  xdotool key End BackSpace BackSpace BackSpace; xdotool type --delay 20 "$1"; sleep 0.3
}
# The dialog's buttons, 182 wide: Cancel at x 8 and OK at x 91, both 83 x 20.
dialog_button() { xdotool mousemove --window "$dialog" $(($1 + 41)) 66 click 1; }
printf '[Mirvane]\npreset=0\npreset_num=0\n' > "$settings"
start_window
save_dialog
type_name Mine
xdotool key Return
dialog_gone
save_dialog
type_name Lost
xdotool key Escape
dialog_gone
# The list shows what the buttons did: the new entry selected after OK,
# the same picture after Cancel.
list_look() { import -window "$window" -crop 96x84+88+260 +repage "$scratch/list$1.png"; }
same_list() { [ "$(compare -metric AE "$scratch/list$1.png" "$scratch/list$2.png" null: 2>&1 || true)" = 0 ]; }
list_changed() { list_look "$2"; ! same_list "$1" "$2"; }   # list_changed FROM NAME
pause 0.3
list_look before_ok
save_dialog
type_name Ours
dialog_button 91   # OK
dialog_gone
wait_until 10 list_changed before_ok after_ok || fail "OK in 'Save as...' left the list as it was"
save_dialog
type_name Theirs
dialog_button 8    # Cancel
dialog_gone
# Looks until one matches the list after OK: the window may not have painted
# the list again yet where the dialog was; a list that Cancel changed never
# matches.
list_unchanged() { list_look "$2"; same_list "$1" "$2"; }   # list_unchanged FROM NAME
wait_until 10 list_unchanged after_ok after_cancel || fail "Cancel in 'Save as...' changed the list"
click 414 332 106 22   # OK
wait_for_exit
grep -q '^preset_0=Mine|01016048200000' "$settings" || fail "Enter in 'Save as...' did not store 'Mine': $(cat "$settings")"
grep -q '^preset_1=Ours|01016048200000' "$settings" || fail "OK in 'Save as...' did not store 'Ours': $(cat "$settings")"
grep -qx 'preset_num=2' "$settings" || fail "Esc or Cancel in 'Save as...' stored a preset: $(cat "$settings")"
! grep -q 'Lost\|Theirs' "$settings" || fail "Esc or Cancel in 'Save as...' stored its name: $(cat "$settings")"
# Selecting the new entry does not choose it: the choice stays "Cow".
grep -qx 'preset=0' "$settings" || fail "'Save as...' changed the stored choice: $(cat "$settings")"
echo "ok: 'Save as...' stores the typed name on Enter and OK, and nothing on Esc and Cancel"

# --- a colour picked in the colour dialog -------------------------------------
# The background's swatch opens the colour dialog (FLTK's chooser, in bytes);
# a colour typed into its red, green and blue fields and confirmed with OK
# shows in the swatch and the preview's background (Cow: Flat, one level),
# and a preset saved afterwards holds it as palette entry 0.
pixel() { import -window "$window" -crop 1x1+$1+$2 +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
printf '[Mirvane]\npreset=0\npreset_num=0\n' > "$settings"
start_window
[ "$(pixel 52 220)" != '#12C84B' ] || fail "the swatch shows the colour to pick already"
click_with 1 52 220
wait_until 10 colour_dialog_shown || fail "a left click on a swatch did not open the colour dialog"
dialog=$(xdotool search --onlyvisible --name '^Colour$' | head -1)
# The chooser's red, green and blue fields lie at (150, 40), (150, 70) and
# (150, 100), 55 x 25.
set_field() {
  xdotool mousemove --window "$dialog" 177 $(($1 + 12)) click 1; sleep 0.1
  xdotool key ctrl+a; xdotool type --delay 20 "$2"; xdotool key Tab; sleep 0.2
}
set_field 40 18
set_field 70 200
set_field 100 75
xdotool mousemove --window "$dialog" 57 185 click 1   # OK
wait_until 10 colour_dialog_gone || fail "OK did not close the colour dialog"
swatch_is() { [ "$(pixel 52 220)" = "$1" ]; }
wait_until 10 swatch_is '#12C84B' || fail "the swatch shows $(pixel 52 220), not the picked #12C84B"
picked=0
preview_picked() {
  picked=$(import -window "$window" -crop 200x200+201+5 +repage -depth 8 txt:- | grep -c '#12C84B' || true)
  [ "$picked" -gt 10000 ]
}
wait_until 10 preview_picked || fail "only $picked pixels of the preview show the picked colour"
save_dialog
type_name Picked
xdotool key Return
dialog_gone
click 414 332 106 22   # OK
wait_for_exit
# Cow's text with palette entry 0 (the first red, green and blue) replaced.
grep -qx 'preset_0=Picked|01016048200018255223175127079031000000200255127127127063000000000075255175183127071015000000' "$settings" ||
  fail "the saved preset does not hold the picked colour: $(cat "$settings")"
echo "ok: a colour confirmed in the colour dialog shows in the swatch and the preview, and is saved with a preset"

# --- OK ----------------------------------------------------------------------
rm -f "$settings"
start_window
click 414 332 106 22   # OK
wait_for_exit
[ -f "$settings" ] || fail "OK did not write $settings"
grep -qx '\[Mirvane\]' "$settings" || fail "no [Mirvane] section in $settings"
grep -qx 'preset=-1' "$settings" || fail "the random choice was not stored: $(cat "$settings")"
grep -qx 'preset_num=0' "$settings" || fail "preset_num=0 missing: $(cat "$settings")"
echo "ok: OK writes control.ini"

# --- Ctrl+C and Ctrl+V in the preset list, through the X clipboard -------------
if command -v xclip > /dev/null; then
  printf '[Mirvane]\npreset=0\npreset_num=0\n' > "$settings"
  start_window
  click 88 260 96 14   # the first entry, "Cow", which gives the list the keyboard
  xdotool key ctrl+c
  cow='Cow|01016048200000255223175127079031000000000255127127127063000000000000255175183127071015000000'
  clipboard_holds() { copied=$(timeout 5 xclip -o -selection clipboard 2>&1 || true); [ "$copied" = "$1" ]; }
  wait_until 10 clipboard_holds "$cow" || fail "Ctrl+C put '$copied' on the clipboard, not Cow's text"
  echo "ok: Ctrl+C in the list copies the chosen preset's text"

  pasted='From elsewhere|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255'
  printf '%s\n' "$pasted" > "$scratch/clip.txt"
  xclip -quiet -selection clipboard "$scratch/clip.txt" > /dev/null 2>&1 &
  clip_owner=$!
  wait_until 10 clipboard_holds "$pasted" || fail "xclip did not take the clipboard"
  list_look before_paste
  xdotool key ctrl+v
  # The window asks the clipboard's owner for the text: the owner stays until
  # the list shows the new entry.
  wait_until 10 list_changed before_paste after_paste || fail "Ctrl+V added nothing to the list"
  kill "$clip_owner" 2>/dev/null || true
  click 414 332 106 22   # OK
  wait_for_exit
  grep -qx "preset_0=$pasted" "$settings" || fail "the pasted preset was not stored: $(cat "$settings")"
  grep -qx 'preset=18' "$settings" || fail "the pasted preset was not chosen: $(cat "$settings")"
  echo "ok: Ctrl+V adds the clipboard's preset as a new user preset and chooses it"
else
  echo "skipped: the clipboard checks need xclip"
fi
