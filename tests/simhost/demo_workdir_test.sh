#!/bin/sh
# The demo of make runs in a working directory of its own, started afresh:
# the settings a user keeps in the simulator's default working directory
# stay as they are, and a second demo prints the same as the first.
# Runs inside the Wine session of the tests, with a build folder of its own
# that links to the build's simulator and DLL (the demo's folder is the
# build folder's demo/, and another pass may run this test beside it).
#   demo_workdir_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
temp=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
default=$(winepath -u "$temp\\tarvimotor-simhost" 2>/dev/null)
if [ -z "$default" ]; then
    echo "FAIL: Wine did not name the default working directory" >&2
    exit 1
fi
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-demo.XXXXXX") || exit 1
mkdir -p "$default"
# The user's own file back as it was, however this test ends.
if [ -f "$default/Tarvimotor.ini" ]; then cp -p "$default/Tarvimotor.ini" "$scratch/saved.ini"; fi
restore() {
    if [ -f "$scratch/saved.ini" ]; then
        cp -p "$scratch/saved.ini" "$default/Tarvimotor.ini"
    else
        rm -f "$default/Tarvimotor.ini"
    fi
    rm -rf "$scratch"
}
trap restore EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
marker="[SatPositions]
7=0130"
printf '%s\n' "$marker" >"$default/Tarvimotor.ini"

folder="$scratch/build"
mkdir "$folder"
ln -s "$build/simhost.exe" "$folder/simhost.exe"
ln -s "$build/Tarvimotor.dll" "$folder/Tarvimotor.dll"
out=$(sh "$source/tools/simhost/demo.sh" "$folder" 2>&1)
status=$?
now=$(cat "$default/Tarvimotor.ini")

if [ "$status" -ne 0 ]; then
    printf '%s\n' "$out" >&2
    echo "FAIL: the demo ended with status $status" >&2
    exit 1
fi
if [ "$now" != "$marker" ]; then
    echo "FAIL: the demo changed $default/Tarvimotor.ini" >&2
    exit 1
fi
if [ ! -f "$folder/demo/Tarvimotor.ini" ]; then
    printf '%s\n' "$out" >&2
    echo "FAIL: the demo wrote no settings in its own folder demo/" >&2
    exit 1
fi
case "$out" in
    *"slot 2 linked to 13.0E"*) ;;
    *) printf '%s\n' "$out" >&2; echo "FAIL: the demo did not link its two satellites" >&2; exit 1 ;;
esac
# Started afresh, a second demo prints the same as the first.
again=$(sh "$source/tools/simhost/demo.sh" "$folder" 2>&1)
if [ "$again" != "$out" ]; then
    printf '%s\n' "$out" >"$scratch/first.txt"
    printf '%s\n' "$again" >"$scratch/second.txt"
    diff "$scratch/first.txt" "$scratch/second.txt" >&2
    echo "FAIL: a second demo printed otherwise than the first" >&2
    exit 1
fi
echo "PASS: the demo kept to its build folder's demo/, and printed the same twice"
