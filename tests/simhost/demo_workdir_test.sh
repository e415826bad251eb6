#!/bin/sh
# The demo of make runs in a working directory of its own: the settings a
# user keeps in the simulator's default working directory stay as they are.
# Runs inside the Wine session of the tests.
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
mkdir -p "$default"
saved=""
[ -f "$default/Tarvimotor.ini" ] && saved=$(cat "$default/Tarvimotor.ini")
marker="[SatPositions]
7=0130"
printf '%s\n' "$marker" >"$default/Tarvimotor.ini"

out=$(sh "$source/tools/simhost/demo.sh" "$build" 2>&1)
status=$?
now=$(cat "$default/Tarvimotor.ini")
# The user's own file back as it was.
if [ -n "$saved" ]; then printf '%s\n' "$saved" >"$default/Tarvimotor.ini"; else rm -f "$default/Tarvimotor.ini"; fi

if [ "$status" -ne 0 ]; then
    printf '%s\n' "$out" >&2
    echo "FAIL: the demo ended with status $status" >&2
    exit 1
fi
if [ "$now" != "$marker" ]; then
    echo "FAIL: the demo changed $default/Tarvimotor.ini" >&2
    exit 1
fi
case "$out" in
    *"slot 2 linked to 13.0E"*) ;;
    *) printf '%s\n' "$out" >&2; echo "FAIL: the demo did not link its two satellites" >&2; exit 1 ;;
esac
echo "PASS: the demo kept to $build/demo"
