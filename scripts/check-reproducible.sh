#!/bin/sh
# Builds the DLL once more from a copy of the sources at another path, with
# the GNU and the LLVM toolchain, and checks that the results are byte for
# byte the DLLs given.
#   check-reproducible.sh GNU_DLL LLVM_DLL
set -eu
if [ $# -ne 2 ]; then
    echo "usage: check-reproducible.sh GNU_DLL LLVM_DLL" >&2
    exit 2
fi
gnu=$1
llvm=$2
source=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
. "$source/scripts/processes.sh"
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-again.XXXXXX")
# The two builds run side by side, each in a subshell ("PID:START", until
# both have been waited for). Where the script ends before (a signal), they
# get TERM, and, where the script leads a process group of its own (as make
# test starts it), so does all that runs in it: their cmake and compilers.
checks=""
cleanup() {
    trap '' INT TERM HUP
    if [ -n "$checks" ]; then
        if read_stat $$ && [ "$proc_pgrp" = $$ ]; then kill -TERM -$$ 2>/dev/null; fi
        for running in $checks; do signal_process TERM "${running%:*}" "${running#*:}" || true; done
        wait
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
# A signal ends the script (and so its clean-up), not only the build it is in.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The files of the checkout as they are now, committed or not; no build trees.
copy="$scratch/elsewhere/Tarvimotor"
mkdir -p "$copy"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard | tar cf - --null -T - 2>/dev/null) |
        tar xf - -C "$copy"
else
    (cd "$source" && tar cf - --exclude='./build*' .) | tar xf - -C "$copy"
fi

# check NAME TOOLCHAIN EXPECTED: the second build with TOOLCHAIN, its words
# in $scratch/NAME.said; false where it failed or differs.
check() {
    name=$1
    toolchain=$2
    expected=$3
    tree="$scratch/$name"
    if ! cmake -S "$copy" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$scratch/$name.log" 2>&1 ||
       ! cmake --build "$tree" --target Tarvimotor -j 4 >>"$scratch/$name.log" 2>&1; then
        { cat "$scratch/$name.log"; echo "The second $name build failed."; } >"$scratch/$name.said"
        return 1
    elif cmp -s "$tree/Tarvimotor.dll" "$expected"; then
        echo "Reproducible: the $name build at another path gives the same $expected." >"$scratch/$name.said"
    else
        {
            echo "Not reproducible: the $name build at another path differs from $expected:"
            cmp "$tree/Tarvimotor.dll" "$expected" || true
        } >"$scratch/$name.said" 2>&1
        return 1
    fi
}
# The two side by side; each says its words once it has ended, in turn.
(trap - EXIT INT TERM HUP; check GNU mingw-i686.cmake "$gnu") &
gnu_check=$!
checks="$gnu_check:$(start_time "$gnu_check")"
(trap - EXIT INT TERM HUP; check LLVM llvm-i686.cmake "$llvm") &
llvm_check=$!
checks="$checks $llvm_check:$(start_time "$llvm_check")"
status=0
for checked in "GNU:$gnu_check" "LLVM:$llvm_check"; do
    if wait "${checked#*:}"; then
        cat "$scratch/${checked%:*}.said"
    else
        cat "$scratch/${checked%:*}.said" >&2
        status=1
    fi
done
checks=""
exit $status
