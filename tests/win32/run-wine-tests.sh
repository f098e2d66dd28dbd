#!/usr/bin/env bash
# The Windows stage of the test command:
#   1. cross-builds mirvane.scr for 64-bit and 32-bit Windows (mingw-w64),
#   2. checks both are single, statically linked files of the right machine,
#   3. runs every 64-bit test program under Wine (the portable suites give the
#      same results as on Linux; the Win32 services are tested for real),
#   4. runs the window tests under Wine on a private virtual display and keeps
#      screenshots of the configuration window, the saver and the preview,
#   5. builds both installers and tests them (test-msi.sh): their tables, and
#      under Wine install, upgrade and uninstall,
#   6. runs the colour test on a second display of 8 bits per pixel.
# 32-bit programs cannot run on this machine, so the 32-bit file is built and
# inspected only. Exits non-zero when any step fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=2
wine=/usr/lib/wine/wine64
shots="$root/build-win64/screenshots"

results=()
failed=0
record() {   # record NAME STATUS
    results+=("$(printf '%-44s %s' "$1" "$([ "$2" -eq 0 ] && echo PASS || echo FAIL)")")
    [ "$2" -eq 0 ] || failed=1
}
stage() { printf '\n--- %s ---\n' "$*"; }
summary() {
    printf '\n=== Windows stage summary ===\n'
    printf '%s\n' "${results[@]}"
    [ $failed -eq 0 ] && echo "Windows stage: all passed" || echo "Windows stage: FAILED"
}

# --- builds ------------------------------------------------------------------

build() {   # build DIR TOOLCHAIN EXTRA_CMAKE_ARGS...
    local dir=$1 toolchain=$2
    shift 2
    cmake --no-warn-unused-cli -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" "$@" > /dev/null &&
        cmake --build "$dir" -j$jobs
}

stage "64-bit build (x86_64-w64-mingw32)"
build build-win64 mingw-w64-x86_64.cmake
record "build: build-win64/bin/mirvane.scr" $?
stage "32-bit build (i686-w64-mingw32)"
build build-win32 mingw-w64-i686.cmake -DMV_BUILD_TESTS=OFF
record "build: build-win32/bin/mirvane.scr" $?

# A file of the wanted machine that imports only DLLs every Windows has.
check_scr() {   # check_scr FILE OBJDUMP FORMAT
    local file=$1 objdump=$2 format=$3
    [ -f "$file" ] || { echo "missing: $file"; return 1; }
    "$objdump" -f "$file" | grep -q "file format $format" || { echo "$file is not $format"; return 1; }
    local imports
    imports=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    echo "$file imports: $(echo $imports)"
    if echo "$imports" | grep -E -q 'libstdc|libgcc|libwinpthread|mingw'; then
        echo "$file needs a mingw DLL: not statically linked"
        return 1
    fi
}
# Functions a Windows release added, by the version (major.minor) that has
# them first: the ones this program or its runtime might import. A file may
# import one only when it declares that version or a later one.
newer_functions=(
  6.0:GetTickCount64 6.0:SHGetKnownFolderPath 6.0:RegisterPowerSettingNotification
  6.0:UnregisterPowerSettingNotification 6.0:InitializeConditionVariable 6.0:SleepConditionVariableCS
  6.0:SleepConditionVariableSRW 6.0:WakeConditionVariable 6.0:WakeAllConditionVariable 6.0:InitializeSRWLock
  6.0:AcquireSRWLockExclusive 6.0:AcquireSRWLockShared 6.0:InitOnceExecuteOnce 6.0:CreateSymbolicLinkW
  6.0:GetFinalPathNameByHandleW 6.0:GetFileInformationByHandleEx 6.0:SetFileInformationByHandle
  6.0:CompareStringEx 6.0:LCMapStringEx 6.0:GetLocaleInfoEx 6.0:GetUserDefaultLocaleName 6.0:QueryFullProcessImageNameW
  6.1:TryAcquireSRWLockExclusive 6.1:TryAcquireSRWLockShared 6.1:RegisterTouchWindow
  6.2:GetSystemTimePreciseAsFileTime 6.2:CreateFile2 6.2:WaitOnAddress 6.2:WakeByAddressSingle 6.2:WakeByAddressAll
  6.2:GetCurrentThreadStackLimits 6.2:SetDefaultDllDirectories
  6.3:GetDpiForMonitor 6.3:SetProcessDpiAwareness
  10.0:GetDpiForWindow 10.0:GetDpiForSystem 10.0:SetProcessDpiAwarenessContext 10.0:SetThreadDpiAwarenessContext
  10.0:AdjustWindowRectExForDpi 10.0:GetSystemMetricsForDpi 10.0:SystemParametersInfoForDpi
  10.0:EnableNonClientDpiScaling 10.0:SetThreadDescription
)
version_number() { awk -F. '{ printf "%d\n", $1 * 100 + $2 }' <<< "$1"; }   # 6.0 -> 600

# A release file: no symbols or debugging sections, of a modest size, and
# declaring (as its subsystem and its system version alike) a Windows that
# has every function it imports.
check_release_scr() {   # check_release_scr FILE OBJDUMP
    local file=$1 objdump=$2 headers size subsystem os entry version name too_new=""
    [ -f "$file" ] || { echo "missing: $file"; return 1; }
    headers=$("$objdump" -p "$file")
    size=$(stat -c %s "$file")
    subsystem=$(awk '/^MajorSubsystemVersion/ { a = $2 } /^MinorSubsystemVersion/ { b = $2 } END { print a "." b }' <<< "$headers")
    os=$(awk '/^MajorOSystemVersion/ { a = $2 } /^MinorOSystemVersion/ { b = $2 } END { print a "." b }' <<< "$headers")
    echo "$file: $size bytes, subsystem $subsystem, system $os"
    if "$objdump" -h "$file" | grep -q ' \.debug_'; then
        echo "$file has debugging sections: $("$objdump" -h "$file" | grep -o '\.debug_[a-z_]*' | tr '\n' ' ')"
        return 1
    fi
    "$objdump" -f "$file" | grep -q HAS_SYMS && { echo "$file has a symbol table"; return 1; }
    [ "$size" -le $((2304 * 1024)) ] || { echo "$file is larger than 2.25 MB"; return 1; }
    [ "$subsystem" = "$os" ] || { echo "$file declares subsystem $subsystem but system $os"; return 1; }
    for entry in "${newer_functions[@]}"; do
        version=${entry%%:*}
        name=${entry#*:}
        [ "$(version_number "$version")" -gt "$(version_number "$subsystem")" ] || continue
        sed -n '/DLL Name:/,$p' <<< "$headers" | grep -qE "^\s+[0-9a-f]+\s+[0-9]+\s+$name\$" && too_new+=" $name ($version)"
    done
    [ -z "$too_new" ] || { echo "$file declares Windows $subsystem but imports$too_new"; return 1; }
}

stage "inspecting both files"
check_scr build-win64/bin/mirvane.scr x86_64-w64-mingw32-objdump pei-x86-64
record "64-bit file: PE32+ x86-64, static" $?
check_scr build-win32/bin/mirvane.scr i686-w64-mingw32-objdump pei-i386
record "32-bit file: PE32 i386, static" $?
check_release_scr build-win64/bin/mirvane.scr x86_64-w64-mingw32-objdump
record "64-bit file: stripped, imports its version" $?
check_release_scr build-win32/bin/mirvane.scr i686-w64-mingw32-objdump
record "32-bit file: stripped, imports its version" $?

# --- Wine and the display ------------------------------------------------------

# One private prefix for the whole run: Wine's first start in a new prefix is
# the slow part, so it is paid once.
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/mv-wine-ci.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pids=()
cleanup() {
    WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2> /dev/null
    for pid in "${xvfb_pids[@]}"; do kill "$pid" 2> /dev/null; done
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# Starts a virtual display of the given depth and leaves its name (":71") in
# $display. The server picks a free number itself and writes it once it
# takes clients (-displayfd), so runs side by side never meet and a busy
# machine only makes the start slower; a server that fails closes the pipe.
start_display() {   # start_display DEPTH [WIDTHxHEIGHT]
    local fifo number=""
    fifo=$(mktemp -u /tmp/mv-wine-display.XXXXXX)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x$1" -noreset -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
    xvfb_pids+=("$!")
    read -r -t 120 number < "$fifo"
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb ($1 bits) did not start"; return 1; }
    display=:$number
}
display=""
start_display 24 || { record "virtual display" 1; summary; exit 1; }
export DISPLAY=$display

stage "Wine prefix $WINEPREFIX on $DISPLAY"
/usr/lib/wine/wineserver -p   # stays up between the runs below
timeout 300 "$wine" wineboot -i > /dev/null 2>&1
record "wine prefix" $?

# --- test programs -------------------------------------------------------------

window_tests=build-win64/bin/mv_win32_window_tests.exe
install_tests=build-win64/bin/mv_win32_install_tests.exe   # run by test-msi.sh
for program in build-win64/bin/*_tests.exe; do
    [ "$program" = "$window_tests" ] || [ "$program" = "$install_tests" ] && continue
    stage "$(basename "$program") under Wine"
    timeout 600 "$wine" "$program" --gtest_brief=1
    status=$?   # before any other expansion can reset $?
    record "suite: $(basename "$program")" $status
done

if [ -f "$window_tests" ]; then
    stage "window tests under Wine"
    mkdir -p "$shots"
    # Wine sees the Linux file system as drive Z:.
    MV_SCR="Z:${root//\//\\}\\build-win64\\bin\\mirvane.scr" MV_SHOTS="Z:${shots//\//\\}" \
        timeout 600 "$wine" "$window_tests" --gtest_brief=1
    status=$?
    record "windows: $(basename "$window_tests")" $status
    # The installers, in the same session: installed, run, upgraded and
    # uninstalled under Wine.
    stage "installers (test-msi.sh)"
    timeout 600 bash tests/win32/test-msi.sh
    record "installers: build-msi/mirvane-*.msi" $?
    # The colour test needs a display of 256 colours.
    if start_display 8; then
        stage "window tests on an 8-bit display ($display)"
        DISPLAY=$display MV_SCR="Z:${root//\//\\}\\build-win64\\bin\\mirvane.scr" \
            timeout 300 "$wine" "$window_tests" --gtest_brief=1 --gtest_filter='*LowColour*'
        status=$?
    else
        status=1
    fi
    record "windows: 8-bit display message" $status
    # A display at 200 %, large enough for the doubled window: the same
    # prefix, its scale set for one run.
    if start_display 24 1600x1000; then
        stage "window tests at 192 dpi ($display)"
        # Wine's desktop lives on the display its session started on: a new
        # session for this one, so that screenshots see the window.
        /usr/lib/wine/wineserver -k 2> /dev/null
        /usr/lib/wine/wineserver -w 2> /dev/null
        DISPLAY=$display /usr/lib/wine/wineserver -p
        DISPLAY=$display "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f > /dev/null 2>&1
        DISPLAY=$display MV_SCR="Z:${root//\//\\}\\build-win64\\bin\\mirvane.scr" MV_SHOTS="Z:${shots//\//\\}" \
            timeout 300 "$wine" "$window_tests" --gtest_brief=1 --gtest_filter='*HighDpi*'
        status=$?
    else
        status=1
    fi
    DISPLAY=$display "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f > /dev/null 2>&1
    record "windows: configuration window at 192 dpi" $status
    for bmp in "$shots"/*.bmp; do
        [ -f "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
    done
    echo "screenshots: $shots"
fi

summary
exit $failed
