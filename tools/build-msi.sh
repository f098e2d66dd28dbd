#!/usr/bin/env bash
# Builds Mirvane's Windows installers from the release cross-builds:
#   bash tools/build-msi.sh     builds build-win64/ and build-win32/ (mingw-w64,
#                               Release), then build-msi/mirvane-1.3-x64.msi
#                               and build-msi/mirvane-1.3-x86.msi
# Both carry the web gallery and editor, built by tools/build-web.sh
# --single-file into build-web-installed/site (emscripten), which the saver's
# "Visit Website" link opens from the disk.
# Options:
#   --skip-build   packs the mirvane.scr files the two build folders already hold,
#                  and the web page in build-web-installed/site when it is there
#   --out DIR      writes the installers into DIR instead of build-msi/
#   --version V    gives the installers version V instead of the project's
#                  (the upgrade test makes an older release this way)
# Needs wixl and msitools (bash tools/install-deps.sh --test brings them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=build-msi
version=""
build=1
while [ $# -gt 0 ]; do
    case "$1" in
        --skip-build) build=0 ;;
        --out) out=${2:?--out needs a folder}; shift ;;
        --version) version=${2:?--version needs a number}; shift ;;
        *) echo "usage: build-msi.sh [--skip-build] [--out DIR] [--version V]" >&2; exit 2 ;;
    esac
    shift
done
for tool in wixl msibuild msiinfo; do
    command -v "$tool" > /dev/null || { echo "build-msi: $tool is missing (bash tools/install-deps.sh --test)" >&2; exit 1; }
done
case "$version" in
    ""|[0-9]*.[0-9]*) ;;
    *) echo "build-msi: a version is two or three numbers, like 1.3 or 1.3.1" >&2; exit 2 ;;
esac

cross_build() {   # cross_build DIR TOOLCHAIN EXTRA_CMAKE_ARGS...
    local dir=$1 toolchain=$2
    shift 2
    cmake --no-warn-unused-cli -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" "$@" > /dev/null
    cmake --build "$dir" -j2 --target mirvane mirvane-setup
}
if [ $build -eq 1 ]; then
    cross_build build-win64 mingw-w64-x86_64.cmake
    cross_build build-win32 mingw-w64-i686.cmake -DMV_BUILD_TESTS=OFF
fi
web=build-web-installed/site
if [ $build -eq 1 ] || [ ! -f "$web/index.html" ]; then
    bash tools/build-web.sh --single-file build-web-installed > /dev/null
fi

cache_value() {   # cache_value DIR NAME: a value of DIR's CMake cache
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2> /dev/null
}

# An installer ships what users run: only a Release build's file goes in.
for dir in build-win64 build-win32; do
    for file in mirvane.scr mirvane-setup.dll; do
        [ -f "$dir/bin/$file" ] || { echo "build-msi: $dir/bin/$file is missing" >&2; exit 1; }
    done
    [ "$(cache_value "$dir" CMAKE_BUILD_TYPE)" = Release ] ||
        { echo "build-msi: $dir is not a Release build" >&2; exit 1; }
done

# "1.3" names the files; Windows compares three numbers, so the product is 1.3.0.
release=${version:-$(cache_value build-win64 CMAKE_PROJECT_VERSION)}
product_version=$release
while [ "$(tr -cd . <<< "$product_version" | wc -c)" -lt 2 ]; do product_version+=.0; done

# The version of a Windows program, from the fixed part of its version
# resource (a VS_FIXEDFILEINFO, found by its signature FEEF04BD): what
# Windows Installer compares with the version of a file already on disk.
file_version() {   # file_version FILE: prints 1.3.0.0
    local at numbers
    at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || return 1
    # After the signature and the structure's version: the file version as
    # two 32-bit numbers, each a high and a low 16-bit half, little-endian.
    read -r -a numbers < <(od -An -t u2 -j $((at + 8)) -N 8 "$1")
    [ ${#numbers[@]} -eq 4 ] || return 1
    echo "${numbers[1]}.${numbers[0]}.${numbers[3]}.${numbers[2]}"
}

mkdir -p "$out"
# wixl takes only paths relative to the current folder.
scratch=$(realpath --relative-to=. "$(mktemp -d "$root/build-msi-files.XXXXXX")")
trap 'rm -rf "$scratch"' EXIT
# The licence as Windows text: Notepad before Windows 10 1809 shows a file of
# bare LFs as one line.
sed 's/\r*$/\r/' LICENSE > "$scratch/LICENSE.txt"

make_msi() {   # make_msi ARCH BUILD_DIR
    local arch=$1 dir=$2
    local msi="$out/mirvane-$release-$arch.msi"
    local code
    code=$(cmake -DNAME="$arch $product_version" -P packaging/windows/product-code.cmake)
    # wixl finds files relative to the current folder or the .wxs file's.
    wixl --arch "$arch" -o "$msi" \
        -D Arch="$arch" -D Release="$release" -D Version="$product_version" -D ProductCode="$code" \
        -D ScrFile="$dir/bin/mirvane.scr" -D IconFile=platform/win32/resources/mirvane.ico \
        -D LicenseFile="$scratch/LICENSE.txt" -D SetupDll="$dir/bin/mirvane-setup.dll" -D WebDir="$web" \
        packaging/windows/mirvane.wxs
    # wixl has no Secure attribute for a property. SETSCREENSAVER must reach
    # the elevated part of a per-machine install even when a user without
    # full rights starts it, so it joins the secure properties here.
    local secure
    secure=$(msiinfo export "$msi" Property | sed -n 's/^SecureCustomProperties\t//p' | tr -d '\r')
    msibuild "$msi" -q "UPDATE \`Property\` SET \`Value\` = '${secure:+$secure;}SETSCREENSAVER' WHERE \`Property\` = 'SecureCustomProperties'"
    msiinfo export "$msi" Property | grep -q "^SecureCustomProperties.*SETSCREENSAVER" ||
        { echo "build-msi: SETSCREENSAVER is not among the secure properties of $msi" >&2; exit 1; }
    # wixl leaves the File table's Version empty and hashes the file instead,
    # which makes Windows Installer treat mirvane.scr as unversioned: by its
    # file-replacement rules a versioned copy already in the system folder
    # (one copied there by hand) would then be kept. The file gets its own
    # version, and a versioned file has no hash.
    local scr_version
    scr_version=$(file_version "$dir/bin/mirvane.scr") ||
        { echo "build-msi: $dir/bin/mirvane.scr has no version resource" >&2; exit 1; }
    msibuild "$msi" -q "UPDATE \`File\` SET \`Version\` = '$scr_version', \`Language\` = '1033' WHERE \`File\` = 'MirvaneScr'"
    if msiinfo tables "$msi" | grep -qx MsiFileHash; then
        msibuild "$msi" -q "DELETE FROM \`MsiFileHash\` WHERE \`File_\` = 'MirvaneScr'"
    fi
    echo "build-msi: $msi ($(stat -c %s "$msi") bytes, product $product_version, code {$code})"
}
make_msi x64 build-win64
make_msi x86 build-win32
