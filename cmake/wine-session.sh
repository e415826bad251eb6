#!/bin/sh
# Runs a command inside a display and a Wine session of the build tree:
# Xvfb first (a wineserver started without DISPLAY gives every later window
# no display), then a persistent wineserver with the build's own prefix, then
# the command; both are stopped afterwards.
#   wine-session.sh [--use-display] BUILD_DIR COMMAND...
# --use-display: where DISPLAY is set already, the windows go there (to be
# watched) and no Xvfb is started.
set -eu

use_display=no
if [ "$1" = "--use-display" ]; then
    use_display=yes
    shift
fi
build=$(cd "$1" && pwd)
shift

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No mono or gecko installer prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$build/.xvfb-display"
}
trap cleanup EXIT INT TERM

if [ "$use_display" = yes ] && [ -n "${DISPLAY:-}" ]; then
    echo "Showing the windows on display $DISPLAY"
else
    # Xvfb picks a free display and tells its number; 24-bit so that
    # screenshots show the dialog's real colours; a black root so that a
    # screenshot can be trimmed to the windows.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$build/.xvfb-display" >/dev/null 2>&1 &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$build/.xvfb-display" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(cat "$build/.xvfb-display")"
    export DISPLAY
fi

mkdir -p "$WINEPREFIX"
wineserver -p
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
fi
# Without a window manager, Wine waits at every show or hide of a managed
# window; unmanaged windows need no wait.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

"$@"
