#!/usr/bin/env bash
# `mirvane /s` meets the seat as a desktop has it: a keyboard and a pointer
# that exist before it starts (the compositor tells of them once, when the
# seat is bound), and devices that go and come back while it runs.
source "$(dirname "$0")/lib.sh"
choose_preset 7   # Lava, a 144-pixel tile

start_sway

# A saver that a failed check left running goes first: a second one would
# end at once, with status 0, and pass the next check for nothing.
start_saver() {
  if [ -n "${saver:-}" ] && alive "$saver"; then kill "$saver"; wait "$saver" 2>/dev/null || true; fi
  "$MIRVANE" /s 2> "$scratch/saver.err" &
  saver=$!
  cleanup_pids+=("$saver")
  # The saver hides the cursor over its surface: a pointer it never heard
  # of would leave sway's cursor in the corner tile.
  wait_until 10 tiled_now HEADLESS-1 144 || fail "the saver covers the output, tiled"
}

# Devices made now and used later, so that they exist before the saver
# starts. A keyboard is wtype reading its text from a pipe: it makes its
# keyboard at once, types what was written when the pipe ends (then the
# keys given after "-", such as -k Return) and goes. A pointer is the test
# helper reading its steps from a pipe as they come; it goes when the pipe
# ends. A sleeping holder keeps each pipe open (the script holds no end of
# it, so no program it starts does either) until the device is closed.
has_devices() { # has_devices TYPE COUNT
  [ "$(swaymsg -t get_inputs | jq "[.[] | select(.type == \"$1\")] | length")" -ge "$2" ]
}
declare -A device_pid holder_pid
open_device() { # open_device NAME TYPE COUNT COMMAND...: until COUNT devices of TYPE exist
  local name=$1 type=$2 count=$3
  shift 3
  rm -f "$scratch/$name"
  mkfifo "$scratch/$name"
  "$@" < "$scratch/$name" 2> "$scratch/$name.err" &
  device_pid[$name]=$!
  cleanup_pids+=("$!")
  sleep 1000 > "$scratch/$name" &
  holder_pid[$name]=$!
  cleanup_pids+=("$!")
  wait_until 10 has_devices "$type" "$count"
}
open_keyboard() { open_device "$1" keyboard "${2:-1}" wtype - "${@:3}"; }
open_pointer() { open_device "$1" pointer 1 "$POINTER" -; }
# Writes to a device's pipe, which ends in a few seconds at most even when
# the device went (an open pipe with no reader waits for one).
to_device() { timeout 30 bash -c 'printf "%s" "$2" > "$1"' - "$scratch/$1" "$2"; }
pointer_steps() { local name=$1; shift; to_device "$name" "$* "; }
close_device() { # close_device NAME [TEXT]: a keyboard types TEXT as it goes
  to_device "$1" "${2:-}"
  kill "${holder_pid[$1]}"
  wait_until 10 gone "${device_pid[$1]}"
}

# --- made before the saver ---------------------------------------------------------
check "a keyboard is made before the saver" open_keyboard keys
start_saver
check "and runs" stays_alive "$saver" 0.3
close_device keys x
check "a key from that keyboard ends it" ends_with "$saver" 15 0

check "a pointer is made before the saver" open_pointer mouse
start_saver
pointer_steps mouse move 10 0
check "a move of that pointer ends it" ends_with "$saver" 15 0
start_saver
pointer_steps mouse move 1 0 click
check "and a click" ends_with "$saver" 15 0
close_device mouse

# The password on, two keyboards there before the saver: a key on one opens
# the prompt, the password typed on the other ends the saver.
printf '[Password]\nScreenSaveUsePassword=1\nHash=%s\n' \
  '$y$j9T$F5Jx5fExrKuPp53xLKQ..1$Xpy1zFg9Bu0svEYK/z6xDqMl/VJhd7zDZnK.RErY0g.' > "$XDG_CONFIG_HOME/mirvane/password"
chmod 600 "$XDG_CONFIG_HOME/mirvane/password"
prompt_shown() { # the form's grey face below its field, in the middle of the output
  shot HEADLESS-1 prompt
  [ "$(convert "$scratch/prompt.ppm" -format '%[fx:int(255*p{150,292}.r)],%[fx:int(255*p{150,292}.g)],%[fx:int(255*p{150,292}.b)]' info:)" = 212,208,200 ]
}
open_keyboard opener
open_keyboard typist 2 -k Return
start_saver
close_device opener x
check "with the password on, a key opens the prompt" wait_until 10 prompt_shown
close_device typist 'let me in'
check "which takes the password typed on a keyboard made before" ends_with "$saver" 15 0
rm "$XDG_CONFIG_HOME/mirvane/password"

# --- going and coming back ---------------------------------------------------------
# The seat loses its keyboard while the saver runs, and a new one comes.
open_pointer mouse
open_keyboard keys
start_saver
close_device keys
check "the saver outlives its keyboard going" stays_alive "$saver" 0.3
open_keyboard keys
close_device keys x
check "and a keyboard that comes back ends it with a key" ends_with "$saver" 15 0

open_keyboard keys
start_saver
close_device mouse
check "the saver outlives its pointer going" stays_alive "$saver" 0.3
open_pointer mouse
pointer_steps mouse move 10 0
check "and a pointer that comes back ends it with a move" ends_with "$saver" 15 0
close_device mouse
close_device keys
finish
