#!/usr/bin/env bash
# Installs what Mirvane needs to build and test on Debian 12. Run as root;
# packages already present are left alone.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang ccache
  # libraries
  libfltk1.3-dev libx11-dev libxext-dev libxrandr-dev libpng-dev libgif-dev nlohmann-json3-dev libcrypt-dev
  # tests and benchmarks
  libgtest-dev googletest libbenchmark-dev
  # display tests and screenshots
  xvfb xauth x11-utils x11-xserver-utils xdotool xclip imagemagick fonts-liberation
  # the Debian package, its checks, and the screen savers it is tested with
  dpkg-dev lintian desktop-file-utils appstream libxml2-utils man-db file xscreensaver xsecurelock
  # the Windows build
  mingw-w64 wine64
  # the web page (emscripten brings its system libraries built) and its browser tests
  emscripten nodejs chromium
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
