#!/bin/sh
# Runs the whole test suite of a build tree under Wine (inside the session of
# wine-session.sh), once against the build's own Tarvimotor.dll and once
# against each further DLL given, and fails when any run fails. Each DLL that
# passes is noted with its SHA-256, taken before its run, in
# BUILD_DIR/passed-dlls.sha256: make dist packs no other DLL.
#   run-tests.sh BUILD_DIR JOBS [OTHER_DLL...]
set -u
if [ $# -lt 2 ]; then
    echo "usage: run-tests.sh BUILD_DIR JOBS [OTHER_DLL...]" >&2
    exit 2
fi
build=$1
jobs=$2
shift 2

record="$build/passed-dlls.sha256"
rm -f "$record" # a new run: none has passed yet
sha256_of() { sha256sum <"$1" 2>/dev/null | cut -c1-64; }
passed() { printf '%s  %s\n' "$1" "$2" >>"$record"; }

failed=""
echo "== Tests against $build/Tarvimotor.dll"
hash=$(sha256_of "$build/Tarvimotor.dll")
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" &&
    passed "$hash" "$build/Tarvimotor.dll" || failed="$failed $build/Tarvimotor.dll"
for dll in "$@"; do
    if [ ! -f "$dll" ]; then
        echo "There is no $dll to test." >&2
        failed="$failed $dll"
        continue
    fi
    echo "== Tests against $dll"
    TARVIMOTOR_DLL=$(winepath -w "$dll" 2>/dev/null) || TARVIMOTOR_DLL=""
    if [ -z "$TARVIMOTOR_DLL" ]; then
        echo "Wine cannot name $dll." >&2
        failed="$failed $dll"
        continue
    fi
    export TARVIMOTOR_DLL
    hash=$(sha256_of "$dll")
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" &&
        passed "$hash" "$dll" || failed="$failed $dll"
    unset TARVIMOTOR_DLL
done

if [ -n "$failed" ]; then
    echo "Tests failed against:$failed" >&2
    exit 1
fi
echo "All tests passed against $build/Tarvimotor.dll${*:+ and $*}."
