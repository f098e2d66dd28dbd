#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the release build with the whole suite (display tests under Xvfb),
#   2. the Debian package made from that build, installed and run by the real
#      XScreenSaver daemon and xsecurelock, then purged,
#   3. the web page built with emscripten and checked in headless Chromium,
#   4. the same suite under AddressSanitizer and UndefinedBehaviorSanitizer
#      (a Wayland display test once for each path through the client),
#   5. a short libFuzzer run of each fuzz target,
#   6. the Windows build and its tests under Wine, where that stage exists.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=2

bash tools/install-deps.sh --test

# One virtual display for every test that needs a screen; the server picks a
# free display number, so runs side by side never meet.
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
read -r -t 10 display_number < "$fifo" || { echo "Xvfb did not start"; exit 1; }
rm -f "$fifo"
export DISPLAY=:$display_number
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

stage() { printf '\n=== %s (%d s since the start) ===\n' "$*" $SECONDS; }

stage "release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_BENCH=ON > /dev/null
cmake --build build -j$jobs
ctest --test-dir build --output-on-failure -j$jobs

stage "Debian package: contents, lintian, install, XScreenSaver and xsecurelock, purge"
bash tests/package/test_package.sh build

stage "web page and browser tests"
bash tests/web/run-web-tests.sh build

stage "sanitizer build and tests (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMV_SANITIZE=ON -DMV_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan -j$jobs
# Every test, but the Wayland display tests that run the same client code
# as another compositor's run of them (layer-shell as under sway, or the
# full-screen window as under mutter): the release stage tries each
# compositor; here they would only add minutes.
MV_TIME_SCALE=3 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j$jobs \
  -E '^wayland_((saver|devices|background)_kwin|(saver|fullscreen|background)_(weston|cage)|background_mutter)$'

stage "fuzz smoke run"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMV_FUZZ=ON -DMV_SANITIZE=ON -DMV_BUILD_HOST=OFF -DMV_BUILD_TESTS=OFF -DMV_BUILD_TOOLS=OFF > /dev/null
cmake --build build-fuzz -j$jobs
bash fuzz/smoke.sh build-fuzz

if [ -x tests/win32/run-wine-tests.sh ]; then
  stage "Windows build and tests under Wine"
  bash tests/win32/run-wine-tests.sh
fi

stage "all stages passed"
