#!/bin/sh
# The Makefile, run in a scratch tree whose path holds a space, with a
# stand-in set-up, a stand-in cmake that writes a lot, and a stand-in Wine
# session that waits until a signal ends it.
#   makefile_test.sh CASE SOURCE_DIR
#   configure: a configure that failed is tried again by the next make
#     (build/ and build-llvm/), as a real one fails: after it has written its
#     cache; a tree whose configure went through is not configured again
#   quiet: the configure and the build each say one line naming their log
#     and nothing of their output; with V=1 all of it, and the build's
#     commands; a failing step shows its log
#   hup: a HUP or an INT to make's own process (not its group) ends make
#     test within seconds, as a TERM does, each passed on as it is, with a
#     build folder whose path holds a space
#   refused: a path with a single quote, or a TMPDIR that is no folder, is
#     refused in one line of words, before anything runs
set -u
if [ $# -ne 2 ]; then
    echo "usage: makefile_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
case=$1
source=$2
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-makefile-test"
unset MAKEFLAGS MAKELEVEL MFLAGS V

# tree DIR: the Makefile and the step runner in DIR, with the stand-ins.
tree() {
    mkdir -p "$1/scripts"
    cp "$source/Makefile" "$1/Makefile"
    cp "$source/scripts/step.sh" "$source/scripts/processes.sh" "$1/scripts/"
    printf '#!/bin/sh\nexit 0\n' >"$1/scripts/setup.sh"
    # The session: its pid in the build folder, then it waits; a signal is
    # written down and ends it.
    cat >"$1/scripts/wine-session.sh" <<'EOF'
#!/bin/sh
while [ $# -gt 0 ]; do
    case "$1" in --first | --keep-desktop) shift 2 ;; --*) shift ;; *) break ;; esac
done
echo $$ >"$1/session.pid"
for signal in INT TERM HUP; do trap "echo $signal >>'$1/session.signals'; exit 1" $signal; done
tenths=0
while [ "$tenths" -lt 300 ]; do tenths=$((tenths + 1)); sleep 0.1; done
EOF
}
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<EOF
#!/bin/sh
log="$scratch/cmake.calls"
if [ "\$1" = --build ]; then
    echo "build \$*" >>"\$log"
    echo "the build's own output, line 1"
    echo "the build's own output, line 2"
    [ -f "\$2/cmake_install.cmake" ]
    exit
fi
# cmake -S . -B TREE ...
tree=\$4
echo "configure \$tree" >>"\$log"
echo "the configure's own output"
mkdir -p "\$tree/CMakeFiles"
echo cache >"\$tree/CMakeCache.txt"
if [ -e "$scratch/fail-configure" ] && [ ! -e "$scratch/\$(basename "\$tree").failed-once" ]; then
    touch "$scratch/\$(basename "\$tree").failed-once"
    echo "the configure's error" >&2
    exit 1
fi
touch "\$tree/cmake_install.cmake"
EOF
chmod +x "$scratch/bin/cmake"
PATH="$scratch/bin:$PATH"
# make_in DIR ARGUMENT...: make in DIR, without the lines of -C.
make_in() {
    (cd "$1" && shift && exec make "$@")
}
dir="$scratch/the tree"
tree "$dir"

case "$case" in
configure)
    touch "$scratch/fail-configure"
    for target in build llvm; do
        build=build
        [ "$target" = llvm ] && build=build-llvm
        rm -f "$scratch/cmake.calls"
        first=0
        make_in "$dir" "$target" >"$scratch/first.log" 2>&1 || first=$?
        second=0
        make_in "$dir" "$target" >"$scratch/second.log" 2>&1 || second=$?
        third=0
        make_in "$dir" "$target" >"$scratch/third.log" 2>&1 || third=$?
        calls=$(cut -d' ' -f1-2 "$scratch/cmake.calls" | tr '\n' ' ')
        if [ ! -e "$scratch/$build.failed-once" ] || [ "$first" = 0 ]; then
            fail "make $target: the first configure did not fail as it should (status $first): $calls"
        elif [ "$second" != 0 ] || [ "$third" != 0 ]; then
            cat "$scratch/second.log" >&2
            fail "make $target after a failed configure: status $second, then $third (cmake calls: $calls)"
        elif [ "$calls" != "configure $build configure $build build --build build --build " ]; then
            fail "make $target: cmake calls $calls: not configured again once after the failure, or again after it went through"
        fi
    done
    [ "$status" -eq 0 ] && echo "PASS: a failed configure is tried again by the next make, a good one is kept"
    ;;
quiet)
    out=$(make_in "$dir" build 2>&1) || fail "make build: status $?: $out"
    expected="Configuring build (log: build/configure.log)
Building the DLL, the simulator and the tests in build (log: build/build.log)"
    [ "$out" = "$expected" ] || fail "make build said: [$out]; expected only: [$expected]"
    grep -q "the configure's own output" "$dir/build/configure.log" || fail "the configure's log does not hold its output"
    grep -q "the build's own output, line 2" "$dir/build/build.log" || fail "the build's log does not hold its output"
    rm -rf "$dir/build"
    out=$(make_in "$dir" build V=1 2>&1) || fail "make build V=1: status $?: $out"
    case "$out" in
        *"log:"*) fail "make build V=1 speaks of logs: $out" ;;
        *"the configure's own output"*"the build's own output, line 1"*"the build's own output, line 2"*) ;;
        *) fail "make build V=1 does not show the output of the configure and the build: $out" ;;
    esac
    grep -q -- "--build build --target all -j [0-9]* --verbose" "$scratch/cmake.calls" ||
        fail "make build V=1 did not build with the commands shown: $(cat "$scratch/cmake.calls")"
    # A configure that fails shows its log, and says where it is.
    rm -rf "$dir/build"
    touch "$scratch/fail-configure"
    out=$(make_in "$dir" build 2>&1) && fail "make build with a failing configure: status 0"
    case "$out" in
        *"the configure's own output"*"the configure's error"*"its whole output, above, is in build/configure.log"*) ;;
        *) fail "make build with a failing configure did not show its log: $out" ;;
    esac
    [ "$status" -eq 0 ] && echo "PASS: make says a line for each step and where its log is; V=1 shows everything; a failing step shows its log"
    ;;
hup)
    build="$scratch/a build"
    for signal in TERM HUP INT; do
        rm -f "$build/session.pid" "$build/session.signals"
        # (As a terminal starts it: INT at its default.)
        setsid env --default-signal=INT sh -c 'cd "$1" && shift && exec make "$@"' sh "$dir" test BUILD="$build" \
            >"$scratch/$signal.log" 2>&1 &
        pid=$!
        tenths=0
        until [ -s "$build/session.pid" ] || [ "$tenths" -gt 100 ]; do tenths=$((tenths + 1)); sleep 0.1; done
        if [ ! -s "$build/session.pid" ]; then
            fail "$signal: make test started no session: $(cat "$scratch/$signal.log")"
            kill -KILL -"$pid" 2>/dev/null
            wait "$pid"
            continue
        fi
        sleep 0.5 # the session waits
        kill -"$signal" "$pid"
        tenths=0
        # Until make has ended (a zombie, or gone): right after the signal it
        # may still be running, not waiting.
        while state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null) && [ -n "$state" ] && [ "$state" != Z ] &&
            [ "$tenths" -lt 100 ]; do
            tenths=$((tenths + 1))
            sleep 0.1
        done
        kill -KILL -"$pid" 2>/dev/null && fail "$signal to make: make test or what it started still ran after 10 seconds"
        wait "$pid"
        got=$?
        [ "$got" -ne 0 ] || fail "$signal to make: status 0"
        got_signal=$(cat "$build/session.signals" 2>/dev/null)
        [ "$got_signal" = "$signal" ] || fail "$signal to make: the session got [$got_signal]"
        echo "$signal to make: ended after $tenths tenths of a second with status $got, the session got $got_signal"
    done
    [ "$status" -eq 0 ] && echo "PASS: HUP and INT to make end make test as TERM does"
    ;;
refused)
    quoted="$scratch/the tree's copy"
    tree "$quoted"
    rm -f "$scratch/cmake.calls"
    out=$(make_in "$quoted" build 2>&1) && fail "make build in a path with a single quote: status 0"
    case "$out" in
        "The path of this checkout or of a build folder holds a single quote ('), which the resource compiler cannot take: use a folder without one."*) ;;
        *) fail "make build in a path with a single quote: not refused in words: $out" ;;
    esac
    out=$(make_in "$dir" build BUILD="$scratch/it's" 2>&1) && fail "make build with a build folder with a single quote: status 0"
    case "$out" in
        *"holds a single quote"*) ;;
        *) fail "make build with a build folder with a single quote: not refused in words: $out" ;;
    esac
    # Make 4.4 warns of such a TMPDIR itself before it runs anything: the
    # refusal is ours, on a line of its own.
    out=$(TMPDIR="$scratch/none" make_in "$dir" build 2>&1) && fail "make build with a TMPDIR that is no folder: status 0"
    printf '%s\n' "$out" | grep -qxF "TMPDIR names $scratch/none, which is no folder: create it, or unset TMPDIR." ||
        fail "make build with a TMPDIR that is no folder: not refused in words: $out"
    [ ! -e "$scratch/cmake.calls" ] || fail "cmake ran after a refusal: $(cat "$scratch/cmake.calls")"
    [ "$status" -eq 0 ] && echo "PASS: a path with a single quote and a TMPDIR that is no folder are refused in words at the start"
    ;;
*)
    echo "makefile_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
