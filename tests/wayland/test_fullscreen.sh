#!/usr/bin/env bash
# Desktops without layer-shell (GNOME's mutter, Weston, cage), under the compositor
# the fourth argument names: `mirvane /s` covers the output with a
# full-screen window of its own, and a window that takes the keyboard focus
# from it ends it (or, with the password on, opens the prompt, which gets
# the keys again once the saver is clicked), as do the compositor's close
# keys. An X11 saver forced into the
# Wayland session ends with status 1 and a message that says what to do.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava

# Two monitors where the compositor can start with them (mutter): the
# saver's windows take the focus in turn as they come, which is no loss of
# it.
start_compositor 640x480 800x600

# --- what does not run here (-root: see test_background.sh) -----------------------
status=0
MIRVANE_HOST=x11 DISPLAY=:0 "$MIRVANE" /s 2> "$scratch/x11.err" || status=$?
check "an X11 saver forced into the Wayland session ends with status 1" [ "$status" = 1 ]
check "and says why, and what to do" grep -q "keys would reach the window behind it; unset MIRVANE_HOST" "$scratch/x11.err"

if ! compositor_has seat; then
  # No seat (Weston's headless backend): the cover and the end by signal.
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  check "the saver's full-screen window covers the output, tiled" wait_until 10 tiled_now "$first_output" 144
  kill -TERM "$saver"
  check "SIGTERM ends it" wait_until 10 gone "$saver"
  finish
  exit
fi

# --- a window that takes the focus -------------------------------------------------
check "a keyboard and a pointer are made before the saver" start_input
check "a window has the focus before the saver starts" start_probe
"$MIRVANE" /s 2> "$scratch/saver.err" &
saver=$!
cleanup_pids+=("$saver")
check "the saver covers that window" wait_until 10 probe_hidden
check "and keeps running while the focus passes between its own windows" stays_alive "$saver" 1
# Another window, opened over the saver, that the compositor focuses.
open_window() {
  "$PROBE" > "$scratch/other.log" 2>&1 &
  other=$!
  cleanup_pids+=("$other")
  wait_until 10 grep -qx enter "$scratch/other.log"
}
check "a window opened over it takes the focus" open_window
check "which ends the saver" ends_with "$saver" 15 0
kill "$other"; wait "$other" 2>/dev/null || true

# The compositor's close keys ask the saver's window to close: that counts as
# input (Alt with a key alone would not end it).
focus_probe || fail "the first window has the focus again"
"$MIRVANE" /s 2> "$scratch/saver.err" &
saver=$!
cleanup_pids+=("$saver")
wait_until 10 probe_hidden || fail "the saver covers the window again"
keys -M alt -k F4 -m alt
check "the compositor's close keys (Alt+F4) end it" ends_with "$saver" 15 0

printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' \
  '$y$j9T$F5Jx5fExrKuPp53xLKQ..1$Xpy1zFg9Bu0svEYK/z6xDqMl/VJhd7zDZnK.RErY0g.' > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
# A saver that a failed check left running goes first.
if alive "$saver"; then kill "$saver"; wait "$saver" 2>/dev/null || true; fi
focus_probe || fail "the first window has the focus again"
probe_keys_before=$(probe_keys)
"$MIRVANE" /s 2> "$scratch/saver.err" &
saver=$!
cleanup_pids+=("$saver")
wait_until 10 probe_hidden || fail "the saver covers the window with the password on"
check "with the password on, a window that takes the focus" open_window
check "leaves the saver running, its prompt open" stays_alive "$saver" 0.5
other_keys() { grep -c '^key ' "$scratch/other.log" || true; }
pointer move 2 2 click   # on the saver, away from the window in the middle of the output
keys "let me in" -k Return
check "a click on the saver gives it the keys again: the right password ends it" ends_with "$saver" 15 0
no_keys_behind() { [ "$(probe_keys)" = "$probe_keys_before" ] && [ "$(other_keys)" = 0 ]; }
check "and neither window got any of them" no_keys_behind
finish
