#!/usr/bin/env bash
# The test user's re-run (tests/test_user.sh) from a checkout inside a folder
# of mode 700, as a clone under /root is: the user runs the script, a program
# and a fixture of the checkout and reads the sanitizer's suppression file,
# through copies, while the checkout itself stays out of its reach and
# unchanged; the script's status comes back, its shots reach MV_SHOTS, and the
# user and the copies are gone afterwards. Needs root (skipped otherwise).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../checks.sh"
if [ "$(id -u)" != 0 ]; then echo "skipped: making a test user needs root"; exit 77; fi

private=$(mktemp -d)   # the folder of mode 700 that holds the checkout
work=$(mktemp -d)      # the test's own notes, outside it
trap 'rm -rf "$private" "$work"' EXIT
chmod 700 "$private"
checkout=$private/checkout
mkdir -p "$checkout/tests/probe" "$checkout/tests/sanitizer" "$checkout/build/bin" "$work/shots"
cp "$here/../test_user.sh" "$here/../checks.sh" "$checkout/tests/"
echo 'leak:nothing' > "$checkout/tests/sanitizer/lsan.supp"
echo 'fixture text' > "$checkout/tests/probe/fixture.txt"
printf '#!/bin/sh\necho "program ran as $(id -un)"\n' > "$checkout/build/bin/program"
chmod 755 "$checkout/build/bin/program"
# The script under test: as root it runs itself again as the test user; as
# that user it writes what it could reach into its shots folder.
cat > "$checkout/tests/probe/probe.sh" <<'EOF'
set -euo pipefail
if [ "$(id -u)" = 0 ]; then
  source "$(dirname "$0")/../test_user.sh"
  rerun_as_test_user mvtu "$0" "$@"
fi
program=$1 fixture=$2 original=$3
{
  echo "user=$(id -un)"
  echo "script=$(realpath "$0")"
  echo "$("$program")"
  echo "fixture=$(cat "$fixture")"
  suppressions=${LSAN_OPTIONS#*suppressions=}
  echo "suppressions=$(cat "${suppressions%%:*}")"
  echo "time scale=${MV_TIME_SCALE:-none} home=${HOME:-none} unshared=${PROBE_UNSHARED:-none}"
  if [ -r "$original/tests/probe/probe.sh" ]; then echo "checkout readable"; else echo "checkout out of reach"; fi
} > "$MV_SHOTS/facts"
exit 3
EOF
find "$private" -exec stat -c '%a %U %n' {} + | sort > "$work/before"

status=0
(cd "$checkout" && env -u HOME MV_TIME_SCALE=4 MV_SHOTS="$work/shots" PROBE_UNSHARED=x \
  LSAN_OPTIONS="suppressions=$checkout/tests/sanitizer/lsan.supp:print_suppressions=0" \
  bash tests/probe/probe.sh build/bin/program tests/probe/fixture.txt "$checkout") > "$work/output" 2>&1 || status=$?
sed 's/^/  probe: /' "$work/output"
facts=$work/shots/facts
fact() { sed -n "s/^$1=//p" "$facts"; }

check "the script's status comes back" [ "$status" = 3 ]
check "its shots reach MV_SHOTS" [ -s "$facts" ]
[ -s "$facts" ] || finish
sed 's/^/  fact: /' "$facts"
user=$(fact user)
check "it ran as a user made for it" bash -c "[[ '$user' == mvtu* ]]"
check "from a copy outside the private folder" bash -c "[[ '$(fact script)' == /tmp/* ]]"
check "it ran the program given as an argument" grep -qx "program ran as $user" "$facts"
check "it read the fixture given as an argument" [ "$(fact fixture)" = 'fixture text' ]
check "it read the suppression file named in LSAN_OPTIONS" [ "$(fact suppressions)" = 'leak:nothing' ]
check "MV_ variables reach it, nothing else of the caller's" grep -qx 'time scale=4 home=none unshared=none' "$facts"
check "the checkout itself stays out of its reach" grep -qx 'checkout out of reach' "$facts"
find "$private" -exec stat -c '%a %U %n' {} + | sort > "$work/after"
check "the private folder keeps its files, modes and owners" diff "$work/before" "$work/after"
check "the user is removed" bash -c "! id '$user' > /dev/null 2>&1"
check "its copies are removed" [ ! -e "$(fact script | cut -d/ -f1-3)" ]
finish
