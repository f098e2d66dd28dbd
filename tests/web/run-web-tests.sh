#!/usr/bin/env bash
# Builds the web page and checks it in headless Chromium, served from
# 127.0.0.1, against the release build's mirvane-render: the page as
# published, and the same page built with a folder of downloads. Also checks
# that the README's table of the page's sizes matches this build, and that the
# copy the package and the installers carry (one file holds the engine)
# starts when a browser opens it from the disk.
#
#   bash tests/web/run-web-tests.sh [BUILD_FOLDER]     (default: build)
#
# Screenshots of the gallery, the editor and the downloads are left in
# build-web/shots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
render="$build/bin/mirvane-render"
[ -x "$render" ] || { echo "run-web-tests: build mirvane-render first ($render is missing)"; exit 1; }
out="$root/build-web"

# Stand-ins for the files the builds make: a package, a screen saver for
# each Windows machine (just the headers that say which), an installer; and
# two files that must not be offered (a name with a space, a text file).
fixtures="$out/download-fixtures"
rm -rf "$fixtures"
mkdir -p "$fixtures"
pe_stub() {   # pe_stub MACHINE_BYTES: "MZ", the PE header's offset at 0x3c, "PE\0\0", the machine
  printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000'; printf 'PE\000\000'; printf "$1"; head -c 2000 /dev/zero | tr '\0' 'w'
}
pe_stub '\144\206' > "$fixtures/mirvane-x64.scr"   # 0x8664, x86-64
pe_stub '\114\001' > "$fixtures/mirvane-x86.scr"   # 0x014c, i386
printf '!<arch>\ndebian-binary   stand-in\n' > "$fixtures/mirvane_1.3_amd64.deb"
head -c 5000 /dev/zero | tr '\0' 'm' > "$fixtures/mirvane-1.3-x64.msi"
printf 'not offered\n' > "$fixtures/bad name.deb"
printf 'not offered\n' > "$fixtures/notes.txt"

bash "$root/tools/build-web.sh" --with-downloads "$fixtures" "$out"
rm -rf "$out/site-with-downloads"
cp -r "$out/site" "$out/site-with-downloads"
# The published page last, in the same folder: nothing of the downloads may stay.
bash "$root/tools/build-web.sh" "$out"
installed="$root/build-web-installed"
# The same compiled objects: only the link differs.
mkdir -p "$installed"
rm -rf "$installed/objects"
cp -pr "$out/objects" "$installed/objects"
bash "$root/tools/build-web.sh" --single-file "$installed"

status=0
bash "$root/tools/web-sizes.sh" --check "$root/README.md" "$out/site" || status=1
node "$root/tests/web/browser_test.mjs" "$out/site" "$render" "$out/shots" "$out/site-with-downloads" "$fixtures" "$installed/site" || status=1
exit $status
