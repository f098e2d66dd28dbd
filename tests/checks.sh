# The verdicts of the shell test scripts (each check prints "ok:" or "FAIL:",
# and finish ends the script with the count of failures) and the waits for a
# process to end. Sourced by the display tests' helper libraries.

# Time limits of the checks, in milliseconds, stretched for slow builds: the
# sanitizer run sets MV_TIME_SCALE, since an instrumented program on a busy
# machine starts and answers several times slower.
within_ms() { echo $(( $1 * ${MV_TIME_SCALE:-1} )); }

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# measured WHAT VALUE: true when VALUE is a whole number; a measurement that
# came back empty (a window gone or not yet there) fails with its own message
# instead of as a broken comparison. Use as `measured ... && check ...`.
measured() {
  [[ ${2:-} =~ ^-?[0-9]+$ ]] && return 0
  fail "$1 could not be measured${2:+ (got '$2')}"
  return 1
}
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
  echo "all checks passed"
}

# wait_until SECONDS COMMAND...: true once the command succeeds, tried every
# tenth of a second for SECONDS stretched as within_ms stretches its limits.
# Every wait ends as soon as what it waits for is there, so the stretch costs
# a passing run nothing.
wait_until() {
  local tenths=$(($1 * 10 * ${MV_TIME_SCALE:-1})); shift
  for _ in $(seq "$tenths"); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# pause SECONDS: the time a check gives something that must NOT happen (a
# saver that must not end, a picture that must not change), stretched as the
# waits are. What must happen is waited for with wait_until instead.
pause() { sleep "$(awk -v s="$1" -v k="${MV_TIME_SCALE:-1}" 'BEGIN { print s * k }')"; }

alive() { kill -0 "$1" 2>/dev/null; }
stays_alive() { pause "$2"; alive "$1"; }   # stays_alive PID SECONDS
gone() { ! kill -0 "$1" 2>/dev/null; }

# ends_with PID SECONDS STATUS: true when the process ended within SECONDS
# with STATUS (waiting with wait_until above). Runs in this shell,
# which alone can collect its child's status.
ends_with() {
  wait_until "$2" gone "$1" || return 1
  local status=0
  wait "$1" || status=$?
  [ "$status" = "$3" ]
}
