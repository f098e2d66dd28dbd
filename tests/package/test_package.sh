#!/usr/bin/env bash
# The Debian package as a Linux user gets it: built by CPack from a finished
# build folder, its contents and metadata checked, linted, installed, then
# run by the real XScreenSaver daemon and by xsecurelock under Xvfb as an
# unprivileged user that this test creates, and purged again.
#   usage: test_package.sh BUILD_DIR      (as root: it installs the package)
# A mirvane package that is installed already is replaced and purged.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: test_package.sh BUILD_DIR}" && pwd)
source "$here/../x11/lib.sh" /usr/bin/mirvane none
source "$here/../test_user.sh"
chmod 755 "$scratch"   # the test user's home lies inside

user=
home=$scratch/home
package_installed=no
finish_package_test() {
  test_user_end
  if [ "$package_installed" = yes ]; then apt_get purge mirvane > /dev/null 2>&1 || true; fi
  cleanup
}
trap finish_package_test EXIT

# apt waits for the package database when another install holds it.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"; }
# Runs a command as the test user, with a plain session environment.
as_user() { test_user_run env HOME="$home" DISPLAY="$DISPLAY" "$@"; }
# The user's mirvane processes that still run (zombies have ended).
running_mirvanes() { ps -u "$user" -o pid=,stat=,comm= | awk '$3 == "mirvane" && $2 !~ /^Z/ { print $1 }'; }
mirvane_count_is() { [ "$(running_mirvanes | wc -l)" = "$1" ]; }
environment_of() { tr '\0' '\n' < "/proc/$1/environ" | sed -n "s/^$2=//p"; }
arguments_of() { tr '\0' ' ' < "/proc/$1/cmdline"; }
# A root window shot differs from a first one: the picture moves (shots until
# one does, for a busy machine may be slow to draw the next frame).
animating() {
  import -window root "$scratch/one.png"
  wait_until 10 moved_since_one
}
moved_since_one() {
  import -window root "$scratch/two.png"
  local changed
  changed=$(compare -metric AE "$scratch/one.png" "$scratch/two.png" null: 2>&1 || true)
  [ "$(printf '%.0f' "$changed")" -gt 1000 ]
}

# --- the package file --------------------------------------------------------

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/mirvane_*.deb
(cd "$build" && cpack -G DEB > "$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; finish; }
deb=$build/mirvane_${version}_amd64.deb
check "cpack makes mirvane_${version}_amd64.deb" [ -f "$deb" ]
[ -f "$deb" ] || finish

field() { dpkg-deb -f "$deb" "$1"; }
check "package name and version" [ "$(field Package) $(field Version) $(field Architecture)" = "mirvane $version amd64" ]
depends=$(field Depends)
echo "Depends: $depends"
# dpkg-shlibdeps names the libraries' packages with their lowest versions.
for library in 'libc6 (>= ' 'libfltk1.3 (>= ' 'libx11-6' 'libstdc++6 (>= ' 'libcrypt1 (>= ' 'fonts-liberation' \
               'libwayland-client0 (>= ' 'libxkbcommon0 (>= ' 'libcairo2 (>= ' 'libsystemd0 (>= ' 'libxss1'; do
  check "depends on ${library%% (*}" grep -qF "$library" <<< "$depends"
done

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 ($7 == "->" ? " -> " $8 : "") }' | sort > "$scratch/contents"
sort > "$scratch/expected" <<EOF
./usr/bin/mirvane
./usr/libexec/xscreensaver/mirvane -> ../../bin/mirvane
./usr/share/applications/mirvane.desktop
./usr/share/doc/mirvane/changelog.gz
./usr/share/doc/mirvane/copyright
./usr/share/icons/hicolor/16x16/apps/mirvane.png
./usr/share/icons/hicolor/24x24/apps/mirvane.png
./usr/share/icons/hicolor/32x32/apps/mirvane.png
./usr/share/icons/hicolor/48x48/apps/mirvane.png
./usr/share/icons/hicolor/64x64/apps/mirvane.png
./usr/share/icons/hicolor/128x128/apps/mirvane.png
./usr/share/icons/hicolor/256x256/apps/mirvane.png
./usr/share/man/man6/mirvane.6.gz
./usr/share/metainfo/org.example.mirvane.metainfo.xml
./usr/share/mirvane/mirvane-idle.desktop
./usr/share/mirvane/web/engine.js
./usr/share/mirvane/web/favicon.png
./usr/share/mirvane/web/index.html
./usr/share/mirvane/web/mirvane-source.tar.gz
./usr/share/mirvane/web/page.css
./usr/share/mirvane/web/page.js
./usr/share/xscreensaver/config/mirvane.xml
EOF
check "the package holds exactly the expected files" diff "$scratch/expected" "$scratch/contents"

# The files themselves, unpacked into a scratch root.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
check "the binary is stripped" bash -c "file '$root/usr/bin/mirvane' | grep -q ', stripped'"
check "the XScreenSaver link reaches the binary" [ "$(readlink -f "$root/usr/libexec/xscreensaver/mirvane")" = "$root/usr/bin/mirvane" ]
check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/mirvane.desktop"
check "the desktop entry opens the configuration window" grep -qx 'Exec=mirvane' "$root/usr/share/applications/mirvane.desktop"
check "the desktop entry names the windows' class" grep -qx 'StartupWMClass=Mirvane' "$root/usr/share/applications/mirvane.desktop"
autostart=$root/usr/share/mirvane/mirvane-idle.desktop
check "the idle watcher's autostart entry is valid" desktop-file-validate "$autostart"
check "it starts the watcher after 5 minutes" grep -qx 'Exec=mirvane --idle 300' "$autostart"
check "it is not shown in menus" grep -qx 'NoDisplay=true' "$autostart"
check "and it lies in no autostart folder: no session starts it until the user copies it there" \
  bash -c "! dpkg-deb -c '$deb' | grep -q autostart/"
# The configuration window's link opens the page it finds from the program:
# ../share/mirvane/web/index.html from /usr/bin.
check "the web page lies where the program looks for it" [ -f "$root/usr/bin/../share/mirvane/web/index.html" ]
# A browser opens it by a file:// address, from which it fetches nothing
# beside the page: the engine lies inside engine.js (the browser tests open
# such a build from the disk).
check "the installed page carries its engine inside its script" \
  grep -q 'data:application/octet-stream;base64,' "$root/usr/share/mirvane/web/engine.js"
# No placeholder address reaches a user: not in the files people read, nor in
# the package's fields (but the Maintainer field, which must hold an address).
placeholders() {
  { grep -rIl 'example\.\(org\|com\)' "$root"; zgrep -l 'example\.\(org\|com\)' "$root"/usr/share/man/man6/*.gz
    dpkg-deb -f "$deb" | grep -v '^Maintainer:' | grep 'example\.\(org\|com\)'; } 2> /dev/null
}
check "no placeholder address in the package" [ -z "$(placeholders)" ]
check "the AppStream metainfo is valid" appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.example.mirvane.metainfo.xml"
check "the metainfo names this release" grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.example.mirvane.metainfo.xml"
check "the metainfo gives the project's licence" grep -qx '  <project_license>MIT</project_license>' "$root/usr/share/metainfo/org.example.mirvane.metainfo.xml"
# The copyright file is machine-readable and carries LICENSE word for word
# (Debian calls the MIT licence "Expat").
copyright=$root/usr/share/doc/mirvane/copyright
check "the copyright file puts every file under the Expat licence" \
  bash -c "grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' '$copyright' && sed -n '/^Files: \*$/,/^$/p' '$copyright' | grep -qx 'License: Expat'"
check "the copyright file's licence text is LICENSE's" \
  diff <(sed -n '/^Permission is hereby granted/,$p' "$here/../../LICENSE") \
       <(sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '/^ Permission/,$p' | sed 's/^ //; s/^\.$//')
check "the copyright file names the holders as LICENSE does" \
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$here/../../LICENSE")" "$copyright"
check "the changelog names this version" bash -c "zcat '$root/usr/share/doc/mirvane/changelog.gz' | head -1 | grep -qF 'mirvane ($version)'"
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man6/mirvane.6.gz" 2>&1 > /dev/null)
check "the manual page formats without warnings${man_warnings:+: $man_warnings}" [ -z "$man_warnings" ]
for section in OPTIONS XSCREENSAVER XSECURELOCK FILES ENVIRONMENT 'THE PASSWORD'; do
  check "the manual page has $section" bash -c "zcat '$root/usr/share/man/man6/mirvane.6.gz' | grep -qx '.SH $section'"
done
for size in 16 24 32 48 64 128 256; do
  check "the ${size}x${size} icon is a PNG of that size" \
    [ "$(identify -format '%m %wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/mirvane.png")" = "PNG ${size}x${size}" ]
done
check "the 48 pixel icon is a picture, not a blank" [ "$(colours "$root/usr/share/icons/hicolor/48x48/apps/mirvane.png")" -gt 50 ]
xml=$root/usr/share/xscreensaver/config/mirvane.xml
check "the XScreenSaver description is well-formed" xmllint --noout "$xml"
# Its preset choices name the built-in presets under the numbers the
# program gives them.
"$build/bin/mirvane-render" --list-presets | awk -F'\t' '$1 < 18 { print "-preset " $1 "\t" $2 }' > "$scratch/presets"
sed -n 's/.*_label="\([^"]*\)" arg-set="\(-preset [0-9]*\)".*/\2\t\1/p' "$xml" > "$scratch/xml-presets"
check "the description lists the 18 built-in presets by number" diff "$scratch/presets" "$scratch/xml-presets"

lintian --fail-on error,warning --display-info "$deb" > "$scratch/lintian.log" 2>&1 && lintian_status=0 || lintian_status=$?
sed 's/^/  lintian: /' "$scratch/lintian.log" | grep -v 'running with root privileges' || true
check "lintian reports no error or warning" [ "$lintian_status" = 0 ]

# --- installed ----------------------------------------------------------------

apt_get install "$deb" > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "the package installs"; finish; }
package_installed=yes
check "the package installs" bash -c "dpkg-query -W -f='\${Status} \${Version}' mirvane | grep -qx 'install ok installed $version'"
check "mirvane is on the PATH" [ "$(command -v mirvane)" = /usr/bin/mirvane ]

test_user_start mvtest "$home"
user=$test_user
mkdir -p "$home/.config/mirvane"
printf '[Mirvane]\npreset=7\n' > "$home/.config/mirvane/control.ini"   # Lava, a 144-pixel tile
tile_copies_match() { [ "$(crop_difference "$1" 144 144 "$2" 0 $(($2 + 144)) 0)" = 0 ]; }
# A shot of the root window into FILE shows the tile's copies side by side
# at each X given: a frame drawn and finished.
shows_tiles() { # shows_tiles FILE X...
  import -window root "$1" || return 1
  local x
  for x in "${@:2}"; do tile_copies_match "$1" "$x" || return 1; done
}

# --- XScreenSaver: the README's programs line, the daemon as the user ------------

start_xvfb xscreensaver 1000x700x24
# The line as the README gives it, under XScreenSaver's usual settings.
cat > "$home/.xscreensaver" <<'EOF'
mode:		one
selected:	0
lock:		False
splash:		False
fade:		False
unfade:		False
timeout:	0:30:00
dpmsEnabled:	False
programs:								      \
  "Mirvane"  mirvane -root						    \n\

EOF
chown -R "$user:" "$home"
as_user xscreensaver -no-splash -verbose > "$scratch/xscreensaver.log" 2>&1 &
check "the XScreenSaver daemon answers" wait_until 10 as_user xscreensaver-command -version
as_user xscreensaver-command -activate > /dev/null
if check "activating it starts one mirvane" wait_until 10 mirvane_count_is 1; then
  hack=$(running_mirvanes)
  echo "XScreenSaver started: $(arguments_of "$hack")(XSCREENSAVER_WINDOW=$(environment_of "$hack" XSCREENSAVER_WINDOW))"
  check "as the user, not as root" [ "$(ps -o user= -p "$hack")" = "$user" ]
  check "in its own window" [ -n "$(environment_of "$hack" XSCREENSAVER_WINDOW)" ]
  wait_until 10 shows_tiles "$scratch/xscreensaver.png" 0 || true
  keep_shot "$scratch/xscreensaver.png" package_xscreensaver.png
  check "the screen shows the stored preset's tile side by side" tile_copies_match "$scratch/xscreensaver.png" 0
  check "in many colours" [ "$(colours "$scratch/xscreensaver.png")" -gt 20 ]
  check "and it moves" animating
  as_user xscreensaver-command -deactivate > /dev/null
  check "deactivating ends mirvane" wait_until 15 mirvane_count_is 0
fi
check "XScreenSaver saw no failure of it" bash -c "! grep -q 'mirvane.*exited abnormally' '$scratch/xscreensaver.log'"
as_user xscreensaver-command -exit > /dev/null 2>&1 || true

# --- xsecurelock: one saver module per monitor --------------------------------

start_xvfb xsecurelock 1280x1024x24
xrandr --setmonitor mv-left 640/169x1024/270+0+0 none
xrandr --setmonitor mv-right 640/169x1024/270+640+0 none
as_user env XSECURELOCK_SAVER=/usr/bin/mirvane xsecurelock > "$scratch/xsecurelock.log" 2>&1 &
if check "xsecurelock starts a mirvane on each of two monitors" wait_until 10 mirvane_count_is 2; then
  windows=()
  for saver in $(running_mirvanes); do
    echo "xsecurelock started: $(arguments_of "$saver")(XSCREENSAVER_WINDOW=$(environment_of "$saver" XSCREENSAVER_WINDOW))"
    windows+=("$(environment_of "$saver" XSCREENSAVER_WINDOW)")
  done
  check "each in a window of its own" [ "${windows[0]}" != "${windows[1]}" ]
  wait_until 10 shows_tiles "$scratch/xsecurelock.png" 0 640 || true
  keep_shot "$scratch/xsecurelock.png" package_xsecurelock.png
  check "the left monitor shows the stored preset's tile side by side" tile_copies_match "$scratch/xsecurelock.png" 0
  check "so does the right one" tile_copies_match "$scratch/xsecurelock.png" 640
  check "with a picture of its own" [ "$(crop_difference "$scratch/xsecurelock.png" 144 144 0 0 640 0)" != 0 ]
  check "and it moves" animating
  locker=$(pgrep -u "$user" -x xsecurelock)
  kill -TERM "$locker"
  check "ending xsecurelock ends both" wait_until 15 mirvane_count_is 0
fi
if [ -s "$scratch/xsecurelock.log" ]; then sed 's/^/  xsecurelock: /' "$scratch/xsecurelock.log"; fi

# --- Wayland: the installed saver under headless sway ------------------------------

runtime=$(mktemp -d)
chown "$user:" "$runtime"
chmod 700 "$runtime"
printf 'swaybg_command -\nxwayland disable\noutput HEADLESS-1 mode 640x480\n' > "$runtime/sway.conf"
as_wayland_user() {
  test_user_run env HOME="$home" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="${wayland_display:-}" "$@"
}
as_wayland_user env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$runtime/sway.conf" > "$scratch/sway.log" 2>&1 &
wayland_socket() { ls "$runtime"/wayland-[0-9] > /dev/null 2>&1; }
if check "headless sway starts as the user" wait_until 10 wayland_socket; then
  wayland_display=$(cd "$runtime" && ls wayland-[0-9] | head -1)
  # Sway answers on its socket and has its output.
  output_ready() { as_wayland_user grim -o HEADLESS-1 - > /dev/null; }
  wait_until 10 output_ready || fail "sway's output HEADLESS-1 did not come"
  as_wayland_user mirvane /s > "$scratch/wayland-saver.log" 2>&1 &
  if check "mirvane /s starts under sway" wait_until 10 mirvane_count_is 1; then
    # A first frame not drawn yet is one colour, which also repeats: the
    # look waits for the drawn picture.
    overlay_tiled() {
      as_wayland_user grim -o HEADLESS-1 "$runtime/saver.png" && tile_copies_match "$runtime/saver.png" 0 &&
        [ "$(colours "$runtime/saver.png")" -gt 20 ]
    }
    wait_until 10 overlay_tiled || true
    keep_shot "$runtime/saver.png" package_wayland.png
    check "its overlay shows the stored preset's tile side by side" tile_copies_match "$runtime/saver.png" 0
    check "in many colours" [ "$(colours "$runtime/saver.png")" -gt 20 ]
    # wtype's keyboard is new to the saver, which must take its keymap
    # before a key counts: on a loaded machine the first key may come too
    # soon, so a key goes again until the saver ends (keys, never time).
    key_ends_it() {
      local tries
      for tries in 1 2 3 4 5; do
        as_wayland_user wtype -s 400 x
        wait_until 5 mirvane_count_is 0 && return 0
      done
      return 1
    }
    check "a key ends it" key_ends_it
  fi
  # The idle watcher's entry, turned on as the README says, and its command
  # run as a session runs what it finds in ~/.config/autostart.
  check "installed, no autostart entry starts the idle watcher" \
    bash -c "! grep -rlsq 'mirvane' /etc/xdg/autostart '$home/.config/autostart'"
  mkdir -p "$home/.config/autostart"
  cp /usr/share/mirvane/mirvane-idle.desktop "$home/.config/autostart/"
  chown -R "$user:" "$home/.config"
  exec_line=$(sed -n 's/^Exec=//p' "$home/.config/autostart/mirvane-idle.desktop")
  # shellcheck disable=SC2086 # the entry's command line, split as a session splits it
  as_wayland_user $exec_line > "$scratch/idle-watcher.log" 2>&1 &
  watching() { grep -q "watching the idle time through .*org_kde_kwin_idle: the saver starts after 300 s" "$scratch/idle-watcher.log"; }
  check "turned on, the entry's command watches sway's idle time" wait_until 10 watching
  for pid in $(pgrep -u "$user" -x mirvane || true); do kill "$pid" 2>/dev/null || true; done
  sed 's/^/  idle watcher: /' "$scratch/idle-watcher.log"
  sed 's/^/  mirvane: /' "$scratch/wayland-saver.log"
fi
for pid in $(pgrep -u "$user" -x sway || true); do kill "$pid" 2>/dev/null || true; done
sleep 0.3
rm -rf "$runtime"

# --- purged -----------------------------------------------------------------------

apt_get purge mirvane > "$scratch/purge.log" 2>&1 || cat "$scratch/purge.log"
package_installed=no
check "purging removes the package" bash -c "! dpkg-query -W -f='\${Status}' mirvane 2>/dev/null | grep -q installed"
for file in /usr/bin/mirvane /usr/libexec/xscreensaver/mirvane /usr/share/xscreensaver/config/mirvane.xml \
            /usr/share/applications/mirvane.desktop /usr/share/icons/hicolor/48x48/apps/mirvane.png \
            /usr/share/mirvane; do
  check "and $file" [ ! -e "$file" -a ! -L "$file" ]
done

finish
