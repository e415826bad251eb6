#!/bin/sh
# The release archive's demo as a Windows user runs it: "demo" in the
# archive's folder, twice, with a session of the user's own in between. Both
# demo runs print the same, the first channel change finds Auto Drive off as
# the demo's comment says, and the user's own settings and stored slots in
# the default working directory are as the user's session left them. The
# folders are a scratch copy of the archive's files and a TEMP of its own.
# Runs in the Wine session of the tests.
#   archive_demo_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor archive demo"

if [ -n "${TARVIMOTOR_DLL:-}" ]; then
    dll=$(winepath -u "$TARVIMOTOR_DLL" 2>/dev/null)
else
    dll="$build/Tarvimotor.dll"
fi
folder="$scratch/archive"
mkdir "$folder" "$scratch/temp"
cp "$build/simhost.exe" "$dll" "$source/tools/simhost/demo.txt" "$source/tools/simhost/demo.bat" "$folder/" || exit 1
# The user's prompt: TEMP of its own, in the archive's folder.
printf '@echo off\r\nset "TEMP=%%~dp0temp"\r\nset "TMP=%%~dp0temp"\r\ncd /d "%%~dp0archive"\r\n%%*\r\n' >"$scratch/prompt.bat"
prompt=$(winepath -w "$scratch/prompt.bat")
# run NAME COMMAND...: its output, without carriage returns, in NAME.
run() {
    out="$scratch/$1"
    shift
    wine cmd /c "$prompt" "$@" 2>&1 | tr -d '\r' >"$out"
}

run first demo
grep -q 'session: ' "$scratch/first" || { cat "$scratch/first" >&2; echo "FAIL: the archive's demo did not run" >&2; exit 1; }
printf 'zap Cosmo Kids\nopen\ntype Position 1\npress Drive / East\nwait 12\npress Drive / Stop\npress Store\npress Save\ntick Auto Drive\nclose\n' \
    >"$folder/mine.txt"
run mine simhost.exe mine.txt
own="$scratch/temp/tarvimotor-simhost"
if [ ! -f "$own/Tarvimotor.ini" ] || [ ! -f "$own/Positioner.ini" ]; then
    cat "$scratch/mine" >&2
    echo "FAIL: the user's own session wrote no files in $own" >&2
    exit 1
fi
cp "$own/Tarvimotor.ini" "$scratch/mine.ini"
cp "$own/Positioner.ini" "$scratch/mine-positioner.ini"
run second demo

if ! cmp -s "$scratch/first" "$scratch/second"; then
    diff "$scratch/first" "$scratch/second" >&2
    fail "the archive's demo printed otherwise the second time"
fi
cmp -s "$scratch/mine.ini" "$own/Tarvimotor.ini" || fail "the demo changed the user's own Tarvimotor.ini"
cmp -s "$scratch/mine-positioner.ini" "$own/Positioner.ini" || fail "the demo changed the user's own Positioner.ini"
grep -q 'working directory: .*tarvimotor-demo' "$scratch/second" || fail "the demo ran outside a folder of its own"
grep -A1 'channel "Alpha One" on 19.2E' "$scratch/second" | grep -q 'nothing to send: Auto Drive is off' ||
    fail "the demo's first channel change did not find Auto Drive off, as its comment says"
[ "$status" -eq 0 ] && echo "PASS: the archive's demo printed the same twice, in a folder of its own, and left the user's own session's files alone"
exit "$status"
