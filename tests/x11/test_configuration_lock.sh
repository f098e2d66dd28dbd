#!/usr/bin/env bash
# The configuration window's lock lives beside control.ini: two starts that
# would write the same settings file meet the same lock, whatever their
# runtime folders, so only one window opens. A lock file that cannot be
# taken (a folder, a FIFO nobody writes to) opens the window at once with a
# message saying why, and the window then saves nothing.
source "$(dirname "$0")/lib.sh"
start_xvfb :67 1024x768x24
settings=$XDG_CONFIG_HOME/mirvane/control.ini
lock=$XDG_CONFIG_HOME/mirvane/mirvane-configuration.lock
printf '[Mirvane]\npreset=18\npreset_num=1\npreset_0=Mine|01016048200000255223175127079031000000000255127127127063000000000000255175183127071015000000\n' > "$settings"
cp "$settings" "$scratch/stored.ini"
title='Mirvane v1.3'
windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
settings_untouched() { cmp -s "$settings" "$scratch/stored.ini"; }
# Clicks a button of the configuration window given by its client rectangle.
click() { xdotool mousemove --window "$(visible_window "$title")" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1; }
# Dismisses the open message box ("Mirvane") with Return.
dismiss_message() {
  point_at Mirvane
  xdotool key Return
  wait_until 10 no_visible Mirvane
}

# --- two runtime folders, one settings file: one lock --------------------------
mkdir -m 700 "$scratch/run2"
"$MIRVANE" /c 2> "$scratch/first.err" &
first=$!
cleanup_pids+=("$first")
wait_until 10 has_visible "$title" || { fail "the first configuration window did not show"; finish; }
for variant in "env -u XDG_RUNTIME_DIR" "env XDG_RUNTIME_DIR=$scratch/run2"; do
  what="a second start under '${variant%%=*}'"
  $variant "$MIRVANE" /c 2> "$scratch/second.err" &
  second=$!
  cleanup_pids+=("$second")
  check "$what meets the first window's lock and ends with status 0" ends_with "$second" 15 0
  check "$what opens no second window" test "$(windows_titled "$title")" = 1
done
check "the first window stays" alive "$first"
kill "$first"; wait "$first" 2>/dev/null || true
check "the settings file is untouched" settings_untouched

# --- a lock file that cannot be taken ---------------------------------------------
# The window opens without waiting on the file, says why (before its own
# window comes, or over it), and its OK then saves nothing but says so again;
# Cancel ends it. A start that waited for a writer on the FIFO would show
# nothing within the 10 s the message gets.
for kind in folder fifo; do
  rm -rf "$lock"
  if [ "$kind" = folder ]; then mkdir "$lock"; else mkfifo "$lock"; fi
  "$MIRVANE" /c 2> "$scratch/$kind.err" &
  pid=$!
  cleanup_pids+=("$pid")
  check "$kind: the start says that it cannot lock" wait_until 10 has_visible Mirvane
  if dismiss_message && wait_until 10 has_visible "$title"; then
    pass "$kind: the configuration window opens all the same"
    click 414 332 106 22   # OK
    check "$kind: OK says again that nothing is saved" wait_until 10 has_visible Mirvane
    dismiss_message || fail "$kind: the message after OK did not close"
    check "$kind: and the window stays open" has_visible "$title"
    click 308 332 106 22   # Cancel
    check "$kind: Cancel ends it with status 0" ends_with "$pid" 15 0
  else
    fail "$kind: no configuration window after the message ($(cat "$scratch/$kind.err"))"
    kill "$pid" 2>/dev/null || true
  fi
  check "$kind: the settings file is untouched" settings_untouched
  check "$kind: the $kind is left as it was" test "$([ "$kind" = folder ] && echo -d || echo -p)" "$lock"
done

# --- the lock freed again -----------------------------------------------------------
rm -rf "$lock"
"$MIRVANE" /c 2> "$scratch/last.err" &
last=$!
cleanup_pids+=("$last")
check "with the lock file put right, the window opens without a message" wait_until 10 has_visible "$title"
check "and no message shows" no_visible Mirvane
check "and the lock file is a plain file of the user's" test -f "$lock" -a -O "$lock" -a ! -L "$lock"
kill "$last"; wait "$last" 2>/dev/null || true

finish
