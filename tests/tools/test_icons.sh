#!/usr/bin/env bash
# The icons: the committed Windows icon and favicon are what the scripts
# make today (byte for byte), every size Windows asks for is there, the small
# sizes are blobs on a transparent ground and the large ones whole frames,
# and mirvane-icon keeps the tools' error contract.
#   usage: test_icons.sh path/to/mirvane-render SOURCE_ROOT
set -u
render="$1"
source_root="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- the committed files are the scripts' output ---------------------------------
bash "$source_root/platform/win32/resources/make-icon.sh" "$render" "$work/made" > /dev/null || fail "make-icon.sh exited $?"
for pair in "mirvane.ico platform/win32/resources/mirvane.ico" "favicon.png web/favicon.png"; do
  set -- $pair
  cmp -s "$work/made/$1" "$source_root/$2" ||
    fail "$2 is not what make-icon.sh makes now: run platform/win32/resources/make-icon.sh $render and commit it"
done

# --- sizes and pictures --------------------------------------------------------------
ico="$source_root/platform/win32/resources/mirvane.ico"
sizes=$(identify -format '%w ' "$ico")
[ "$sizes" = "16 20 24 32 40 48 64 96 256 " ] || fail "the Windows icon holds the sizes '$sizes'"
[ "$(identify -format '%w %h %A' "$source_root/web/favicon.png")" = "32 32 True" ] || fail "the favicon is not a 32-pixel picture with alpha"

# alpha SIZE X Y: the icon's opacity (0 to 255) at one pixel, drawn afresh.
draw() { bash "$source_root/tools/render-icon.sh" "$render" "$1" "$work/icon$1.png" || fail "render-icon.sh $1 exited $?"; }
alpha() { convert "$work/icon$1.png" -alpha extract -format "%[fx:round(255*p{$2,$3})]" info:; }
# opaque_share SIZE: the percentage of pixels more than half opaque.
opaque_share() { convert "$work/icon$1.png" -alpha extract -threshold 50% -format '%[fx:round(100*mean)]' info:; }
colours() { convert "$work/icon$1.png" -alpha off -unique-colors -format '%w' info:; }
for size in 16 20 24 32 40 48 64 96; do
  draw $size
  last=$((size - 1))
  # Corners and the edges' middles are ground; the blobs fill a good part
  # of the square, with the shading's many colours.
  for corner in "0 0" "$last 0" "0 $last" "$last $last"; do
    [ "$(alpha $size $corner)" = 0 ] || fail "$size px: pixel ($corner) is not transparent"
  done
  share=$(opaque_share $size)
  [ "$share" -ge 35 ] && [ "$share" -le 75 ] || fail "$size px: $share % opaque, expected a few blobs"
  [ "$(alpha $size $((size * 40 / 100)) $((size * 42 / 100)))" = 255 ] || fail "$size px: the big blob's centre is not opaque"
  [ "$(colours $size)" -gt 12 ] || fail "$size px: only $(colours $size) colours"
done
for size in 128 256; do
  draw $size
  [ "$(identify -format '%wx%h %[opaque]' "$work/icon$size.png")" = "${size}x$size true" ] || fail "$size px is not an opaque frame"
done

# --- mirvane-icon's errors: one line, status 2 ---------------------------------------
icon_tool="$(dirname "$render")/mirvane-icon"
for args in "" "a.png b.png" "$work/no-such-folder/icon.png"; do
  # shellcheck disable=SC2086
  "$icon_tool" $args > /dev/null 2> "$work/stderr.txt"
  status=$?
  [ $status -eq 2 ] || fail "mirvane-icon '$args': status $status, expected 2"
  [ "$(wc -l < "$work/stderr.txt")" -eq 1 ] || fail "mirvane-icon '$args': expected one line on stderr"
done

if [ $failures -ne 0 ]; then echo "$failures icon checks failed"; exit 1; fi
echo "icons: all checks passed"
