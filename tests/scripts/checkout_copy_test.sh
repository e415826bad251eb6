#!/bin/sh
# A copied or moved checkout builds its own sources: the Makefile, with the
# real cmake, on a small project in a scratch folder whose path holds a
# space (a stand-in set-up; the build copies source.txt and fails on a line
# "#error", as a compiler would). After cp -a, make build in the copy says
# in words that its build folder is configured anew and builds the copy's
# sources, leaving the original's build as it was; after mv, make build
# works at once; a tree configured for its own folders is not configured
# again.
#   checkout_copy_test.sh SOURCE_DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: checkout_copy_test.sh SOURCE_DIR" >&2
    exit 2
fi
source=$1
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-checkout-copy"
unset MAKEFLAGS MAKELEVEL MFLAGS V

original="$scratch/the checkout"
mkdir -p "$original/scripts" "$original/cmake"
cp "$source/Makefile" "$original/Makefile"
cp "$source/scripts/step.sh" "$source/scripts/processes.sh" "$original/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$original/scripts/setup.sh"
: >"$original/cmake/mingw-i686.cmake"
cat >"$original/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.13)
project(copied NONE)
add_custom_command(OUTPUT built.txt
                   COMMAND sh ${CMAKE_SOURCE_DIR}/compile.sh ${CMAKE_SOURCE_DIR}/source.txt built.txt
                   DEPENDS ${CMAKE_SOURCE_DIR}/source.txt)
add_custom_target(compiled ALL DEPENDS built.txt)
EOF
printf '#!/bin/sh\n! grep -q "^#error" "$1" && cp "$1" "$2"\n' >"$original/compile.sh"
echo "the original's source" >"$original/source.txt"

# make_build DIR: make build in DIR; its output in $out, its status in $made.
make_build() {
    out=$(cd "$1" && make build 2>&1)
    made=$?
}
anew="build was configured for the sources in"
# Whether the output said that the build folder is configured anew.
said_anew() {
    case "$out" in *"$anew"*"configured anew"*) return 0 ;; esac
    return 1
}

make_build "$original"
if [ "$made" -ne 0 ] || [ "$(cat "$original/build/built.txt" 2>/dev/null)" != "the original's source" ]; then
    echo "FAIL: make build in the original did not build it (status $made): $out" >&2
    exit 1
fi
built_before=$(ls -l --time-style=full-iso "$original/build/built.txt")

copy="$scratch/the copy"
cp -a "$original" "$copy"
echo "#error" >>"$copy/source.txt"
make_build "$copy"
[ "$made" -ne 0 ] || fail "make build in the copy passed, with an #error in the copy's source: $out"
said_anew || fail "make build in the copy did not say that its build folder is configured anew: $out"
echo "the copy's source" >"$copy/source.txt"
make_build "$copy"
[ "$made" -eq 0 ] || fail "make build in the mended copy failed (status $made): $out"
[ "$(cat "$copy/build/built.txt" 2>/dev/null)" = "the copy's source" ] ||
    fail "make build in the copy did not build the copy's source: $(cat "$copy/build/built.txt" 2>&1)"
grep -q "^CMAKE_HOME_DIRECTORY:INTERNAL=$copy\$" "$copy/build/CMakeCache.txt" ||
    fail "the copy's build folder is not configured for the copy: $(grep CMAKE_HOME_DIRECTORY "$copy/build/CMakeCache.txt")"
make_build "$copy"
case "$out" in
    *"$anew"* | *Configuring*) fail "make build configured the copy's build folder again: $out" ;;
esac
[ "$(ls -l --time-style=full-iso "$original/build/built.txt")" = "$built_before" ] &&
    [ "$(cat "$original/build/built.txt")" = "the original's source" ] ||
    fail "the original's build was touched by the copy's"

moved="$scratch/the moved checkout"
mv "$original" "$moved"
make_build "$moved"
[ "$made" -eq 0 ] || fail "make build after mv failed (status $made): $out"
said_anew || fail "make build after mv did not say that its build folder is configured anew: $out"
[ "$status" -eq 0 ] && echo "PASS: a copied or moved checkout is configured anew and builds its own sources"
exit "$status"
