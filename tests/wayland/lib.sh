# Helpers for the display tests of the Wayland host. Sourced by each test
# script, which gets MIRVANE, the virtual pointer helper and the hand-over
# helper as its first three arguments; then, for the scripts that run under
# more than one compositor, the compositor's name (sway, kwin, mutter,
# weston or cage; sway unless told), the input helper, the window that records keys,
# and KWin's screenshot helper.
#
# Each script runs its own headless compositor. Compositors refuse to run as
# root, so a script started as root (as CI runs) runs itself again as a user
# made for it, from copies that user can read (tests/test_user.sh).
set -euo pipefail

MIRVANE=$1
POINTER=$2
HANDOVER=$3
COMPOSITOR=${4:-sway}
INPUT=${5:-}
PROBE=${6:-}
KWIN_SHOT=${7:-}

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
  wait_until 20 sway_answers || { echo "sway did not start"; cat "$scratch/sway.log"; exit 1; }
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
  export SWAYSOCK
  WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] | head -1)
  export WAYLAND_DISPLAY
}
sway_answers() {
  local socket
  socket=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
  [ -n "$socket" ] && swaymsg -s "$socket" -t get_version > /dev/null 2>&1
}
stop_sway() {
  kill "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
}

# --- one compositor, whichever the script runs under ----------------------------
# start_compositor [WxH] starts $COMPOSITOR headless with one output of WxH
# (640x480 unless told; mutter takes more sizes, one monitor each), sets WAYLAND_DISPLAY, compositor_pid and
# first_output (the output's name as the compositor and Mirvane call it).
# KWin and mutter run on a session bus of their own, which the helpers and
# Mirvane share through DBUS_SESSION_BUS_ADDRESS.
start_compositor() {
  case $COMPOSITOR in
    sway) start_sway "$@"; compositor_pid=$sway_pid; first_output=HEADLESS-1 ;;
    kwin) start_kwin "${1:-640x480}" ;;
    mutter) start_mutter "${@:-640x480}" ;;
    weston) start_weston "${1:-640x480}" ;;
    cage) start_cage ;;
    *) echo "no such compositor: $COMPOSITOR"; exit 2 ;;
  esac
}
# What the compositor offers: outputs made while it runs, shots of an
# output, a seat with a keyboard and a pointer, a pointer whose moves reach
# the programs pixel for pixel, layer-shell surfaces.
compositor_has() { # compositor_has outputs|shots|seat|exact_pointer|layers
  case $COMPOSITOR:$1 in
    sway:*) true ;;
    cage:shots) true ;;
    kwin:shots | kwin:seat | kwin:exact_pointer | kwin:layers | mutter:seat | weston:shots) true ;;
    *) false ;;
  esac
}

# Runs a compositor as the only program of a private session bus:
# $scratch/NAME.log gets its output, compositor_pid its process.
start_on_session_bus() { # start_on_session_bus NAME COMMAND...
  local name=$1
  shift
  rm -f "$scratch/$name.bus" "$scratch/$name.pid"
  dbus-run-session -- bash -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$0.bus"; echo $$ > "$0.pid"; exec "$@"' \
    "$scratch/$name" "$@" > "$scratch/$name.log" 2>&1 &
  cleanup_pids+=("$!")
  wait_until 30 test -s "$scratch/$name.pid" || compositor_failed "$name"
  compositor_pid=$(cat "$scratch/$name.pid")
  cleanup_pids+=("$compositor_pid")
  wait_until 30 test -s "$scratch/$name.bus" || compositor_failed "$name"
  DBUS_SESSION_BUS_ADDRESS=$(cat "$scratch/$name.bus")
  export DBUS_SESSION_BUS_ADDRESS
}
compositor_failed() { echo "$1 did not start"; cat "$scratch/$1.log" 2>/dev/null || true; exit 1; }
# The compositor answers on its socket and has put up the bus object the
# tests use.
compositor_ready() { # compositor_ready SOCKET SERVICE OBJECT
  alive "$compositor_pid" && [ -S "$XDG_RUNTIME_DIR/$1" ] &&
    dbus-send --session --print-reply --dest="$2" "$3" org.freedesktop.DBus.Introspectable.Introspect > /dev/null
}

# KWin: the packaged binary carries a file capability that a machine may
# refuse to honour (and the test user may not execute); a plain copy has none.
# Screenshots and fake input are open to every client of this KWin.
start_kwin() { # start_kwin WxH (KWIN_SCALE: the output's scale, 1 unless set)
  cp /usr/bin/kwin_wayland "$scratch/kwin_wayland"
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    start_on_session_bus kwin "$scratch/kwin_wayland" --virtual --width "${1%x*}" --height "${1#*x}" \
    ${KWIN_SCALE:+--scale "$KWIN_SCALE"} --socket mv-kwin --no-lockscreen
  export WAYLAND_DISPLAY=mv-kwin
  first_output=Virtual-0
  wait_until 60 compositor_ready mv-kwin org.kde.KWin /org/kde/KWin/ScreenShot2 || compositor_failed kwin
}
# mutter: a virtual monitor named Meta-0, without X11.
start_mutter() { # start_mutter WxH...: one monitor of each size, Meta-0 first
  local size monitors=()
  for size in "$@"; do monitors+=(--virtual-monitor "$size"); done
  start_on_session_bus mutter mutter --wayland --no-x11 --headless "${monitors[@]}" --wayland-display mv-mutter
  export WAYLAND_DISPLAY=mv-mutter
  first_output=Meta-0
  wait_until 60 compositor_ready mv-mutter org.gnome.Mutter.RemoteDesktop /org/gnome/Mutter/RemoteDesktop ||
    compositor_failed mutter
}
# Weston: no seat on its headless backend; --debug opens its screenshooter
# to any client, and it never blanks the output for idleness. Its shell
# shows a plain background at once: no panel, and no fades (at start, or of
# a closing window), whose blending would make shots of a still picture
# differ.
# cage: a kiosk that shows one program full-screen (a sleep here, so that the
# tests' programs come as its other clients), on one headless output of its
# own size, without layer-shell or a seat. It ends when its program does:
# the sleep is ended first, which cage survives better than a signal.
start_cage() {
  rm -f "$scratch/cage.display"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    cage -- bash -c 'echo $$ > "$0.pid"; echo "$WAYLAND_DISPLAY" > "$0"; exec sleep 100000' "$scratch/cage.display" \
    > "$scratch/cage.log" 2>&1 &
  compositor_pid=$!
  cleanup_pids+=("$compositor_pid")
  wait_until 30 test -s "$scratch/cage.display" || compositor_failed cage
  cleanup_pids+=("$(cat "$scratch/cage.display.pid")")
  WAYLAND_DISPLAY=$(cat "$scratch/cage.display")
  export WAYLAND_DISPLAY
  first_output=HEADLESS-1
}
start_weston() { # start_weston WxH
  printf '[shell]\npanel-position=none\nbackground-color=0xff303030\nstartup-animation=none\nclose-animation=none\n' \
    > "$scratch/weston.ini"
  weston --config="$scratch/weston.ini" --backend=headless-backend.so --use-pixman --width="${1%x*}" \
    --height="${1#*x}" --socket=mv-weston --idle-time=0 --debug > "$scratch/weston.log" 2>&1 &
  compositor_pid=$!
  cleanup_pids+=("$compositor_pid")
  export WAYLAND_DISPLAY=mv-weston
  first_output=headless
  wait_until 60 weston_ready || compositor_failed weston
}
weston_ready() { alive "$compositor_pid" && [ -S "$XDG_RUNTIME_DIR/mv-weston" ] && grep -q 'Loading module.*desktop-shell' "$scratch/weston.log"; }

# --- the desktop's keyboard and pointer ----------------------------------------
# start_input makes a keyboard and a pointer that stay until the script ends,
# as a desktop's do: made before the programs under test start. Under KWin
# and mutter both come from the input helper (KWin's fake input, mutter's
# remote desktop session); under sway the pointer does, and the keyboard made
# first is wtype waiting on a pipe that is never written (sway's keys come
# from wtype, a keyboard of its own for each call, as from a keyboard plugged
# in later).
start_input() {
  compositor_has seat || { echo "$COMPOSITOR has no seat here"; return 1; }
  rm -f "$scratch/input" "$scratch/keyboard"
  mkfifo "$scratch/input"
  : > "$scratch/input.ack"
  "$INPUT" "$COMPOSITOR" "$scratch/input.ack" < "$scratch/input" 2> "$scratch/input.err" &
  input_pids=("$!")
  # The pipe stays open until stop_input: a sleeping holder keeps it (the
  # script holds no end of it, so no program it starts does either).
  sleep 100000 > "$scratch/input" &
  input_holders=("$!")
  input_sent=0
  if [ "$COMPOSITOR" = sway ]; then
    mkfifo "$scratch/keyboard"
    wtype - < "$scratch/keyboard" &
    input_pids+=("$!")
    sleep 100000 > "$scratch/keyboard" &
    input_holders+=("$!")
  fi
  cleanup_pids+=("${input_pids[@]}" "${input_holders[@]}")
  wait_until 10 grep -qx ready "$scratch/input.ack" || { echo "no input devices: $(cat "$scratch/input.err")"; return 1; }
  if [ "$COMPOSITOR" = sway ]; then wait_until 10 sway_has_keyboard || { echo "wtype made no keyboard"; return 1; }; fi
}
# The keyboard and the pointer go, as when they are unplugged: the pipes end,
# and the helpers with them.
stop_input() {
  local pid
  kill "${input_holders[@]}" 2>/dev/null || true
  for pid in "${input_pids[@]}"; do wait_until 10 gone "$pid" || { echo "the input helper did not end"; return 1; }; done
}
sway_has_keyboard() { [ "$(swaymsg -t get_inputs | jq '[.[] | select(.type == "keyboard")] | length')" -ge 1 ]; }
# One step to the input helper, waited for until it is sent.
input_step() {
  input_sent=$((input_sent + 1))
  timeout 30 bash -c 'echo "$2" > "$1"' - "$scratch/input" "$*"
  wait_until 10 input_acknowledged || { echo "the input helper did not send '$*': $(cat "$scratch/input.err")"; return 1; }
}
input_acknowledged() { [ "$(wc -l < "$scratch/input.ack")" -gt "$input_sent" ]; }
# keys [TEXT | -k KEY | -M MODIFIER | -m MODIFIER]...: wtype's words, typed.
keys() {
  if [ "$COMPOSITOR" = sway ]; then
    # The pause (stretched for the sanitizer run) lets the saver take the
    # new keyboard's keymap before the keys arrive.
    wtype -s "$(within_ms 400)" "$@"
    return
  fi
  while [ $# -gt 0 ]; do
    case $1 in
      -k) input_step key "$2"; shift 2 ;;
      -M) input_step down "$(modifier_key "$2")"; shift 2 ;;
      -m) input_step up "$(modifier_key "$2")"; shift 2 ;;
      *) input_step type "$1"; shift ;;
    esac
  done
}
modifier_key() { case $1 in alt) echo Alt_L ;; ctrl) echo Control_L ;; shift) echo Shift_L ;; logo) echo Super_L ;; esac; }
# pointer [move DX DY | click | wait MS]...: steps of the desktop's pointer.
pointer() {
  while [ $# -gt 0 ]; do
    case $1 in
      move) input_step move "$2" "$3"; shift 3 ;;
      click) input_step click; shift ;;
      wait) input_step wait "$2"; shift 2 ;;
      *) echo "no pointer step $1"; return 1 ;;
    esac
  done
}

# --- another program's window ---------------------------------------------------
# start_probe opens a window that stands for the user's other programs, before
# the saver: it takes the keyboard focus, and its log ($scratch/probe.log)
# shows every key it got (see platform/wayland/test_probe.cpp).
start_probe() {
  "$PROBE" > "$scratch/probe.log" 2> "$scratch/probe.err" &
  probe_pid=$!
  cleanup_pids+=("$probe_pid")
  wait_until 10 probe_focused || { echo "the window took no keyboard focus: $(cat "$scratch/probe.err")"; return 1; }
}
probe_focused() { [ "$(grep -E '^(enter|leave)$' "$scratch/probe.log" | tail -1)" = enter ]; }
# Gives the window the focus again where the compositor may have moved it:
# sway leaves it on another output's empty workspace when an output's
# surface that had it goes.
focus_probe() {
  if [ "$COMPOSITOR" = sway ]; then swaymsg '[app_id="mirvane-test-probe"] focus' > /dev/null; fi
  wait_until 10 probe_focused
}
probe_keys() { grep -c '^key ' "$scratch/probe.log" || true; }
# The compositor has stopped drawing the window (it is covered).
probe_hidden() { [ "$(grep -E '^(hidden|shown)$' "$scratch/probe.log" | tail -1)" = hidden ]; }
# A shot of the output shows the window: some of its pixels in its colour.
probe_seen() { # probe_seen OUTPUT
  shot "$1" seen
  [ "$(convert "$scratch/seen.ppm" -fill black +opaque '#203040' -format '%[fx:mean > 0]' info:)" = 1 ]
}
# A key typed while the window has the focus reaches it: the window listens,
# so the keys it did not get went elsewhere.
probe_takes_key() {
  local before
  before=$(probe_keys)
  if ! focus_probe || ! keys -k F12 || ! wait_until 10 probe_has_keys "$((before + 1))"; then
    echo "the window got: $(tr '\n' ' ' < "$scratch/probe.log")"
    return 1
  fi
}
probe_has_keys() { [ "$(probe_keys)" -ge "$1" ]; }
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
shot() { # shot OUTPUT NAME: $scratch/NAME.ppm
  case $COMPOSITOR in
    sway | cage) grim -t ppm -o "$1" "$scratch/$2.ppm" ;;
    kwin) "$KWIN_SHOT" "$1" "$scratch/$2.ppm" ;;
    weston) weston_shot "$2" ;;
    *) echo "no shots of $COMPOSITOR's outputs" >&2; return 1 ;;
  esac
}
# Weston's screenshooter shoots the whole desktop (its one output here) into
# a PNG named by the time, in the folder it runs in.
weston_shot() {
  local folder=$scratch/weston-shot
  rm -rf "$folder"; mkdir "$folder"
  (cd "$folder" && weston-screenshooter > /dev/null 2>&1) && convert "$folder"/*.png "$scratch/$1.ppm"
}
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
tiled_from_corner() { wait_until 10 tiled_now "$1" "$2"; }   # tiled_from_corner OUTPUT T
# The output's picture changes: the scene moves (shots until one differs from
# the first, for a busy machine may be slow to draw the next frame).
moving() { # moving OUTPUT
  shot "$1" before && wait_until 10 moved_since_before "$1"
}
moved_since_before() { shot "$1" after && positive "$(image_difference "$scratch/before.ppm" "$scratch/after.ppm")"; }
# A count of pixels that is a number above 0 (compare prints an error instead
# when it could not read an image).
positive() { awk -v n="$1" 'BEGIN { exit !(n ~ /^[0-9.e+]+$/ && n + 0 > 0) }'; }
# The output shows nothing of Mirvane: one colour only (sway's background).
plain() { shot "$1" plain; [ "$(colours "$scratch/plain.ppm")" = 1 ]; }

# CPU time (user + system) of a process in clock ticks, from /proc.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The output at desktop X shows the same tile in its top-left corner as the
# output at 0: shots of the whole desktop until one is taken while both
# outputs showed the same frame.
same_corner() { wait_until 10 same_corner_now "$@"; }   # same_corner X T
same_corner_now() {
  grim -t ppm "$scratch/desktop.ppm" && [ "$(crop_difference "$scratch/desktop.ppm" "$2" "$2" 0 0 "$1" 0)" = 0 ]
}
