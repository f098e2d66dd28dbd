# Helpers for the display tests of the Wayland host. Sourced by each test
# script, which gets MIRVANE, the virtual pointer helper and the hand-over
# helper as its first three arguments.
#
# Each script runs its own headless sway. Sway refuses to run as root, so a
# script started as root (as CI runs) runs itself again as a user made for it,
# from copies that user can read (tests/test_user.sh).
set -euo pipefail

MIRVANE=$1
POINTER=$2
HANDOVER=$3

if [ "$(id -u)" = 0 ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/../test_user.sh"
  rerun_as_test_user mvwl "$0" "$@"
fi

scratch=$(mktemp -d)
cleanup_pids=()
cleanup() {
  local i
  for ((i = ${#cleanup_pids[@]} - 1; i >= 0; i--)); do kill "${cleanup_pids[i]}" 2>/dev/null || true; sleep 0.05; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Private settings and runtime folders: no test sees the user's presets,
# password or running saver.
export HOME=$scratch
export XDG_CONFIG_HOME=$scratch/config
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_CONFIG_HOME/mirvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY

source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# Starts headless sway with one output, HEADLESS-1, of WxH (640x480 unless
# told: small outputs keep the shots quick) and uses it; SWAY_OUTPUTS=0
# starts it without any. XWayland stays off unless SWAY_XWAYLAND=enable.
start_sway() {
  cat > "$scratch/sway.conf" <<CONF
swaybg_command -
xwayland ${SWAY_XWAYLAND:-disable}
output HEADLESS-1 mode ${1:-640x480} position 0 0
CONF
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=${SWAY_OUTPUTS:-1} \
    sway -c "$scratch/sway.conf" > "$scratch/sway.log" 2>&1 &
  sway_pid=$!
  cleanup_pids+=("$sway_pid")
  local socket
  for _ in $(seq 100); do
    socket=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
    [ -n "$socket" ] && swaymsg -s "$socket" -t get_version > /dev/null 2>&1 && break
    sleep 0.1
  done
  [ -n "$socket" ] || { echo "sway did not start"; cat "$scratch/sway.log"; exit 1; }
  export SWAYSOCK=$socket
  WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] | head -1)
  export WAYLAND_DISPLAY
}
stop_sway() {
  kill "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
}
# Adds an output of WxH at scale S, right of the first one; it is named
# HEADLESS-2, -3, ... in the order they are made.
add_output() { # add_output NAME W H SCALE X
  swaymsg create_output > /dev/null
  swaymsg output "$1" mode "$2x$3" scale "$4" position "$5" 0 > /dev/null
}

# Chooses the preset that the saver shows.
choose_preset() { printf '[Mirvane]\npreset=%s\n' "$1" > "$XDG_CONFIG_HOME/mirvane/control.ini"; }

# Screenshots of one output, in its device pixels.
# (PPM: grim writes it many times faster than PNG.)
shot() { grim -t ppm -o "$1" "$scratch/$2.ppm"; }
keep_shot() { if [ -n "${MV_SHOTS:-}" ]; then convert "$scratch/$1.ppm" "$MV_SHOTS/$2"; fi; }
# Pixels that differ between two same-sized crops of one image.
crop_difference() { # FILE W H X1 Y1 X2 Y2
  convert "$1" -crop "$2x$3+$4+$5" +repage "$scratch/a.ppm"
  convert "$1" -crop "$2x$3+$6+$7" +repage "$scratch/b.ppm"
  compare -metric AE "$scratch/a.ppm" "$scratch/b.ppm" null: 2>&1 || true
}
# Pixels that differ between two images of one size.
image_difference() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
colours() { convert "$1" -format '%k' info:; }
image_size() { identify -format '%wx%h' "$1"; }

# An output tiled from its own top-left corner with the tile of edge T:
# the corner tile repeats to its right and below (a few shots, since a shot
# may fall between two frames of the output).
tiled_now() { # tiled_now OUTPUT T: one shot
  shot "$1" tiled
  [ "$(colours "$scratch/tiled.ppm")" -gt 2 ] &&
    [ "$(crop_difference "$scratch/tiled.ppm" "$2" "$2" 0 0 "$2" 0)" = 0 ] &&
    [ "$(crop_difference "$scratch/tiled.ppm" "$2" "$2" 0 0 0 "$2")" = 0 ]
}
tiled_from_corner() { wait_until 1 tiled_now "$1" "$2"; }   # tiled_from_corner OUTPUT T: shots for a second
# The output's picture changes: the scene moves (shots until one differs from
# the first, for a busy machine may be slow to draw the next frame).
moving() { # moving OUTPUT
  shot "$1" before
  wait_until 3 moved_since_before "$1"
}
moved_since_before() { shot "$1" after && [ "$(image_difference "$scratch/before.ppm" "$scratch/after.ppm")" != 0 ]; }
# The output shows nothing of Mirvane: one colour only (sway's background).
plain() { shot "$1" plain; [ "$(colours "$scratch/plain.ppm")" = 1 ]; }

# CPU time (user + system) of a process in clock ticks, from /proc.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The output at desktop X shows the same tile in its top-left corner as the
# output at 0: shots of the whole desktop until one is taken while both
# outputs showed the same frame.
same_corner() { wait_until 3 same_corner_now "$@"; }   # same_corner X T
same_corner_now() {
  grim -t ppm "$scratch/desktop.ppm" && [ "$(crop_difference "$scratch/desktop.ppm" "$2" "$2" 0 0 "$1" 0)" = 0 ]
}
