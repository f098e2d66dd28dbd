#!/usr/bin/env bash
# Checks mirvane-render from outside: listing, every built-in preset to PNG,
# reproducible state files and the error contract (one line, status 2,
# nothing written).
set -u
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

empty="$work/empty-config"
mkdir -p "$empty"

# --- listing ---------------------------------------------------------------
"$tool" --config-dir "$empty" --list-presets > "$work/list.txt" || fail "--list-presets exited $?"
[ "$(wc -l < "$work/list.txt")" -eq 18 ] || fail "expected 18 presets, got $(wc -l < "$work/list.txt")"
grep -qP '^7\tLava\tLava\|18016040144' "$work/list.txt" || fail "Lava line has the wrong form"

user="$work/user-config"
mkdir -p "$user"
printf '[Mirvane]\npreset=18\npreset_num=1\npreset_0=Mine|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255\n' > "$user/control.ini"
"$tool" --config-dir "$user" --list-presets | grep -qP '^18\tMine\tMine\|' || fail "user preset not listed"

# --- every built-in preset renders -------------------------------------------
for i in $(seq 0 17); do
  "$tool" --config-dir "$empty" --preset "$i" --seed 1 --out "$work/preset$i.png" || fail "preset $i exited $?"
  [ "$(head -c 8 "$work/preset$i.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "preset $i is not a PNG"
done
"$tool" --config-dir "$empty" --preset "Blue Ghost" --size 50 --seed 1 --out "$work/ghost.ppm" || fail "ppm by name"
[ "$(head -c 12 "$work/ghost.ppm")" = $'P6\n50 50\n255' ] || fail "PPM header wrong"
[ "$(stat -c %s "$work/ghost.ppm")" -eq $((13 + 50 * 50 * 3)) ] || fail "PPM size wrong"
"$tool" --config-dir "$user" --seed 1 --out "$work/stored.ppm" || fail "stored choice"
"$tool" --config-dir "$empty" --preset-text "Mine|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255" --seed 1 --out "$work/text.ppm" || fail "--preset-text"
cmp -s "$work/stored.ppm" "$work/text.ppm" || fail "the stored choice and the same text differ"

# --- a preset at random ---------------------------------------------------------
# "--preset -1" is the saver's "a random preset": the same as a stored choice
# of -1, drawn from the seed.
random_config="$work/random-config"
mkdir -p "$random_config"
printf '[Mirvane]\npreset=-1\n' > "$random_config/control.ini"
for seed in 3 8 21; do
  "$tool" --config-dir "$empty" --preset -1 --seed $seed --out "$work/random$seed.ppm" || fail "--preset -1 --seed $seed exited $?"
  "$tool" --config-dir "$random_config" --seed $seed --out "$work/stored-random$seed.ppm" || fail "stored -1, seed $seed"
  cmp -s "$work/random$seed.ppm" "$work/stored-random$seed.ppm" || fail "--preset -1 --seed $seed differs from a stored random choice"
done
! cmp -s "$work/random3.ppm" "$work/random8.ppm" || ! cmp -s "$work/random8.ppm" "$work/random21.ppm" || fail "three seeds drew one picture"

# --- reproducible scenes ------------------------------------------------------
"$tool" --config-dir "$empty" --preset Sugar --seed 9 --frames 3 --out "$work/a%d.ppm" --dump-state "$work/a.jsonl" || fail "run a"
[ "$(wc -l < "$work/a.jsonl")" -eq 3 ] || fail "dump has not 3 lines"
head -1 "$work/a.jsonl" | grep -q '^{"frame":0,"blobs":\[\[' || fail "dump line form"
head -1 "$work/a.jsonl" | sed 's/"frame":0,//' > "$work/state0.json"
"$tool" --config-dir "$empty" --preset Sugar --seed 9 --frames 3 --state "$work/state0.json" --out "$work/b%d.ppm" --dump-state "$work/b.jsonl" || fail "run b"
for k in 0 1 2; do cmp -s "$work/a$k.ppm" "$work/b$k.ppm" || fail "frame $k differs after --state"; done
cmp -s "$work/a.jsonl" "$work/b.jsonl" || fail "dumps differ after --state"
sed -n 2p "$work/a.jsonl" | sed 's/"frame":1,//' > "$work/state1.json"
"$tool" --config-dir "$empty" --preset Sugar --seed 4 --state "$work/state1.json" --dump-state "$work/c.jsonl" || fail "run c"
[ "$(sed 's/"frame":0,//' "$work/c.jsonl")" = "$(cat "$work/state1.json")" ] || fail "frame 0 of a --state run is not the state"

# --- animated GIF -------------------------------------------------------------
# Each style, an odd tile and a one-frame animation; ImageMagick, a decoder of
# its own, must read back the very frames the PPM files hold.
gif_case() {
  local name="$1" frames="$2"; shift 2
  rm -f "$work"/gif-*.ppm "$work"/ppm-*.ppm
  "$tool" --config-dir "$empty" --seed 5 --frames "$frames" --out "$work/ppm-%d.ppm" "$@" || fail "$name: ppm run"
  "$tool" --config-dir "$empty" --seed 5 --frames "$frames" --out "$work/$name.gif" "$@" || fail "$name: gif run"
  [ "$(head -c 6 "$work/$name.gif")" = "GIF89a" ] || fail "$name: not a GIF89a file"
  convert "$work/$name.gif" +adjoin "$work/gif-%d.ppm" || fail "$name: ImageMagick cannot read it"
  [ "$(ls "$work"/gif-*.ppm 2>/dev/null | wc -l)" -eq "$frames" ] || fail "$name: expected $frames frames"
  for k in $(seq 0 $((frames - 1))); do
    cmp -s "$work/ppm-$k.ppm" "$work/gif-$k.ppm" || fail "$name: frame $k differs from the PPM frame"
  done
  [ "$(identify -format '%T ' "$work/$name.gif")" = "$(printf '4 %.0s' $(seq "$frames"))" ] || fail "$name: frames are not 40 ms each"
}
gif_case flat 6 --preset Cow
gif_case soft 6 --preset Lava --size 75
gif_case goo 6 --preset Sugar
gif_case single 1 --preset "Blue Ghost" --size 40
identify -verbose "$work/flat.gif" | grep -q 'Iterations: 0' || fail "the GIF does not loop forever"
"$tool" --config-dir "$empty" --frames 2 --out "$work/anim%d.gif" 2> /dev/null && fail "a %d in a GIF name accepted"
"$tool" --config-dir "$empty" --frames 2 --out "$work/no-such-folder/a.gif" 2> /dev/null; [ $? -eq 2 ] || fail "unwritable GIF: status not 2"

# --- a GIF run that is stopped -------------------------------------------------
# The GIF is written beside its target and renamed when complete: a run that
# is stopped leaves the target as it was (here absent, or an older GIF) and,
# unless it was killed outright, no temporary file either.
interrupted_gif() { # SIGNAL NAME
  local signal="$1" name="$2"
  "$tool" --config-dir "$empty" --preset Lava --size 320 --seed 2 --frames 1000000 --out "$work/$name" 2> /dev/null &
  local pid=$! waited=0
  # Until the run has written a few frames under the temporary name.
  while [ "$(cat "$work/$name".?????? 2>/dev/null | wc -c)" -lt 100000 ] && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
  kill "-$signal" $pid
  for _ in $(seq 50); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
  kill -0 $pid 2> /dev/null && { fail "$signal: the GIF run did not stop"; kill -KILL $pid; }
  wait $pid 2> /dev/null
  [ $waited -lt 100 ] || fail "$signal: the GIF run wrote nothing under a temporary name"
}
interrupted_gif TERM stopped.gif
[ ! -e "$work/stopped.gif" ] || fail "TERM: a stopped GIF run left stopped.gif"
ls "$work"/stopped.gif.* > /dev/null 2>&1 && fail "TERM: the temporary file stayed"
interrupted_gif HUP stopped.gif
ls "$work"/stopped.gif* > /dev/null 2>&1 && fail "HUP: a stopped GIF run left a file"
cp "$work/flat.gif" "$work/older.gif"
interrupted_gif KILL older.gif
cmp -s "$work/flat.gif" "$work/older.gif" || fail "KILL: the older GIF under the target's name changed"
rm -f "$work"/older.gif.*
"$tool" --config-dir "$empty" --seed 5 --frames 6 --out "$work/again.gif" --preset Cow || fail "GIF after the stops"
cmp -s "$work/flat.gif" "$work/again.gif" || fail "a complete GIF differs from the same run before"
touch "$work/new-file"
[ "$(stat -c %a "$work/again.gif")" = "$(stat -c %a "$work/new-file")" ] || fail "the finished GIF has not the permissions of a new file"
ls "$work"/again.gif.* > /dev/null 2>&1 && fail "a complete GIF run left its temporary file"

# --- errors -------------------------------------------------------------------
python_free_rows() { for i in $(seq 1 "$1"); do printf '[1,2,3,0,1]'; [ "$i" -lt "$1" ] && printf ','; done; }
printf '{"blobs":[%s]}' "$(python_free_rows 127)" > "$work/short.json"
printf '{"blobs":[%s,[1,2,16,0,1]]}' "$(python_free_rows 127)" > "$work/bias.json"
printf '{"blobs":[%s,[1,2,3,0,1.5]]}' "$(python_free_rows 127)" > "$work/real.json"
printf '{"blobs": [' > "$work/broken.json"
expect_error() {
  local what="$1"; shift
  rm -f "$work"/err*.png
  "$tool" --config-dir "$empty" --out "$work/err%d.png" "$@" 2> "$work/stderr.txt" > /dev/null
  local rc=$?
  [ $rc -eq 2 ] || fail "$what: status $rc, expected 2"
  [ "$(wc -l < "$work/stderr.txt")" -eq 1 ] || fail "$what: expected one line on stderr"
  ! ls "$work"/err*.png > /dev/null 2>&1 || fail "$what: wrote an image"
}
expect_error "unknown preset" --preset "No Such"
expect_error "index past the end" --preset 18
expect_error "text that does not decode" --preset-text "Bad|0x"
expect_error "text without a bar" --preset-text "nobar"
expect_error "size too small" --size 1
expect_error "size too large" --size 321
expect_error "127 blobs" --state "$work/short.json"
expect_error "bias 16" --state "$work/bias.json"
expect_error "real number" --state "$work/real.json"
expect_error "broken json" --state "$work/broken.json"
expect_error "missing state" --state "$work/none.json"
expect_error "unknown flag" --bogus
expect_error "two presets" --preset Cow --preset-text "Cow|0"
expect_error "frames zero" --frames 0
"$tool" --config-dir "$empty" --frames 2 --out "$work/plain.png" 2> /dev/null && fail "two frames into one name accepted"

# A state file that is not a plain file is refused by name, without waiting
# on a FIFO; a number that is not whole is said to be so, not out of range.
mkdir "$work/state-folder"
mkfifo "$work/state.fifo"
printf '{"blobs":[%s,[1,2,3,0,1]]}' "$(python_free_rows 127 | sed 's/^\[1,/[1.5,/')" > "$work/x-real.json"
printf '{"blobs":[%s,[1,2,3,0,1]]}' "$(python_free_rows 127 | sed 's/^\[1,/[500,/')" > "$work/x-far.json"
while IFS='|' read -r file message; do
  timeout 10 "$tool" --config-dir "$empty" --state "$work/$file" 2> "$work/stderr.txt" > /dev/null
  rc=$?
  [ $rc -eq 2 ] || fail "--state $file: status $rc, expected 2"
  grep -qxF "mirvane-render: the state file '$work/$file' $message" "$work/stderr.txt" || fail "--state $file: $(cat "$work/stderr.txt")"
done <<'STATES'
state-folder|is not a regular file
state.fifo|is not a regular file
x-real.json|has a bad blob 0: X must be a whole number, not 1.5
real.json|has a bad blob 127: DY must be a whole number, not 1.5
x-far.json|has a bad blob 0: X and Y lie in -4..403
STATES

# The message says what is wrong with a seed: a number too large for 64 bits
# is out of range, not "no number".
while IFS='|' read -r seed message; do
  "$tool" --config-dir "$empty" --seed "$seed" 2> "$work/stderr.txt" > /dev/null
  [ $? -eq 2 ] || fail "--seed '$seed': status not 2"
  grep -qxF "mirvane-render: $message" "$work/stderr.txt" || fail "--seed '$seed': $(cat "$work/stderr.txt")"
done <<'SEEDS'
18446744073709551616|--seed 18446744073709551616 is out of range (0 to 18446744073709551615)
99999999999999999999|--seed 99999999999999999999 is out of range (0 to 18446744073709551615)
123456789012345678901234|--seed 123456789012345678901234 is out of range (0 to 18446744073709551615)
-1|--seed takes a whole number from 0 to 18446744073709551615, not '-1'
12ab|--seed takes a whole number from 0 to 18446744073709551615, not '12ab'
|--seed takes a whole number from 0 to 18446744073709551615, not ''
SEEDS
for seed in 18446744073709551615 00000000000000000000042; do
  "$tool" --config-dir "$empty" --seed "$seed" --out "$work/seed.ppm" || fail "--seed $seed refused"
done
expect_error "preset -2" --preset -2

# --help and --version answer and write nothing.
"$tool" --version > "$work/version.txt" || fail "--version exited $?"
grep -qxE 'mirvane-render [0-9]+\.[0-9]+(\.[0-9]+)?' "$work/version.txt" || fail "--version printed '$(cat "$work/version.txt")'"
"$tool" --help | grep -q -- '--preset NAME|INDEX|-1' || fail "--help does not name --preset -1"
"$tool" --config-dir "$empty" --out "$work/x%s.png" 2> /dev/null && fail "a %s pattern accepted"

if [ $failures -ne 0 ]; then echo "$failures render-tool checks failed"; exit 1; fi
echo "render tool: all checks passed"
