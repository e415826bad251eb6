#!/bin/sh
# The build's programs in a folder whose path holds Greek and Japanese
# letters and a space, as in a checkout there: beyond the ANSI code page
# (1252 under Wine), so that only a program that opens its paths by their
# wide names finds them.
#   tests: the test program finds and loads the DLL beside it, and the one
#          that TARVIMOTOR_DLL names in another such folder;
#   simhost: the simulator loads the DLL beside it, reads the script and the
#          channel list from such a folder, keeps the plug-in's settings and
#          the positioner's memory in a working directory there, says their
#          paths in UTF-8 as Linux names them, and checks the settings file;
#   zip: zip_times fixes an archive there, as make dist runs it.
# Runs in the Wine session of the tests.
#   letters_test.sh CASE BUILD_DIR    (CASE: tests | simhost | zip)
set -u
if [ $# -ne 2 ]; then
    echo "usage: letters_test.sh tests|simhost|zip BUILD_DIR" >&2
    exit 2
fi
build=$2
. "$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)/scratch.sh"
scratch_folder tarvimotor-letters
folder="$scratch/Ελληνικά 日本語 ü"
mkdir -p "$folder/bin" "$folder/other"
# The Windows name of a Linux path.
windows() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# Runs a Wine program: its output, without carriage returns, in $out, its
# status in $ran.
run() {
    "$@" >"$scratch/out" 2>&1
    ran=$?
    out=$(tr -d '\r' <"$scratch/out")
}
# Whether text $1 holds text $2, byte for byte.
holds() {
    case "$1" in *"$2"*) return 0 ;; esac
    return 1
}

case $1 in
tests)
    cp "$build/tarvimotor_tests.exe" "$build/Tarvimotor.dll" "$folder/bin/"
    cp "$build/Tarvimotor.dll" "$folder/other/"
    # Suites that load the DLL as a program, as a data file and as a file.
    suites="Resources ExportTable HostCallsBack"
    filter=$(echo "$suites" | sed 's/\([A-Za-z]*\)/\1.*/g; s/ /:/g')
    for dll in "" "$(windows "$folder/other/Tarvimotor.dll")"; do
        run env ${dll:+TARVIMOTOR_DLL="$dll"} wine "$folder/bin/tarvimotor_tests.exe" --gtest_filter="$filter"
        where=${dll:-beside it}
        for suite in $suites; do
            holds "$out" "[       OK ] $suite." || fail "no test of $suite passed with the DLL $where"
        done
        if [ "$ran" -ne 0 ] || holds "$out" "[  FAILED  ]"; then
            fail "the tests failed with the DLL $where:"
            printf '%s\n' "$out" >&2
        fi
    done
    ;;
simhost)
    cp "$build/simhost.exe" "$build/Tarvimotor.dll" "$folder/bin/"
    mkdir "$folder/work"
    printf '[Parameters]\r\nPosition=0\r\nSteps=1\r\nAutoDrive=On\r\n[SatPositions]\r\n5=0192\r\n' \
        >"$folder/work/Tarvimotor.ini"
    printf 'Nachrichten = 19.2E\r\n' >"$folder/channels ü.txt"
    printf 'zap Nachrichten\r\n' >"$folder/script ü.txt"
    work=$(windows "$folder/work")
    run sh -c 'cd "$1" && shift && exec "$@"' sh "$folder" \
        wine "$folder/bin/simhost.exe" --workdir "$work" --channels "channels ü.txt" "script ü.txt"
    [ "$ran" -eq 0 ] || fail "the session ended with status $ran"
    for said in "plug-in \"Tarvimotor\" from $(windows "$folder/bin/Tarvimotor.dll")" \
        "working directory: $work (on Linux: $folder/work)" \
        "the plug-in will read Tarvimotor.ini: Position 0, Steps 1, Auto Drive on" \
        "slot 5 is linked to 19.2E" "settings file $work\\Tarvimotor.ini (on Linux: $folder/work/Tarvimotor.ini):" \
        "Position=5 Steps=1 AutoDrive=On"; do
        holds "$out" "$said" || fail "the session did not say: $said"
    done
    [ -f "$folder/work/Positioner.ini" ] || fail "the positioner's memory was not kept in the working directory"
    [ "$status" -eq 0 ] || printf '%s\n' "$out" >&2
    # (Status 0: nothing to change; 1: something is.)
    run wine "$folder/bin/simhost.exe" --check "$work\\Tarvimotor.ini"
    if [ "$ran" -gt 1 ] || ! holds "$out" "$work\\Tarvimotor.ini (on Linux: $folder/work/Tarvimotor.ini), as the plug-in reads it:"; then
        fail "the settings check did not read the file (status $ran):"
        printf '%s\n' "$out" >&2
    fi
    ;;
zip)
    cp "$build/zip_times.exe" "$folder/bin/"
    echo "a file to pack" >"$folder/packed ü.txt"
    (cd "$folder" && cmake -E tar cf "archive ü.zip" --format=zip "packed ü.txt") || fail "cmake wrote no archive"
    run wine "$folder/bin/zip_times.exe" "$(windows "$folder/archive ü.zip")"
    [ "$ran" -eq 0 ] || fail "zip_times did not fix the archive (status $ran): $out"
    ;;
*)
    echo "letters_test.sh: unknown case $1" >&2
    exit 2
    ;;
esac
exit "$status"
