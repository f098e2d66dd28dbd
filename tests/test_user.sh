# Runs a test script again as a user made for the test, for the programs that
# refuse root (compositors) or must be seen run by an ordinary user.
#
#   source tests/test_user.sh
#   if [ "$(id -u)" = 0 ]; then rerun_as_test_user PREFIX "$0" "$@"; fi
#
# rerun_as_test_user makes the user (PREFIX and the shell's process id), gives
# it a folder of its own under /tmp holding a copy of this tests/ folder and of
# every argument that names a file (the programs under test, fixtures), runs
# the copied script there with the copied arguments, removes the user, its
# processes and the folder, and exits with the script's status. The checkout
# and the build may lie in a folder nobody else can read (a clone under /root):
# the test user reads only the copies, and nothing of the checkout changes.
#
# The script sees a plain environment: PATH, LANG, and every MV_* and
# *SAN_OPTIONS variable of the caller, with paths into tests/ turned into
# paths into the copy (the sanitizer's suppression file). When MV_SHOTS is set,
# the script writes its shots into a folder of the user's, copied into
# MV_SHOTS at the end.
#
# The lower steps serve a script that does more as root between them:
#   test_user_start PREFIX [HOME]
#                            makes the user ($test_user, with HOME as its
#                            home when given) and its folder ($test_user_dir);
#                            both go at exit (a caller with an EXIT trap of
#                            its own calls test_user_end from it)
#   test_user_copy PATH      copies a file or folder into the user's folder,
#                            prints the copy's path
#   test_user_run CMD...     runs a command as the user in the plain environment
#   test_user_end            what the exit does: ends the user's processes,
#                            removes the user and its folder

test_user_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

test_user_start() { # test_user_start PREFIX [HOME]
  test_user=$1$$
  test_user_dir=$(mktemp -d /tmp/mv-test-user.XXXXXX)
  chmod 755 "$test_user_dir"
  [ -n "$(trap -p EXIT)" ] || trap test_user_end EXIT
  # useradd waits a while for another program's lock on /etc/passwd; other
  # test runs on a busy machine may hold it longer, so try again for a minute.
  local tries
  for tries in $(seq 60); do
    useradd --no-create-home --home-dir "${2:-/nonexistent}" --shell /bin/sh "$test_user" 2> "$test_user_dir/useradd.log" && break
    if id "$test_user" > /dev/null 2>&1 || [ "$tries" = 60 ]; then
      echo "cannot make the test user $test_user: $(cat "$test_user_dir/useradd.log")"
      test_user=
      exit 1
    fi
    sleep 1
  done
  rm -f "$test_user_dir/useradd.log"
}

test_user_end() {
  local pid
  if [ -n "${test_user:-}" ]; then
    for pid in $(pgrep -u "$test_user" || true); do kill "$pid" 2>/dev/null || true; done
    for _ in $(seq 50); do pgrep -u "$test_user" > /dev/null || break; sleep 0.1; done
    for pid in $(pgrep -u "$test_user" || true); do kill -KILL "$pid" 2>/dev/null || true; done
    for _ in $(seq 60); do userdel "$test_user" 2>/dev/null && break; id "$test_user" > /dev/null 2>&1 || break; sleep 1; done
    test_user=
  fi
  if [ -n "${test_user_shots:-}" ] && [ -n "${MV_SHOTS:-}" ]; then
    mkdir -p "$MV_SHOTS"
    cp "$test_user_shots"/* "$MV_SHOTS"/ 2>/dev/null || true
  fi
  if [ -n "${test_user_dir:-}" ]; then rm -rf "$test_user_dir"; fi
  test_user_dir=
}

test_user_copy() { # test_user_copy PATH: prints the path of the copy
  local copy
  copy=$(mktemp -d "$test_user_dir/copy.XXXXXX")
  chmod 755 "$copy"
  cp -R "$1" "$copy/"
  copy=$copy/$(basename "$1")
  chmod -R a+rX "$copy"
  echo "$copy"
}

# The caller's MV_* and *SAN_OPTIONS variables as NAME=VALUE words, paths into
# tests/ pointing at its copy.
test_user_environment() {
  local name value
  for name in $(compgen -e); do
    case $name in MV_SHOTS) ;; MV_* | *SAN_OPTIONS)
      value=${!name}
      if [ -n "${test_user_tests_copy:-}" ]; then value=${value//"$test_user_tests"/$test_user_tests_copy}; fi
      printf '%s\0' "$name=$value"
    esac
  done
  if [ -n "${test_user_shots:-}" ]; then printf '%s\0' "MV_SHOTS=$test_user_shots"; fi
}

test_user_run() { # test_user_run COMMAND...
  local environment=()
  mapfile -d '' environment < <(test_user_environment)
  runuser -u "$test_user" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "${environment[@]}" "$@"
}

rerun_as_test_user() { # rerun_as_test_user PREFIX SCRIPT ARGUMENT...
  local prefix=$1 script arguments=() argument status=0
  script=$(realpath "$2")
  shift 2
  test_user_start "$prefix"
  test_user_tests_copy=$(test_user_copy "$test_user_tests")
  case $script in
    "$test_user_tests"/*) script=$test_user_tests_copy/${script#"$test_user_tests"/} ;;
    *) script=$(test_user_copy "$script") ;;
  esac
  for argument in "$@"; do
    if [ -f "$argument" ]; then
      argument=$(realpath "$argument")
      case $argument in
        "$test_user_tests"/*) argument=$test_user_tests_copy/${argument#"$test_user_tests"/} ;;
        *) argument=$(test_user_copy "$argument") ;;
      esac
    fi
    arguments+=("$argument")
  done
  if [ -n "${MV_SHOTS:-}" ]; then
    test_user_shots=$test_user_dir/shots
    mkdir "$test_user_shots"
    chown "$test_user" "$test_user_shots"
  fi
  if ! test_user_run test -r "$script"; then
    echo "the test user $test_user cannot read $script"
    exit 1
  fi
  test_user_run bash "$script" "${arguments[@]}" || status=$?
  exit "$status"
}
