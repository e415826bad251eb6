#!/bin/sh
# Runs a command inside a display and a Wine session of the build tree:
# Xvfb first (a wineserver started without DISPLAY gives every later window
# no display), then a persistent wineserver with the build's own prefix, then
# the command; both are stopped afterwards. One session at a time per build
# tree: a second one refuses at once and leaves the first alone.
usage() {
    cat >&2 <<'USAGE'
usage: sh cmake/wine-session.sh [--use-display] BUILD_DIR COMMAND [ARGUMENT...]
  Runs COMMAND (for example: wine BUILD_DIR/simhost.exe demo.txt) on a private
  Xvfb screen with the Wine prefix BUILD_DIR/wineprefix.
  --use-display  where DISPLAY is set, show the windows there instead
USAGE
    exit 2
}
set -eu

use_display=no
case "${1:-}" in
    --use-display) use_display=yes; shift ;;
    -h|--help) usage ;;
    -*) echo "wine-session.sh: unknown option $1" >&2; usage ;;
esac
[ $# -ge 2 ] || usage
if [ ! -d "$1" ]; then
    echo "wine-session.sh: there is no build folder $1 (run make build first)" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shift

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No mono or gecko installer prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The session's lock: a folder made atomically, with the owner's process id.
lock="$build/.wine-session"
if ! mkdir "$lock" 2>/dev/null; then
    owner=$(cat "$lock/pid" 2>/dev/null || true)
    if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then
        echo "Another Wine session (process $owner) is using $build now: wait until it ends, or use another build folder." >&2
        exit 3
    fi
    # Left behind by a session that was killed: taken over.
    rm -rf "$lock"
    mkdir "$lock"
fi
echo $$ >"$lock/pid"

xvfb_pid=""
command_pid=""
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$lock"
}
trap cleanup EXIT
# Ctrl-C reaches the command too, which ends its session itself (the
# simulator stops the plug-in first); the display and the server stay until
# it has.
trap 'if [ -n "$command_pid" ]; then wait "$command_pid" 2>/dev/null || true; fi; exit 130' INT
trap 'exit 143' TERM

if [ "$use_display" = yes ] && [ -n "${DISPLAY:-}" ]; then
    echo "Showing the windows on display $DISPLAY"
else
    # Xvfb picks a free display and tells its number; 24-bit so that
    # screenshots show the dialog's real colours; a black root so that a
    # screenshot can be trimmed to the windows. In a session of its own, so
    # that Ctrl-C at the terminal does not take the screen away.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$lock/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$lock/display" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(cat "$lock/display")"
    export DISPLAY
fi

mkdir -p "$WINEPREFIX"
if ! wineserver -p; then
    echo "The Wine server for $WINEPREFIX did not start." >&2
    exit 1
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
fi
# Without a window manager, Wine waits at every show or hide of a managed
# window; unmanaged windows need no wait.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# In the background so that the traps above run at once; standard input
# stays the session's (a background command would get none).
exec 3<&0
"$@" <&3 3<&- &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
