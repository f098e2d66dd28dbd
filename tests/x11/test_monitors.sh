#!/usr/bin/env bash
# The full-screen saver on a desktop of several monitors: one wide X screen
# cut into RandR monitors with `xrandr --setmonitor`. Every monitor shows the
# tile from its own top-left corner, the rest of the screen is tiled from the
# screen's corner, and a screen without RandR is tiled as one.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile: no monitor edge below is a multiple of it

start_saver() {
  "$MIRVANE" /s &
  saver=$!
  cleanup_pids+=("$saver")
  wait_until 10 has_full_screen_window || { fail "the saver window did not appear"; return 1; }
  wait_until 10 shot_passes first drawn || fail "the saver drew nothing"
}
drawn() { [ "$(colours "$1")" -gt 20 ]; }
stop_saver() {
  xdotool key x
  ends_with "$saver" 15 0 || fail "the saver did not end on a key"
}

# A tick draws the areas one after the other, so a shot may fall between two
# of them: shots until one of a finished frame passes the check.
shot_where() { shot_until 10 "$@"; }   # shot_where NAME CHECK...
same() { # same W H X1 Y1 X2 Y2 FILE: the two crops are equal
  [ "$(crop_difference "$7" "$1" "$2" "$3" "$4" "$5" "$6")" = 0 ]
}

# Monitors on a 2400 x 900 screen: the primary 1600 x 900 at the left, a
# second one of 800 x 600 beside it and 100 pixels down. The screen's own
# output goes off, or RandR would report it as a third monitor over both.
start_xvfb :63 2400x900x24
xrandr --output screen --off 2>/dev/null || true
xrandr --setmonitor '*left' 1600/423x900/238+0+0 none 2>/dev/null || true
xrandr --setmonitor right 800/211x600/159+1600+100 none 2>/dev/null || true
check "RandR reports the two monitors" bash -c "xrandr --listmonitors | grep -q 'Monitors: 2'"

start_saver
check "the window covers the whole screen" has_window_at 2400x900+0+0
check "the second monitor starts with a whole tile in its corner" shot_where two same 144 144 0 0 1600 100
keep_shot "$scratch/two.ppm" monitors.png
check "the primary is tiled from its corner to its edge" shot_where primary same 144 144 0 0 1296 720
check "the second monitor's last column is a cut tile" shot_where cut same 80 144 1600 100 2320 100
check "the strip above the second monitor is tiled from the screen's corner" shot_where above same 144 100 0 0 1728 0
check "the strip below it as well" shot_where below same 144 144 0 0 1728 720
stop_saver

# The password prompt opens in the middle of the primary monitor, not across
# the two (a password the test never types keeps the saver up).
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' "$guard_hash" > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
start_saver
xdotool key x
check "a key opens the password prompt" wait_until 10 has_visible "Mirvane password prompt"
check "in the middle of the primary monitor" \
  wait_until 10 bash -c "xwininfo -name 'Mirvane password prompt' | grep -q 'geometry 370x120+615+390'"
kill "$saver"; wait "$saver" 2>/dev/null || true
rm "$XDG_CONFIG_HOME/mirvane/password"

# A second monitor left of and above the primary: X puts the screen's origin
# at the top left of both, so the primary starts inside the screen.
xrandr --delmonitor left 2>/dev/null || true
xrandr --delmonitor right 2>/dev/null || true
xrandr --setmonitor '*main' 1500/397x800/212+900+100 none 2>/dev/null || true
xrandr --setmonitor side 900/238x700/185+0+0 none 2>/dev/null || true
start_saver
check "the primary, down and right, starts with a whole tile" shot_where offset same 144 144 0 0 900 100
check "the strip above the primary is tiled from the screen's corner" shot_where strip same 144 100 0 0 1008 0
stop_saver

# Without RandR the screen is one monitor, tiled from its corner as before.
start_xvfb :64 1000x700x24 -extension RANDR
start_saver
check "without RandR the window covers the screen" has_window_at 1000x700+0+0
check "and the tile repeats from the screen's corner" shot_where plain same 144 144 0 0 720 432
stop_saver

finish
