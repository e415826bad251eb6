#!/bin/sh
# The Makefile, in a scratch tree whose path holds a space, with a stand-in
# set-up, cmake and runner.
#   only: make test T=REGEX hands REGEX to the runner as it was written ($,
#     | and ' kept); a T that holds nothing is refused in words before
#     anything runs; without T the whole run
#   locked: make dist, make and make bench, while another session holds the
#     build folder's lock (as make test does), refuse at once, in words,
#     and build nothing (the real session script, which takes the lock
#     before it builds)
#   makefile_selection_test.sh CASE SOURCE_DIR
set -u
if [ $# -ne 2 ]; then
    echo "usage: makefile_selection_test.sh only|locked SOURCE_DIR" >&2
    exit 2
fi
source=$2
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-makefile-selection"
unset MAKEFLAGS MAKELEVEL MFLAGS V T

dir="$scratch/the tree"
mkdir -p "$dir/scripts" "$scratch/bin"
cp "$source/Makefile" "$dir/Makefile"
cp "$source/scripts/step.sh" "$source/scripts/processes.sh" "$dir/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$dir/scripts/setup.sh"
# cmake: each call noted; a configure writes what a real one leaves.
cat >"$scratch/bin/cmake" <<EOF
#!/bin/sh
echo "\$*" >>"$scratch/cmake.calls"
if [ "\$1" = -S ]; then mkdir -p "\$4"; : >"\$4/CMakeCache.txt"; : >"\$4/cmake_install.cmake"; fi
exit 0
EOF
chmod +x "$scratch/bin/cmake"
PATH="$scratch/bin:$PATH"
make_in() {
    (cd "$dir" && exec make "$@")
}

case $1 in
only)
    # The session runs its command; the runner notes its arguments.
    cat >"$dir/scripts/wine-session.sh" <<'EOF'
#!/bin/sh
while [ $# -gt 0 ]; do
    case "$1" in --first | --keep-desktop | --share-prefix) shift 2 ;; --*) shift ;; *) break ;; esac
done
shift
exec "$@"
EOF
    cat >"$dir/scripts/run-tests.sh" <<EOF
#!/bin/sh
for argument in "\$@"; do printf '[%s]' "\$argument"; done >"$scratch/runner.arguments"
EOF
    for regex in '^Foo$|Bar' "Bar's" '\.Baz/.*  # GetParam\(\) = X$'; do
        rm -f "$scratch/runner.arguments"
        out=$(make_in test T="$regex" 2>&1) || fail "make test T=$regex failed: $out"
        case "$(cat "$scratch/runner.arguments" 2>/dev/null)" in
            "[--only][$regex][build]"*) ;;
            *) fail "make test T=$regex gave the runner: $(cat "$scratch/runner.arguments" 2>/dev/null)" ;;
        esac
    done
    for blank in '' ' '; do
        rm -f "$scratch/runner.arguments" "$scratch/cmake.calls"
        out=$(make_in test T="$blank" 2>&1)
        made=$?
        [ "$made" -ne 0 ] || fail "make test T='$blank' passed"
        case "$out" in
            "T is empty: "*) ;;
            *) fail "make test T='$blank' did not say that T is empty: $out" ;;
        esac
        [ ! -e "$scratch/runner.arguments" ] && [ ! -e "$scratch/cmake.calls" ] ||
            fail "make test T='$blank' ran something: $(cat "$scratch/runner.arguments" "$scratch/cmake.calls" 2>/dev/null)"
    done
    rm -f "$scratch/runner.arguments"
    out=$(make_in test 2>&1) || fail "make test failed: $out"
    case "$(cat "$scratch/runner.arguments" 2>/dev/null)" in
        "[--reproducible][build]"*) ;;
        *) fail "make test without T gave the runner: $(cat "$scratch/runner.arguments" 2>/dev/null)" ;;
    esac
    ;;
locked)
    cp "$source/scripts/wine-session.sh" "$dir/scripts/"
    mkdir -p "$dir/build"
    # The other session: a process that holds the lock (it becomes sleep).
    sh -c 'exec 9>>"$1" && flock 9 && exec sleep 60' sh "$dir/build/.wine-session.lock" &
    holder=$!
    trap 'kill "$holder" 2>/dev/null; rm -rf "$scratch"' EXIT
    tenths=0
    while flock -n "$dir/build/.wine-session.lock" true; do
        tenths=$((tenths + 1))
        [ "$tenths" -le 100 ] || { fail "the stand-in session did not take the lock"; break; }
        sleep 0.1
    done
    for target in dist all bench; do
        rm -f "$scratch/cmake.calls"
        started=$(date +%s)
        out=$(make_in "$target" 2>&1)
        made=$?
        [ "$made" -ne 0 ] || fail "make $target passed while another session held the lock"
        case "$out" in
            *"Another Wine session"*"is using"*) ;;
            *) fail "make $target did not say that another session is using the build folder: $out" ;;
        esac
        [ ! -e "$scratch/cmake.calls" ] || fail "make $target built while another session held the lock: $(cat "$scratch/cmake.calls")"
        [ $(($(date +%s) - started)) -le 10 ] || fail "make $target did not refuse at once"
    done
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    ;;
*)
    echo "makefile_selection_test.sh: unknown case $1" >&2
    exit 2
    ;;
esac
[ "$status" -eq 0 ] && echo "PASS: $1"
exit "$status"
