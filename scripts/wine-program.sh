#!/bin/sh
# Runs a Windows program of build folder BUILD_DIR under Wine: where a Wine
# prefix is chosen (WINEPREFIX: inside a session of wine-session.sh, which
# sets it) as it is, elsewhere in a session of BUILD_DIR of its own, never
# in Wine's default prefix (~/.wine). The cross builds' emulator: ctest runs
# the test programs through it and lists their tests with it, so that
# ctest --test-dir build -N in a plain shell lists them in the build's own
# prefix (or says that a session is using the folder now).
#   wine-program.sh BUILD_DIR PROGRAM [ARGUMENT...]
if [ $# -lt 2 ]; then
    echo "usage: wine-program.sh BUILD_DIR PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
build=$1
shift
if [ -n "${WINEPREFIX:-}" ]; then
    exec wine "$@"
fi
exec sh "$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)/wine-session.sh" "$build" wine "$@"
