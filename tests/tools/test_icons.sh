#!/usr/bin/env bash
# The icons: the committed Windows icon and favicon are what the scripts
# make today (byte for byte), every size Windows asks for is there, each a
# 32-bit RGBA image that its directory entry describes truly, every size
# shows the same picture (blobs on a transparent ground), and mirvane-icon
# keeps the tools' error contract.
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

# number FILE OFFSET BYTES: an unsigned little-endian number of the file.
number() { od -An -t u"$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
# Every image of the .ico: its directory entry says 32 bits per pixel, and the
# image is 32-bit (a PNG of 8-bit RGBA, or a bitmap of 32 bits), so Explorer's
# large views get the same alpha-blended picture as the small ones.
images=$(number "$ico" 4 2)
for ((i = 0; i < images; i++)); do
  entry=$((6 + 16 * i))
  width=$(number "$ico" $entry 1)
  [ "$width" = 0 ] && width=256
  bits=$(number "$ico" $((entry + 6)) 2)
  offset=$(number "$ico" $((entry + 12)) 4)
  [ "$bits" = 32 ] || fail "the $width px entry says $bits bits per pixel"
  if [ "$(od -An -c -j $((offset + 1)) -N 3 "$ico" | tr -d ' ')" = PNG ]; then
    depth=$(number "$ico" $((offset + 24)) 1)
    type=$(number "$ico" $((offset + 25)) 1)
    [ "$depth $type" = "8 6" ] || fail "the $width px image is a PNG of depth $depth and colour type $type, not 8-bit RGBA"
  else
    actual=$(number "$ico" $((offset + 14)) 2)
    [ "$actual" = 32 ] || fail "the $width px image is a bitmap of $actual bits"
  fi
done

# alpha SIZE X Y: the icon's opacity (0 to 255) at one pixel, drawn afresh.
draw() { bash "$source_root/tools/render-icon.sh" "$render" "$1" "$work/icon$1.png" || fail "render-icon.sh $1 exited $?"; }
alpha() { convert "$work/icon$1.png" -alpha extract -format "%[fx:round(255*p{$2,$3})]" info:; }
# opaque_share SIZE: the percentage of pixels more than half opaque.
opaque_share() { convert "$work/icon$1.png" -alpha extract -threshold 50% -format '%[fx:round(100*mean)]' info:; }
colours() { convert "$work/icon$1.png" -alpha off -unique-colors -format '%w' info:; }
# Every size of the Windows icon and of the Linux theme (128) is the same
# picture, as a 32-bit RGBA PNG.
for size in 16 20 24 32 40 48 64 96 128 256; do
  draw $size
  last=$((size - 1))
  [ "$(identify -format '%wx%h %[channels]' "$work/icon$size.png")" = "${size}x$size srgba" ] ||
    fail "$size px: $(identify -format '%wx%h %[channels]' "$work/icon$size.png"), expected RGBA"
  [ "$(number "$work/icon$size.png" 24 1) $(number "$work/icon$size.png" 25 1)" = "8 6" ] || fail "$size px: not an 8-bit RGBA PNG"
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
# The largest, scaled to a small size, is that size's picture.
convert "$work/icon256.png" -resize 48x48 "$work/from256.png"
difference=$(compare -metric RMSE "$work/from256.png" "$work/icon48.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.05) }' ||
  fail "the 256 px icon scaled to 48 px differs from the 48 px one (RMSE $difference)"
# And the committed .ico holds those pictures: its largest image is the
# 256 px one drawn here.
convert "$ico[8]" "PNG32:$work/ico256.png"
difference=$(compare -metric RMSE "$work/ico256.png" "$work/icon256.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.01) }' || fail "the .ico's 256 px image is not the drawn one (RMSE $difference)"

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
