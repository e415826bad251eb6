#!/bin/sh
# A configure that failed is tried again by the next make (build/ and
# build-llvm/), and a tree whose configure went through is not configured
# again. The Makefile runs in a scratch folder with a stand-in set-up and a
# stand-in cmake whose first configure of each tree fails, as a real one
# does: after it has written its cache.
#   make_configure_test.sh SOURCE_DIR
set -u
source=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvimotor-configure-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$scratch/tree/cmake" "$scratch/bin"
cp "$source/Makefile" "$scratch/tree/Makefile"
printf '#!/bin/sh\nexit 0\n' >"$scratch/tree/cmake/setup.sh"
cat >"$scratch/bin/cmake" <<EOF
#!/bin/sh
log="$scratch/cmake.calls"
if [ "\$1" = --build ]; then
    echo "build \$2" >>"\$log"
    [ -f "\$2/cmake_install.cmake" ]
    exit
fi
# cmake -S . -B TREE ...
tree=\$4
echo "configure \$tree" >>"\$log"
mkdir -p "\$tree/CMakeFiles"
echo cache >"\$tree/CMakeCache.txt"
if [ ! -e "$scratch/\$(basename "\$tree").failed-once" ]; then
    touch "$scratch/\$(basename "\$tree").failed-once"
    exit 1
fi
touch "\$tree/cmake_install.cmake"
EOF
chmod +x "$scratch/bin/cmake"

failures=0
for target in build llvm; do
    tree=build
    [ "$target" = llvm ] && tree=build-llvm
    rm -f "$scratch/cmake.calls"
    first=0
    PATH="$scratch/bin:$PATH" make -C "$scratch/tree" "$target" >"$scratch/first.log" 2>&1 || first=$?
    second=0
    PATH="$scratch/bin:$PATH" make -C "$scratch/tree" "$target" >"$scratch/second.log" 2>&1 || second=$?
    third=0
    PATH="$scratch/bin:$PATH" make -C "$scratch/tree" "$target" >"$scratch/third.log" 2>&1 || third=$?
    calls=$(tr '\n' ' ' <"$scratch/cmake.calls")
    if [ ! -e "$scratch/$tree.failed-once" ] || [ "$first" = 0 ]; then
        echo "FAIL: make $target: the first configure did not fail as it should (status $first): $calls" >&2
        failures=$((failures + 1))
    elif [ "$second" != 0 ] || [ "$third" != 0 ]; then
        echo "FAIL: make $target after a failed configure: status $second, then $third (cmake calls: $calls)" >&2
        cat "$scratch/second.log" >&2
        failures=$((failures + 1))
    elif [ "$calls" != "configure $tree configure $tree build $tree build $tree " ]; then
        echo "FAIL: make $target: cmake calls $calls: not configured again once after the failure, or again after it went through" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo "PASS: a failed configure is tried again by the next make, a good one is kept"
