#!/usr/bin/env bash
# Builds the web page and checks it in headless Chromium, served from
# 127.0.0.1, against the release build's mirvane-render.
#
#   bash tests/web/run-web-tests.sh [BUILD_FOLDER]     (default: build)
#
# Screenshots of the gallery are left in build-web/shots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
render="$build/bin/mirvane-render"
[ -x "$render" ] || { echo "run-web-tests: build mirvane-render first ($render is missing)"; exit 1; }

bash "$root/tools/build-web.sh" "$root/build-web"
node "$root/tests/web/browser_test.mjs" "$root/build-web/site" "$render" "$root/build-web/shots"
