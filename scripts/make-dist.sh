#!/bin/sh
# make dist: the release archive OUT/NAME.zip (make-dist.cmake writes it) of
# DLL and the files that CONTENTS names, but only when PASSED, the record of
# the last test run, holds the SHA-256 of DLL: an archive is never made of a
# DLL that the tests have not passed as it is now. A refusal is one line in
# words and a failing status; an archive written before is removed then.
#   make-dist.sh CONTENTS DLL PASSED OUT
set -u
if [ $# -ne 4 ]; then
    echo "usage: make-dist.sh CONTENTS DLL PASSED OUT" >&2
    exit 2
fi
contents=$1 dll=$2 passed=$3 out=$4
script="$(CDPATH='' cd -- "$(dirname -- "$0")/../cmake" && pwd)/make-dist.cmake"

# pack [-D REMOVE_ONLY=ON]: make-dist.cmake with these files.
pack() {
    cmake -D "CONTENTS=$contents" -D "DLL=$dll" -D "OUT=$out" "$@" -P "$script"
}
refuse() {
    pack -D REMOVE_ONLY=ON || exit 1
    echo "$*" >&2
    exit 1
}

if [ ! -f "$dll" ]; then
    refuse "There is no DLL $dll to pack: build it, run make test, then make dist."
fi
hash=$(sha256sum <"$dll" | cut -c1-64)
if [ -z "$hash" ] || ! grep -q "^$hash  " "$passed" 2>/dev/null; then
    refuse "$dll has not passed a whole run of the tests as it is now, so it is not packed." \
        "Run make test (a run of some tests only, make test T=..., counts for none):" \
        "once all the tests pass on this DLL, make dist packs it."
fi
pack
