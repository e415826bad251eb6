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
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-again.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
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

status=0
check() {
    name=$1
    toolchain=$2
    expected=$3
    tree="$scratch/$name"
    if ! cmake -S "$copy" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$scratch/$name.log" 2>&1 ||
       ! cmake --build "$tree" --target Tarvimotor >>"$scratch/$name.log" 2>&1; then
        cat "$scratch/$name.log" >&2
        echo "The second $name build failed." >&2
        status=1
    elif cmp -s "$tree/Tarvimotor.dll" "$expected"; then
        echo "Reproducible: the $name build at another path gives the same $expected."
    else
        echo "Not reproducible: the $name build at another path differs from $expected:" >&2
        cmp "$tree/Tarvimotor.dll" "$expected" >&2 || true
        status=1
    fi
}
check GNU mingw-i686.cmake "$gnu"
check LLVM llvm-i686.cmake "$llvm"
exit $status
