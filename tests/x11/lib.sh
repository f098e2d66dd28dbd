# Helpers for the display tests of the X11 host. Sourced by each test script;
# every script gets MIRVANE and HOST_WINDOW (the test host window program) as
# its first two arguments.
set -euo pipefail

MIRVANE=$1
HOST_WINDOW=$2
scratch=$(mktemp -d)
cleanup_pids=()
cleanup() {
  # Newest first, so the X server goes last and no client sees it die.
  local i
  for ((i = ${#cleanup_pids[@]} - 1; i >= 0; i--)); do kill "${cleanup_pids[i]}" 2>/dev/null || true; sleep 0.05; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A private settings folder and runtime folder, so that no test sees the
# user's presets, password or running saver.
export XDG_CONFIG_HOME=$scratch/config
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_CONFIG_HOME/mirvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# Starts a private Xvfb with screen $2 (WxHxD) and uses it (its process id in
# xvfb_pid); further arguments go to Xvfb. The server picks a free display number itself (-displayfd), so
# test runs side by side never meet; $1 is kept as a name for the reader only.
start_xvfb() {
  local fifo=$scratch/displayfd number
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$2" -noreset -nolisten tcp "${@:3}" 3> "$fifo" > /dev/null 2>&1 &
  xvfb_pid=$!
  cleanup_pids+=("$xvfb_pid")
  if ! read -r -t 60 number < "$fifo"; then echo "Xvfb for $1 did not start"; exit 1; fi
  rm -f "$fifo"
  export DISPLAY=:$number
  for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && return 0; sleep 0.05; done
  echo "Xvfb $DISPLAY did not answer"; exit 1
}

# A yescrypt hash of "Guard pw 3", as "mirvane /a" writes it: a password file
# holding it guards the screen with a password that only the tests that type
# it can answer.
guard_password='Guard pw 3'
guard_hash='$y$j9T$H45vQNNtCdKSFxHqjt.j51$CSkDsvWJdTZPNB6PiOvRiPk4iYotnzptknQ/dYU0p7C'

# Chooses the preset that the saver shows.
choose_preset() {
  printf '[Mirvane]\npreset=%s\n' "$1" > "$XDG_CONFIG_HOME/mirvane/control.ini"
}



window_named() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
# window_at WxH+X+Y: the shown top-level window at exactly that place and
# size, as xwininfo gives it. The full-screen window is found by where it is,
# whatever its title.
window_at() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk -v g=" $1 " 'index($0, g) {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
  done
  return 1
}
has_window_at() { window_at "$1" > /dev/null; }
# The window that covers the whole X screen: the full-screen saver.
screen_geometry() { xdpyinfo | awk '/dimensions:/ {print $2 "+0+0"; exit}'; }
full_screen_window() { window_at "$(screen_geometry)"; }
has_full_screen_window() { full_screen_window > /dev/null; }
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1; }
has_visible() { [ -n "$(visible_window "$1")" ]; }
no_visible() { [ -z "$(visible_window "$1")" ]; }
# The id of the shown (mapped) window of that title, of client size WxH when
# given: what a test waits for before it clicks, types or measures, since a
# window is found by its title before it is mapped and laid out.
shown_window() { # shown_window TITLE [WxH]
  local id
  id=$(visible_window "$1")
  [ -n "$id" ] || return 1
  if [ -n "${2:-}" ] && [ "$(client_size "$id")" != "$2" ]; then return 1; fi
  echo "$id"
}
# wait_shown SECONDS TITLE [WxH]: waits for shown_window and prints its id.
wait_shown() { wait_until "$1" shown_window "${@:2}" && shown_window "${@:2}"; }
# A window's client size as WxH; empty when the window is gone.
client_size() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {if (w != "") print w "x" h}'; }
size_is() { [ "$(client_size "$1")" = "$2" ]; }
# Without a window manager the keyboard follows the pointer: point at a
# window before typing into it.
point_at() { xdotool mousemove --window "$(visible_window "$1")" 30 30; }

# The colour of one pixel of an image file as "r,g,b" (0..255).
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# The number of distinct colours in an image file.
colours() { convert "$1" -format '%k' info:; }
# Pixels that differ between two same-sized crops of one image.
crop_difference() { # FILE W H X1 Y1 X2 Y2
  convert "$1" -crop "$2x$3+$4+$5" +repage "$scratch/a.ppm"
  convert "$1" -crop "$2x$3+$6+$7" +repage "$scratch/b.ppm"
  compare -metric AE "$scratch/a.ppm" "$scratch/b.ppm" null: 2>&1 || true
}

# shot_until SECONDS NAME TEST...: shots of the whole screen into
# $scratch/NAME.ppm until one passes `TEST... FILE`: the first frames drawn,
# or a frame finished (a tick draws its areas one after the other, so a shot
# may fall between two of them). PPM, which takes no compressing: on a busy
# machine a PNG of a wide screen took seconds a shot.
shot_until() { wait_until "$1" shot_passes "${@:2}"; }
shot_passes() { import -window root "$scratch/$1.ppm" && "${@:2}" "$scratch/$1.ppm"; }

# prompt_field COLOUR: true when the password prompt's field shows COLOUR
# ("r,g,b") right of any stars: white while it takes a password, the face
# colour while the pause after a wrong password holds it.
prompt_field() {
  local id size
  id=$(visible_window "Mirvane password prompt")
  [ -n "$id" ] || return 1
  size=$(client_size "$id")
  [ -n "$size" ] || return 1
  import -window "$id" "$scratch/prompt-field.ppm" 2> /dev/null || return 1
  # 300, 55 of the form's 370 x 120 design pixels: inside the field, near its end.
  [ "$(pixel "$scratch/prompt-field.ppm" $((${size%x*} * 300 / 370)) $((${size#*x} * 55 / 120)))" = "$1" ]
}
prompt_takes_password() { prompt_field 255,255,255; }
prompt_paused() { prompt_field 212,208,200; }

# Starts the test host window of WxH; sets host_pid, host_in, host_out, host_id.
start_host_window() {
  coproc HOST { "$HOST_WINDOW" "$1" "$2"; }
  host_pid=$HOST_PID
  host_in=${HOST[1]}
  host_out=${HOST[0]}
  cleanup_pids+=("$host_pid")
  read -r host_id <&"$host_out"
}
# Closes the test host window and waits for its program to end, so that the
# next one can start.
stop_host_window() {
  host_command quit
  wait "$host_pid" 2>/dev/null || true
}
host_command() {
  echo "$*" >&"$host_in"
  read -r host_answer <&"$host_out"
}
# What another program could take now: "pointer=yes keyboard=no" and the like.
others_can_grab() { host_command grab; [ "$host_answer" = "$1" ]; }

# Where shots are kept for a person to look at: $MV_SHOTS, when set.
keep_shot() {
  if [ -n "${MV_SHOTS:-}" ]; then mkdir -p "$MV_SHOTS"; convert "$1" "$MV_SHOTS/$2"; fi
}
