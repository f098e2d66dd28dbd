#!/usr/bin/env bash
# Mirvane's Windows installers, made by tools/build-msi.sh from the
# cross-builds in build-win64/ and build-win32/:
#   1. their tables, read with msiinfo: files, folders, shortcut, upgrade
#      code, launch conditions, and the machine of the mirvane.scr each carries;
#   2. under Wine (64-bit prefix), with the installers as a user runs them:
#      the 32-bit one refuses 64-bit Windows; a silent install of the 64-bit
#      one puts the saver in the system folder, where it covers the screen,
#      and a shortcut that opens the configuration window; installing it again
#      keeps one product; a silent uninstall removes what the install added
#      and keeps the user's settings; an older then a newer version leave one
#      product; a versioned older mirvane.scr copied into the system folder by
#      hand is replaced; SETSCREENSAVER=1 makes Mirvane the user's screen
#      saver and nothing else (a reinstall with or without UI, a repair, an
#      upgrade, an uninstall) touches that choice.
# Run by run-wine-tests.sh, which exports WINEPREFIX and DISPLAY with a Wine
# session running there and has built the test programs in build-win64/.
# Exits non-zero when any check fails.
set -uo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?run by run-wine-tests.sh, which sets up the Wine prefix}"
: "${DISPLAY:?run by run-wine-tests.sh, which starts the display}"

out=build-msi
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win64/CMakeCache.txt)
product_version=$release
while [ "$(tr -cd . <<< "$product_version" | wc -c)" -lt 2 ]; do product_version+=.0; done
x64_msi="$out/mirvane-$release-x64.msi"
x86_msi="$out/mirvane-$release-x86.msi"
# Fixed for good: installers with another upgrade code would install beside
# the copies users already have instead of replacing them.
x64_upgrade_code="{B5AE4642-F35B-4D35-97DC-96A8693226DF}"
x86_upgrade_code="{59642060-276E-4F46-9428-8B88AF393668}"
# What wine returns for msiexec's exit codes (Unix keeps the low byte).
readonly ok=0 install_failure=$((1603 & 255))

failed=0
check() {   # check NAME COMMAND...: runs a check function, prints its verdict
    local name=$1
    shift
    if "$@"; then
        printf 'PASS  %s\n' "$name"
    else
        printf 'FAIL  %s\n' "$name"
        failed=1
    fi
}
fail() { echo "    $*"; return 1; }
expect_eq() {   # expect_eq WHAT ACTUAL EXPECTED
    [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"
}

# --- the tables --------------------------------------------------------------------------

scratch=$(mktemp -d /tmp/mv-msi.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
sed 's/$/\r/' LICENSE > "$scratch/LICENSE.txt"   # what Windows users get

table() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }   # rows, without the header
property() { table "$1" Property | sed -n "s/^$2\t//p"; }

# check_tables ARCH MSI BUILD_DIR UPGRADE_CODE TEMPLATE SYSTEM_DIR PROGRAM_FILES_DIR COMPONENT_ATTRIBUTES OBJDUMP FORMAT
check_tables() {
    local arch=$1 msi=$2 build=$3 code=$4 template=$5 system=$6 programs=$7 attributes=$8 objdump=$9 format=${10}
    local bad=0
    [ -f "$msi" ] || fail "missing: $msi" || return 1
    expect_eq "platform" "$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')" "$template" || bad=1
    expect_eq "UpgradeCode" "$(property "$msi" UpgradeCode)" "$code" || bad=1
    expect_eq "ProductName" "$(property "$msi" ProductName)" "Mirvane" || bad=1
    expect_eq "ProductVersion" "$(property "$msi" ProductVersion)" "$product_version" || bad=1
    expect_eq "Manufacturer" "$(property "$msi" Manufacturer)" "The Mirvane team" || bad=1
    expect_eq "ALLUSERS (per machine)" "$(property "$msi" ALLUSERS)" "1" || bad=1
    expect_eq "ARPPRODUCTICON" "$(property "$msi" ARPPRODUCTICON)" "mirvane.ico" || bad=1
    property "$msi" ARPCOMMENTS | grep -q "MIT licence" || fail "ARPCOMMENTS does not name the MIT licence" || bad=1
    # No web address until the project has a real one.
    [ -z "$(property "$msi" ARPURLINFOABOUT)" ] || fail "ARPURLINFOABOUT is set" || bad=1
    property "$msi" SecureCustomProperties | tr ';' '\n' | grep -qx SETSCREENSAVER ||
        fail "SETSCREENSAVER is not a secure property" || bad=1
    # The files and where they go. The saver has its version, so that Windows
    # Installer replaces an older versioned copy on disk; a versioned file has
    # no hash.
    expect_eq "files" "$(table "$msi" File | cut -f1-3 | sort | tr '\t\n' ' ;')" \
        "LicenceText Licence LICENSE.txt;MirvaneScr ScreenSaver mirvane.scr;WebEngineScript WebPage engine.js;WebIcon WebPage favicon.png;WebIndex WebPage index.html;WebScript WebPage page.js;WebSources WebPage mirvane-source.tar.gz;WebStyle WebPage page.css;" || bad=1
    expect_eq "mirvane.scr's version" "$(table "$msi" File | awk -F'\t' '$1 == "MirvaneScr" {print $5}')" "$product_version.0" || bad=1
    ! table "$msi" MsiFileHash 2> /dev/null | grep -q '^MirvaneScr	' || fail "mirvane.scr has a file hash" || bad=1
    expect_eq "components" "$(table "$msi" Component | awk -F'\t' '$2 != "" {print $1, $3, $4}' | sort | tr '\n' ';')" \
        "InstallRecord INSTALLDIR $((attributes + 4));Licence INSTALLDIR $attributes;ScreenSaver $system $attributes;WebPage WebFolder $attributes;" || bad=1
    expect_eq "folders" "$(table "$msi" Directory | cut -f1-3 | sort | tr '\t\n' ' ;')" \
        "INSTALLDIR $programs Mirvane;$programs TARGETDIR .;ProgramMenuFolder TARGETDIR .;$system TARGETDIR .;TARGETDIR  SourceDir;WebFolder INSTALLDIR web;" || bad=1
    expect_eq "shortcut" "$(table "$msi" Shortcut | cut -f2-6 | tr '\t' '|')" \
        "ProgramMenuFolder|Mirvane settings|ScreenSaver|[#MirvaneScr]|/c" || bad=1
    # The user's screen saver only through the custom action, run when the
    # command line has SETSCREENSAVER=1: no component writes it (a repair
    # would write it again). The one registry value records the folder, where
    # the saver finds the web page.
    expect_eq "registry" "$(table "$msi" Registry | cut -f2-6 | sort | tr '\t\n' '|;')" \
        '2|Software\Mirvane|InstallDir|[INSTALLDIR]|InstallRecord;' || bad=1
    expect_eq "features (id, level)" "$(table "$msi" Feature | awk -F'\t' '{print $1, $6}' | sort | tr '\n' ';')" \
        "Mirvane 1;" || bad=1
    expect_eq "custom action" "$(table "$msi" CustomAction | awk -F'\t' '$1 == "MakeCurrentScreenSaver" {print $2, $3, $4}')" \
        "65 SetupActions MakeCurrentScreenSaver" || bad=1
    expect_eq "its condition" "$(table "$msi" InstallExecuteSequence | awk -F'\t' '$1 == "MakeCurrentScreenSaver" {print $2}')" \
        'SETSCREENSAVER = "1" AND NOT (REMOVE ~= "ALL")' || bad=1
    # Older versions of the same upgrade code are replaced, newer ones refuse.
    expect_eq "upgrade rows" "$(table "$msi" Upgrade | cut -f1-3,5,7 | sort | tr '\t\n' ' ;')" \
        "$code 0.0.0 $product_version 256 OLDERVERSIONFOUND;$code $product_version  2 NEWERVERSIONFOUND;" || bad=1
    local conditions
    conditions=$(table "$msi" LaunchCondition)
    grep -q "^Installed OR NOT NEWERVERSIONFOUND	" <<< "$conditions" || fail "no refusal of a downgrade" || bad=1
    if [ "$arch" = x86 ]; then
        grep -q "^Installed OR NOT VersionNT64	.*$(basename "$x64_msi")" <<< "$conditions" ||
            fail "no launch condition naming $(basename "$x64_msi"): $conditions" || bad=1
    else
        ! grep -q VersionNT64 <<< "$conditions" || fail "a 64-bit installer refuses 64-bit Windows" || bad=1
    fi
    # The file it carries is the release build's, of the right machine.
    local files="$scratch/$arch"
    mkdir -p "$files"
    msiextract -C "$files" "$msi" > /dev/null || fail "msiextract failed" || return 1
    # msiextract lays out the standard folders as it likes; the names are ours.
    local scr licence
    scr=$(find "$files" -name mirvane.scr)
    licence=$(find "$files" -path '*/Mirvane/LICENSE.txt')
    "$objdump" -f "$scr" | grep -q "file format $format" || fail "the carried mirvane.scr is not $format" || bad=1
    cmp -s "$scr" "$build/bin/mirvane.scr" || fail "the carried mirvane.scr is not $build's" || bad=1
    # Windows text: LICENSE with CRLF ends, and no bare LF.
    cmp -s "$licence" "$scratch/LICENSE.txt" || fail "the carried LICENSE.txt is not LICENSE with CRLF ends" || bad=1
    local page
    for page in index.html engine.js page.js page.css favicon.png mirvane-source.tar.gz; do
        cmp -s "$(find "$files" -path "*/Mirvane/web/$page")" "build-web-installed/site/$page" || fail "the carried web/$page is not build-web's" || bad=1
    done
    [ "$(grep -c $'\r$' "$licence")" = "$(wc -l < "$licence")" ] || fail "LICENSE.txt has lines without a CR" || bad=1
    return $bad
}

echo "--- building the installers"
bash tools/build-msi.sh --skip-build --out "$out"
check "build-msi.sh makes both installers" test -f "$x64_msi" -a -f "$x86_msi"
check "x64 installer: tables and carried file" check_tables x64 "$x64_msi" build-win64 "$x64_upgrade_code" "x64;1033" \
    System64Folder ProgramFiles64Folder 256 x86_64-w64-mingw32-objdump pei-x86-64
check "x86 installer: tables and carried file" check_tables x86 "$x86_msi" build-win32 "$x86_upgrade_code" "Intel;1033" \
    SystemFolder ProgramFilesFolder 0 i686-w64-mingw32-objdump pei-i386

# The same version is the same product however often it is built (so it is
# never installed twice); another version or architecture is another product.
product_codes() {
    local bad=0 same other
    bash tools/build-msi.sh --skip-build --out "$scratch/again" > /dev/null &&
        bash tools/build-msi.sh --skip-build --version 1.2 --out "$scratch/other" > /dev/null || fail "build-msi.sh failed" || return 1
    same=$(property "$scratch/again/$(basename "$x64_msi")" ProductCode)
    other=$(property "$scratch/other/mirvane-1.2-x64.msi" ProductCode)
    expect_eq "product code of a rebuild" "$same" "$(property "$x64_msi" ProductCode)" || bad=1
    [ "$other" != "$same" ] || fail "version 1.2 has the product code of $release" || bad=1
    [ "$(property "$x86_msi" ProductCode)" != "$same" ] || fail "both architectures have one product code" || bad=1
    [ "$(msiinfo suminfo "$scratch/again/$(basename "$x64_msi")" | grep 'Revision number')" != \
      "$(msiinfo suminfo "$x64_msi" | grep 'Revision number')" ] || fail "a rebuild has the same package code" || bad=1
    return $bad
}
check "product codes: one per version and architecture" product_codes

# --- under Wine ----------------------------------------------------------------------------

windows_path() { "$wine" winepath -w "$1" 2> /dev/null | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" 2> /dev/null | tr -d '\r'; }
msiexec() { timeout 300 "$wine" msiexec "$@" > /dev/null 2>&1; }   # a hung install fails, not the stage
reg_value() {   # reg_value KEY NAME: the value's data, nothing when it is missing
    "$wine" reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | sed -n "s/^    $2    REG_[A-Z_]*    //p"
}
desktop='HKCU\Control Panel\Desktop'
desktop_values() { "$wine" reg query "$desktop" 2> /dev/null | tr -d '\r' | sort; }
# The versions of every installed product named Mirvane, one per line.
installed_versions() {
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null | tr -d '\r' |
        awk '/^HKEY_/ {name = ""; version = ""}
             /^    DisplayName    / {name = $3}
             /^    DisplayVersion    / {version = $3}
             name == "Mirvane" && version != "" {print version; name = ""}'
}
uninstall_entry() {   # uninstall_entry NAME: a value of the installed Mirvane's Add/Remove Programs entry
    local key
    key=$("$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null | tr -d '\r' |
        awk '/^HKEY_/ {key = $0} /^    DisplayName    REG_SZ    Mirvane$/ {print key; exit}')
    [ -n "$key" ] && reg_value "$key" "$1"
}
# Every file and folder of drive C:, but the temporary ones.
disk_listing() {
    (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 -printf '%P\n') |
        grep -v -i -E '^(windows/temp|users/[^/]+/(AppData/Local/)?Temp)(/|$)' | sort
}

system_dir="$WINEPREFIX/drive_c/windows/system32"
installed_scr='C:\windows\system32\mirvane.scr'
drive_c=$(realpath "$WINEPREFIX/drive_c")
appdata=$(realpath -q "$(unix_path "$("$wine" cmd /c echo %APPDATA% 2> /dev/null | tr -d '\r')")")
# Windows puts a per-machine shortcut in the common Start menu; Wine in the
# user's. Either is where the Start menu shows it.
shortcut_candidates=("$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Mirvane settings.lnk"
                     "$appdata/Microsoft/Windows/Start Menu/Programs/Mirvane settings.lnk")
shortcut_path() { local f; for f in "${shortcut_candidates[@]}"; do [ -f "$f" ] && echo "$f"; done; }
settings_file="$appdata/Mirvane/control.ini"
[ -d "$appdata" ] || { echo "no %APPDATA% folder in $WINEPREFIX"; exit 1; }

# The user's own choice, which only SETSCREENSAVER=1 may change.
users_choice='C:\windows\system32\users-choice.scr'
saved_desktop=$(desktop_values)
"$wine" reg add "$desktop" /v SCRNSAVE.EXE /d "$users_choice" /f > /dev/null 2>&1
restore_desktop() {
    "$wine" reg delete "$desktop" /v SCRNSAVE.EXE /f > /dev/null 2>&1
    "$wine" reg delete "$desktop" /v ScreenSaveActive /f > /dev/null 2>&1
    local line name type data
    while IFS= read -r line; do   # puts back the two values if the prefix had them
        read -r name type data <<< "$line"
        case "$name" in SCRNSAVE.EXE|ScreenSaveActive)
            "$wine" reg add "$desktop" /v "$name" /t "$type" /d "$data" /f > /dev/null 2>&1 ;;
        esac
    done <<< "$saved_desktop"
}
trap 'restore_desktop; rm -rf "$scratch"' EXIT
desktop_before=$(desktop_values)
expect_desktop_unchanged() {
    [ "$(desktop_values)" = "$desktop_before" ] || fail "$desktop changed: $(diff <(echo "$desktop_before") <(desktop_values) | grep '^[<>]')"
}
expect_installed() {   # expect_installed VERSIONS...: exactly these products are installed
    local expected=""
    [ $# -eq 0 ] || expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    expect_eq "installed Mirvane versions" "$(installed_versions | sort | tr '\n' ' ')" "$expected"
}

echo "--- the 32-bit installer on 64-bit Windows"
refuses_64_bit() {
    MV_X86_MSI=$(windows_path "$x86_msi") MV_X64_MSI_NAME=$(basename "$x64_msi") \
        timeout 120 "$wine" build-win64/bin/mv_win32_install_tests.exe --gtest_brief=1 --gtest_filter='ThirtyTwoBit*' ||
        fail "the refusal test failed"
    local bad=$?
    expect_installed || bad=1
    [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/mirvane.scr" ] || fail "mirvane.scr landed in SysWOW64" || bad=1
    return $bad
}
check "x86 installer stops on 64-bit Windows, naming the x64 one" refuses_64_bit

echo "--- silent install of the 64-bit installer"
# The user's settings, which uninstall must keep.
mkdir -p "$(dirname "$settings_file")"
printf '[Mirvane]\r\npreset=5\r\npreset_num=0\r\n' > "$settings_file"
disk_before=$(disk_listing)
silent_install() {
    local bad=0
    msiexec /i "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /i /qn status" $? $ok || return 1
    cmp -s "$system_dir/mirvane.scr" build-win64/bin/mirvane.scr || fail "no build-win64 mirvane.scr in system32" || bad=1
    cmp -s "$WINEPREFIX/drive_c/Program Files/Mirvane/LICENSE.txt" "$scratch/LICENSE.txt" || fail "no LICENSE.txt in Program Files\\Mirvane" || bad=1
    cmp -s "$WINEPREFIX/drive_c/Program Files/Mirvane/web/index.html" build-web-installed/site/index.html || fail "no web\\index.html in Program Files\\Mirvane" || bad=1
    # Where the saver finds the page.
    expect_eq "HKLM\\Software\\Mirvane InstallDir" "$(reg_value 'HKLM\Software\Mirvane' InstallDir)" 'C:\Program Files\Mirvane\' || bad=1
    [ -n "$(shortcut_path)" ] || fail "no \"Mirvane settings\" shortcut in the Start menu" || bad=1
    # Exactly what it should add: the saver, the licence, the shortcut, and
    # Windows Installer's copy of the package and of the product's icon.
    local code shortcut added expected
    code=$(property "$x64_msi" ProductCode)
    shortcut=$(shortcut_path)
    added=$(comm -13 <(echo "$disk_before") <(disk_listing) | grep -v -x 'windows/Installer' |
        sed -E 's#^windows/Installer/[0-9a-f]+\.msi$#windows/Installer/(package).msi#')
    expected=$(printf '%s\n' "Program Files/Mirvane" "Program Files/Mirvane/LICENSE.txt" "${shortcut#"$drive_c/"}" \
        "Program Files/Mirvane/web" "Program Files/Mirvane/web/"{index.html,engine.js,page.js,page.css,favicon.png,mirvane-source.tar.gz} \
        windows/system32/mirvane.scr "windows/Installer/(package).msi" "windows/Installer/$code" \
        "windows/Installer/$code/mirvane.ico" | sort)
    [ "$added" = "$expected" ] || fail "the install added: $(echo $added)" || bad=1
    cmp -s "$WINEPREFIX/drive_c/windows/Installer/$code/mirvane.ico" platform/win32/resources/mirvane.ico ||
        fail "the product icon is not mirvane.ico" || bad=1
    # Add/Remove Programs.
    expect_eq "entries" "$(installed_versions)" "$product_version" || bad=1
    expect_eq "Publisher" "$(uninstall_entry Publisher)" "The Mirvane team" || bad=1
    expect_eq "InstallLocation" "$(uninstall_entry InstallLocation)" 'C:\Program Files\Mirvane\' || bad=1
    uninstall_entry Comments | grep -q "MIT licence" || fail "the entry's comments do not name the MIT licence" || bad=1
    expect_eq "URLInfoAbout" "$(uninstall_entry URLInfoAbout)" "" || bad=1
    expect_desktop_unchanged || bad=1
    return $bad
}
check "x64 installer: silent install (files, shortcut, Add/Remove Programs, nothing else)" silent_install

echo "--- the installed saver and its shortcut"
check "installed mirvane.scr /s covers the screen and ends on a key" \
    env MV_SCR="$installed_scr" timeout 300 "$wine" build-win64/bin/mv_win32_window_tests.exe --gtest_brief=1 \
        --gtest_filter='*SaverCoversTheScreenWithTheTileRefusesASecondSaverAndEndsOnAKey'
check "the Start-menu shortcut opens the configuration window" \
    env MV_SCR="$installed_scr" MV_SHORTCUT="$(windows_path "$(shortcut_path)")" \
        timeout 300 "$wine" build-win64/bin/mv_win32_install_tests.exe --gtest_brief=1 --gtest_filter='InstalledShortcut*'

echo "--- the same version again, then a silent uninstall"
install_again() {
    msiexec /i "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /i /qn status" $? $ok || return 1
    expect_installed "$product_version"
}
check "installing the same version again keeps one entry" install_again

silent_uninstall() {
    local bad=0 settings_before
    settings_before=$(md5sum < "$settings_file")
    msiexec /x "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /x /qn status" $? $ok || return 1
    expect_installed || bad=1
    [ -z "$(shortcut_path)" ] || fail "the shortcut is still there" || bad=1
    # All the install added is gone, and nothing else went.
    local changed
    changed=$(diff <(echo "$disk_before") <(disk_listing) | grep '^[<>]')
    [ -z "$changed" ] || fail "the disk differs from before the install: $(echo $changed)" || bad=1
    [ "$(md5sum < "$settings_file" 2> /dev/null)" = "$settings_before" ] || fail "$settings_file changed" || bad=1
    expect_desktop_unchanged || bad=1
    return $bad
}
check "silent uninstall removes what the install added and keeps %APPDATA%\\Mirvane" silent_uninstall

echo "--- a hand-copied mirvane.scr in the system folder"
# The README's way without the installer, with another release: the same
# file with another minor version in its version resource. Windows Installer
# compares it with the package's version: an older file is replaced, a newer
# one kept (without the version in the package, Windows keeps either, as an
# unversioned file never replaces a versioned one; Wine replaces either).
hand_copied() {   # hand_copied MINOR: the build's mirvane.scr as version 1.MINOR
    local at
    cp build-win64/bin/mirvane.scr "$scratch/hand-copied.scr"
    at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$scratch/hand-copied.scr" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || fail "no fixed version information in mirvane.scr" || return 1
    # The minor numbers of the file and product versions.
    printf "\\x$(printf %02x "$1")" | dd of="$scratch/hand-copied.scr" bs=1 seek=$((at + 8)) conv=notrunc status=none
    printf "\\x$(printf %02x "$1")" | dd of="$scratch/hand-copied.scr" bs=1 seek=$((at + 16)) conv=notrunc status=none
    cmp -s "$scratch/hand-copied.scr" build-win64/bin/mirvane.scr && fail "the version did not change" && return 1
    cp "$scratch/hand-copied.scr" "$system_dir/mirvane.scr"
}
install_over_hand_copied() {   # install_over_hand_copied MINOR EXPECTED_FILE
    local bad=0
    hand_copied "$1" || return 1
    msiexec /i "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /i /qn status" $? $ok || bad=1
    cmp -s "$system_dir/mirvane.scr" "$2" || fail "version 1.$1 on disk: mirvane.scr is not $2" || bad=1
    msiexec /x "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /x /qn status" $? $ok || bad=1
    expect_installed || bad=1
    rm -f "$system_dir/mirvane.scr"
    return $bad
}
check "installing over a hand-copied older mirvane.scr replaces it" install_over_hand_copied 2 build-win64/bin/mirvane.scr
check "installing over a hand-copied newer mirvane.scr keeps it" install_over_hand_copied 4 "$scratch/hand-copied.scr"

echo "--- an older version, SETSCREENSAVER=1, then the newer version"
older=1.2
bash tools/build-msi.sh --skip-build --version "$older" --out "$scratch/older" > /dev/null
older_msi="$scratch/older/mirvane-$older-x64.msi"
older_with_property() {
    local bad=0
    [ -f "$older_msi" ] || fail "build-msi.sh made no $older_msi" || return 1
    msiexec /i "$(windows_path "$older_msi")" /qn SETSCREENSAVER=1
    expect_eq "msiexec /i /qn SETSCREENSAVER=1 status" $? $ok || return 1
    expect_installed "$older.0" || bad=1
    expect_eq "SCRNSAVE.EXE" "$(reg_value "$desktop" SCRNSAVE.EXE)" "$installed_scr" || bad=1
    expect_eq "ScreenSaveActive" "$(reg_value "$desktop" ScreenSaveActive)" "1" || bad=1
    return $bad
}
check "SETSCREENSAVER=1 makes Mirvane the user's screen saver" older_with_property

# The user then picks another saver; nothing but another install asking for
# it may take that back.
"$wine" reg add "$desktop" /v SCRNSAVE.EXE /d "$users_choice" /f > /dev/null 2>&1
desktop_before=$(desktop_values)
keeps_choice() {   # keeps_choice MSIEXEC_ARGUMENTS...: runs msiexec, then the choice must be the user's
    msiexec "$@"
    expect_eq "msiexec $* status" $? $ok || return 1
    expect_installed "$older.0" && expect_desktop_unchanged
}
older_path=$(windows_path "$older_msi")
check "installing the same version again (/qn) keeps the user's choice" keeps_choice /i "$older_path" /qn
check "installing the same version again with its UI keeps the user's choice" keeps_choice /i "$older_path"
# Repairs, as msiexec /f asks for them (Wine 8's msiexec /f ends with status
# 1 here and repairs nothing, so the properties that /f sets are given to
# /i): the default repair, which writes the user's registry values again
# (u), and one that replaces every file (a).
check "a repair (REINSTALLMODE=omus) keeps the user's choice" keeps_choice /i "$older_path" REINSTALL=ALL REINSTALLMODE=omus /qn
check "a repair of every file (REINSTALLMODE=amus) keeps the user's choice" keeps_choice /i "$older_path" REINSTALL=ALL REINSTALLMODE=amus /qn
newer_replaces_older() {
    local bad=0
    msiexec /i "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /i /qn status" $? $ok || return 1
    expect_installed "$product_version" || bad=1
    cmp -s "$system_dir/mirvane.scr" build-win64/bin/mirvane.scr || fail "no mirvane.scr after the upgrade" || bad=1
    [ -n "$(shortcut_path)" ] || fail "no shortcut after the upgrade" || bad=1
    expect_desktop_unchanged || bad=1
    return $bad
}
check "the newer version replaces the older, leaving one product" newer_replaces_older
older_refused() {
    msiexec /i "$(windows_path "$older_msi")" /qn
    expect_eq "msiexec /i older /qn status" $? $install_failure || return 1
    expect_installed "$product_version"
}
check "the older version does not install over the newer" older_refused
uninstall_keeps_choice() {
    msiexec /x "$(windows_path "$x64_msi")" /qn
    expect_eq "msiexec /x /qn status" $? $ok || return 1
    expect_installed && expect_desktop_unchanged
}
check "uninstalling leaves the user's screen-saver choice" uninstall_keeps_choice

exit $failed
