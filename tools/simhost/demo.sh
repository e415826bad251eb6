#!/bin/sh
# The demo session of make, inside a Wine session: the simulator runs
# tools/simhost/demo.txt in a working directory of its own (BUILD_DIR/demo),
# so that the links of the user's own sessions stay as they are.
#   tools/simhost/demo.sh BUILD_DIR [DELAY_MS]
set -eu
if [ $# -lt 1 ]; then
    echo "usage: tools/simhost/demo.sh BUILD_DIR [DELAY_MS]" >&2
    exit 2
fi
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
exec wine "$1/simhost.exe" ${TARVIMOTOR_DLL:+--plugin "$TARVIMOTOR_DLL"} --workdir "$1/demo" --fresh \
    --delay "${2:-0}" "$here/demo.txt"
