#!/usr/bin/env bash
# Installs what Mirvane needs on Debian 12, as root (or through sudo); packages
# already present are left alone.
#   bash tools/install-deps.sh          what building and running need
#   bash tools/install-deps.sh --test   that, plus what the test command needs
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config ccache
  libfltk1.3-dev libx11-dev libxext-dev libxrandr-dev libpng-dev libgif-dev nlohmann-json3-dev libcrypt-dev
  # the Wayland host: the client library, xkbcommon, cairo (the password
  # prompt), wayland-scanner and the protocol descriptions (the wlroots ones
  # ship in the Rust bindings' source)
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libcairo2-dev librust-wayland-protocols-dev
  # KDE's protocol descriptions (output power, idle); sd-bus for the desktop's
  # D-Bus services (idle watches, inhibitors, the lock screen)
  plasma-wayland-protocols libsystemd-dev
  # the X server's idle time for the idle watcher (MIT-SCREEN-SAVER)
  libxss-dev
  # the default build also builds the test suite
  libgtest-dev googletest
  # the lettering the windows use; ImageMagick draws the icons the build embeds
  fonts-liberation imagemagick
)

test_packages=(
  clang clang-format libbenchmark-dev
  # display tests and screenshots
  xvfb xauth x11-utils x11-xserver-utils xdotool xclip
  # the Wayland display tests: a headless compositor, its idle daemon, shots and
  # keys, XWayland for the X11 windows there, and jq to read sway's window tree
  sway swayidle grim wtype xwayland jq
  # the other desktops people run: KDE's KWin, GNOME's mutter (and its session's
  # inhibitor tool), Weston, the cage kiosk; openbox, a window manager that comes and goes
  kwin-wayland mutter gnome-session-bin weston cage openbox
  # a private session bus for KWin and mutter, and a look at what they put on it
  dbus-daemon dbus-bin
  # busctl, with which the idle watcher's test talks on that bus
  systemd
  # the Debian package, its checks, and the screen savers it is tested with
  dpkg-dev lintian desktop-file-utils appstream libxml2-utils man-db file xscreensaver xsecurelock
  # the Windows build, and its installers (wixl makes them, msitools reads them)
  mingw-w64 wine64 wixl msitools
  # the web page (emscripten brings its system libraries built) and its browser tests
  emscripten nodejs chromium
)

packages=("${build_packages[@]}")
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: install-deps.sh [--test]" >&2; exit 2 ;;
esac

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
