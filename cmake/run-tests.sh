#!/bin/sh
# Runs the whole test suite of a build tree under Wine (inside the session of
# wine-session.sh), once against the build's own Tarvimotor.dll and once
# against each further DLL given, and fails when any run fails. The passes
# run side by side: the first in this session, each further one in a Wine
# session of its own (display, Wine server and prefix) on the folder
# BUILD_DIR/pass-N, whose CTestTestfile.cmake points at the build's tests
# (less those of the scripts, label scripts, which test no DLL).
# With --reproducible, check-reproducible.sh checks the build's DLL and the
# one other DLL beside them. Each DLL that passes is noted with its SHA-256,
# taken before its run, in BUILD_DIR/passed-dlls.sha256: make dist packs no
# other DLL.
#   run-tests.sh [--reproducible] BUILD_DIR JOBS [OTHER_DLL...]
set -u
reproducible=no
if [ "${1:-}" = --reproducible ]; then
    reproducible=yes
    shift
fi
if [ $# -lt 2 ] || { [ "$reproducible" = yes ] && [ $# -ne 3 ]; }; then
    echo "usage: run-tests.sh [--reproducible] BUILD_DIR JOBS [OTHER_DLL...]" >&2
    echo "  (--reproducible: exactly one OTHER_DLL, built with the other toolchain)" >&2
    exit 2
fi
build=$1
jobs=$2
shift 2
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)

record="$build/passed-dlls.sha256"
rm -f "$record" # a new run: none has passed yet
sha256_of() { sha256sum <"$1" 2>/dev/null | cut -c1-64; }
passed() { printf '%s  %s\n' "$1" "$2" >>"$record"; }

# A process that a shell starts in the background ignores SIGINT; env gives
# it back the default, so that Ctrl-C reaches ctest too.
if env --default-signal=INT true 2>/dev/null; then
    default_int="env --default-signal=INT"
else
    default_int=""
fi
pids=""
stop() {
    trap '' INT TERM HUP
    for pid in $pids; do kill -"$1" "$pid" 2>/dev/null; done
    wait
    exit "$2"
}
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM
trap 'stop HUP 129' HUP

# pass DLL DIR: the whole suite against DLL, with the ctest folder DIR: the
# build itself for its own DLL, else a pass folder in a session of its own.
pass() {
    if [ ! -f "$1" ]; then
        echo "There is no $1 to test." >&2
        return 1
    fi
    hash=$(sha256_of "$1")
    if [ "$2" = "$build" ]; then
        $default_int ctest --test-dir "$2" --output-on-failure --no-tests=error -j "$jobs"
    else
        # The DLL as Wine names it in that session.
        $default_int sh "$here/wine-session.sh" --keep-desktop "$build/keep_desktop.exe" "$2" sh -c '
            TARVIMOTOR_DLL=$(winepath -w "$1" 2>/dev/null) || TARVIMOTOR_DLL=""
            if [ -z "$TARVIMOTOR_DLL" ]; then echo "Wine cannot name $1." >&2; exit 1; fi
            export TARVIMOTOR_DLL
            shift
            exec "$@"' sh "$1" ctest --test-dir "$2" --output-on-failure --no-tests=error -j "$jobs" -LE scripts
    fi && passed "$hash" "$1"
}

# The test lists are brought up to date once, before the passes read them.
ctest --test-dir "$build" -N >/dev/null 2>&1

# The further passes and the reproducibility check write logs, shown when
# the first pass, which shows its own as it goes, has ended.
n=1
for dll in "$@"; do
    n=$((n + 1))
    dir="$build/pass-$n"
    mkdir -p "$dir"
    absolute=$(CDPATH='' cd -- "$build" && pwd | sed 's/[\\"$]/\\&/g')
    printf '# The tests of %s, run against another DLL.\nsubdirs("%s")\n' "$build" "$absolute" >"$dir/CTestTestfile.cmake"
    pass "$dll" "$dir" >"$dir/log" 2>&1 &
    pids="$pids $!"
done
if [ "$reproducible" = yes ]; then
    $default_int sh "$here/check-reproducible.sh" "$build/Tarvimotor.dll" "$1" >"$build/reproducible.log" 2>&1 &
    reproducible=$!
    pids="$pids $reproducible"
fi

failed=""
echo "== Tests against $build/Tarvimotor.dll"
pass "$build/Tarvimotor.dll" "$build" &
first=$!
pids="$first $pids"
wait "$first" || failed="$failed $build/Tarvimotor.dll"
n=1
for dll in "$@"; do
    n=$((n + 1))
    echo "== Tests against $dll"
    wait "$(echo $pids | cut -d' ' -f$n)" || failed="$failed $dll"
    cat "$build/pass-$n/log"
done
if [ "$reproducible" != no ]; then
    wait "$reproducible" || failed="$failed (a rebuild)"
    cat "$build/reproducible.log"
fi

if [ -n "$failed" ]; then
    echo "Tests failed against:$failed" >&2
    exit 1
fi
echo "All tests passed against $build/Tarvimotor.dll${*:+ and $*}."
