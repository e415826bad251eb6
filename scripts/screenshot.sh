#!/bin/sh
# Takes a new picture of the configuration dialog for the README: the
# simulator opens it on an Xvfb screen and ImageMagick's import grabs it.
#   scripts/screenshot.sh BUILD_DIR OUTPUT.png
set -eu
build=$1
out=$2
here=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)

# ImageMagick (import, convert) and xwininfo, from Debian's packages.
if ! command -v import >/dev/null 2>&1 || ! command -v xwininfo >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "The screenshot needs ImageMagick and xwininfo: installing imagemagick and x11-utils"
        apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends imagemagick x11-utils
    else
        echo "Install them as root with: apt-get install imagemagick x11-utils" >&2
        exit 1
    fi
fi
# A convert elsewhere on PATH may not be ImageMagick's.
convert=$(command -v convert-im6.q16 || command -v magick || command -v convert)

if [ "${INSIDE_SESSION:-}" != yes ]; then
    INSIDE_SESSION=yes exec sh "$here/scripts/wine-session.sh" "$build" sh "$0" "$build" "$out"
fi

script=$(mktemp)
cat >"$script" <<'SCRIPT'
zap Alpha One
open
type Position 3
type Steps 5
tick Auto Drive
pause 6
close
SCRIPT
# A working directory of its own: the user's sessions keep their links.
wine "$build/simhost.exe" --workdir "$build/screenshot" --fresh "$script" >/dev/null &
sim=$!
# Waits for the dialog to be on the screen.
tries=0
until xwininfo -name "Tarvimotor Configuration" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "the dialog did not appear" >&2; exit 1; }
    sleep 0.1
done
sleep 1
geometry=$(xwininfo -name "Tarvimotor Configuration" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {printf "%dx%d+%d+%d", w, h, x, y}')
mkdir -p "$(dirname "$out")"
import -window root -crop "$geometry" +repage "$out.tmp.png"
"$convert" "$out.tmp.png" -strip "$out"
rm -f "$out.tmp.png" "$script"
wait "$sim"
echo "wrote $out ($geometry)"
