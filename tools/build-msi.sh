#!/usr/bin/env bash
# Builds Mirvane's Windows installers from the release cross-builds:
#   bash tools/build-msi.sh     builds build-win64/ and build-win32/ (mingw-w64,
#                               Release), then build-msi/mirvane-1.3-x64.msi
#                               and build-msi/mirvane-1.3-x86.msi
# Options:
#   --skip-build   packs the mirvane.scr files the two build folders already hold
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
    cmake --build "$dir" -j2 --target mirvane
}
if [ $build -eq 1 ]; then
    cross_build build-win64 mingw-w64-x86_64.cmake
    cross_build build-win32 mingw-w64-i686.cmake -DMV_BUILD_TESTS=OFF
fi

cache_value() {   # cache_value DIR NAME: a value of DIR's CMake cache
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2> /dev/null
}

# An installer ships what users run: only a Release build's file goes in.
for dir in build-win64 build-win32; do
    [ -f "$dir/bin/mirvane.scr" ] || { echo "build-msi: $dir/bin/mirvane.scr is missing" >&2; exit 1; }
    [ "$(cache_value "$dir" CMAKE_BUILD_TYPE)" = Release ] ||
        { echo "build-msi: $dir is not a Release build" >&2; exit 1; }
done

# "1.3" names the files; Windows compares three numbers, so the product is 1.3.0.
release=${version:-$(cache_value build-win64 CMAKE_PROJECT_VERSION)}
product_version=$release
while [ "$(tr -cd . <<< "$product_version" | wc -c)" -lt 2 ]; do product_version+=.0; done

mkdir -p "$out"
make_msi() {   # make_msi ARCH BUILD_DIR
    local arch=$1 dir=$2
    local msi="$out/mirvane-$release-$arch.msi"
    local code
    code=$(cmake -DNAME="$arch $product_version" -P packaging/windows/product-code.cmake)
    # wixl finds files relative to the current folder or the .wxs file's.
    wixl --arch "$arch" -o "$msi" \
        -D Arch="$arch" -D Release="$release" -D Version="$product_version" -D ProductCode="$code" \
        -D ScrFile="$dir/bin/mirvane.scr" -D IconFile=platform/win32/resources/mirvane.ico \
        -D LicenseFile=LICENSE \
        packaging/windows/mirvane.wxs
    # wixl has no Secure attribute for a property. SETSCREENSAVER must reach
    # the elevated part of a per-machine install even when a user without
    # full rights starts it, so it joins the secure properties here.
    local secure
    secure=$(msiinfo export "$msi" Property | sed -n 's/^SecureCustomProperties\t//p' | tr -d '\r')
    msibuild "$msi" -q "UPDATE \`Property\` SET \`Value\` = '${secure:+$secure;}SETSCREENSAVER' WHERE \`Property\` = 'SecureCustomProperties'"
    msiinfo export "$msi" Property | grep -q "^SecureCustomProperties.*SETSCREENSAVER" ||
        { echo "build-msi: SETSCREENSAVER is not among the secure properties of $msi" >&2; exit 1; }
    echo "build-msi: $msi ($(stat -c %s "$msi") bytes, product $product_version, code {$code})"
}
make_msi x64 build-win64
make_msi x86 build-win32
