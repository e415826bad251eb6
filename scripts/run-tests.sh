#!/bin/sh
# Runs the whole test suite of a build tree under Wine (inside the session of
# wine-session.sh), once against the build's own Tarvimotor.dll and once
# against each further DLL given, and fails when any run fails. Tests that
# show windows (label display) run one at a time on a display, so each pass
# is spread over several displays: its tests that show windows are dealt out
# by their numbers to DISPLAYS parts (the k-th takes the tests k, k +
# DISPLAYS, ...), each in a Wine session of its own (display, Wine server,
# prefix) on a folder BUILD_DIR/pass-N-display-K, beside one part of the
# others, which are dealt out so too, to PIECES parts. All parts of all
# passes run side by side: the first piece of the build's own DLL's others
# in this session, every other part on a folder BUILD_DIR/pass-N,
# BUILD_DIR/pass-N-piece-K or BUILD_DIR/pass-N-display-K whose
# CTestTestfile.cmake points at the build's tests: each has a Wine server of
# its own, which serves its tests alone. DISPLAYS is half of JOBS (at least
# 1, at most 8), PIECES a fifth (at least 1, at most 4). The tests of the
# scripts (label scripts) test no DLL: they run once, as a part of their own
# beside the first pass's others, in a session of their own (folder
# BUILD_DIR/pass-1-scripts); those of the others that never load the DLL
# (label once) run in the first pass only. With --reproducible,
# check-reproducible.sh checks the build's DLL and the one other DLL beside
# them. Each DLL that
# passes is noted with its SHA-256, taken before its run, in
# BUILD_DIR/passed-dlls.sha256: make dist packs no other DLL. With --only,
# only the tests whose names match REGEX run, in every pass (a part that has
# none of them is left out, a run that has none fails); as not all tests
# ran, no DLL is noted as passed (the record is emptied as by every run), so
# make dist packs nothing after it. The last line is the verdict; where it
# is a pass, it names each test that did not run, with the reason the test
# gave. Each part is said in one line once it has ended, with the log of
# its tests; a part that failed shows its whole log, and with --verbose
# every part does.
#   run-tests.sh [--verbose] [--reproducible | --only REGEX] BUILD_DIR JOBS [OTHER_DLL...]
usage() {
    echo "usage: run-tests.sh [--verbose] [--reproducible | --only REGEX] BUILD_DIR JOBS [OTHER_DLL...]" >&2
    echo "  (--reproducible: exactly one OTHER_DLL, built with the other toolchain)" >&2
    exit 2
}
set -u
reproducible=no
only=""
verbose=""
if [ "${1:-}" = --verbose ]; then verbose=yes; shift; fi
case "${1:-}" in
    --reproducible) reproducible=yes; shift ;;
    --only) [ $# -ge 2 ] && [ -n "$2" ] || usage; only=$2; shift 2 ;;
esac
if [ $# -lt 2 ] || { [ "$reproducible" = yes ] && [ $# -ne 3 ]; }; then
    usage
fi
build=$1
jobs=$2
shift 2
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
. "$here/processes.sh"
absolute=$(CDPATH='' cd -- "$build" && pwd)

record="$build/passed-dlls.sha256"
rm -f "$record" # a new run: none has passed yet
sha256_of() { sha256sum <"$1" 2>/dev/null | cut -c1-64; }
passed() { printf '%s  %s\n' "$1" "$2" >>"$record"; }

# The parts not yet waited for, as "PID:START": a signal goes only to those,
# and only while each is still the process that was started. Each part is
# its ctest or its Wine session itself (part ends in exec), not a subshell
# between, which would ignore INT and leave its command to run on after TERM
# or HUP; and each leads a process group of its own (setsid), which gets the
# signal too: the tests a ctest runs, the build a rebuild check runs. So a
# signal to this script reaches all of it as it is, also where it is sent to
# this script alone. (Ctrl-C at a terminal reaches this script through the
# session's signal to its whole process group.)
pids=""
started() { pids="$pids $1:$(start_time "$1")"; }
# Waits for part $1, which then is no longer signalled; its status.
reap() {
    reap_status=0
    wait "$1" || reap_status=$?
    reap_left=""
    for reap_pid in $pids; do
        [ "${reap_pid%:*}" = "$1" ] || reap_left="$reap_left $reap_pid"
    done
    pids=$reap_left
    return "$reap_status"
}
# Sends signal $1 to part $2, started at $3, and to its group: the part
# first, so that a ctest has it before any of its tests ends (and starts no
# other test).
signal_part() {
    same_process "$2" "$3" || return 0
    kill -"$1" "$2" 2>/dev/null
    kill -"$1" -"$2" 2>/dev/null
}
stop() {
    trap '' INT TERM HUP
    for pid in $pids; do signal_part "$1" "${pid%:*}" "${pid#*:}"; done
    wait
    exit "$2"
}
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM
trap 'stop HUP 129' HUP
# Runs a command as a part and waits for it, so that a signal is taken at
# once (and passed on to it), not only once it has ended; its status.
aside() {
    setsid "$@" &
    started $!
    reap $!
}

# The weight of the parts on the processors. Linux gives each session's
# scheduling group (each part is one: setsid) an equal share of the
# processors, however many processes it runs: the scripts' tests, chains of
# small programs and Wine sessions that each wait for the one before, got a
# fifteenth of the machine as the plug-in's fifteen tests at a time did, and
# ended four seconds after all other parts. So the other parts run at nice
# 10, in their group and as processes (where the kernel makes no such
# groups), and the scripts' part at the weight it was started with; what
# they all do is the same. (Set for each part before it is launched.) The
# rebuild check runs at nice 10 too. The weight is set from inside the
# group, in its own session (made by setsid, or by the Wine session for its
# command):
#   sh -c "$weigh" NICE COMMAND [ARGUMENT...]
part_nice=10
weigh='[ "$0" -eq 0 ] || { echo "$0" >/proc/self/autogroup; } 2>/dev/null; exec nice -n "$0" "$@"'
# part DLL DIR OWN CTEST_OPTION...: the tests the options select, against
# DLL, with the ctest folder DIR: the build itself, in this session, or a
# part's folder in a session of its own (so the scripts' tests too, which
# copy their session's prefix: another part's scratch folders in it would
# go with every copy). OWN: yes for the build's own DLL, which
# TARVIMOTOR_DLL does not name then. Each part notes its results in
# DIR/tests.xml, and runs at nice $part_nice. Run in the background only (it
# ends in exec: the subshell becomes ctest or the session).
part() {
    dll=$1 dir=$2 own=$3
    shift 3
    if [ -n "$only" ]; then set -- "$@" -R "$only"; fi
    if [ "$dir" != "$build" ]; then
        mkdir -p "$dir"
        printf '# The tests of %s, run in a Wine session of this folder.\nsubdirs("%s")\n' "$build" \
            "$(printf '%s' "$absolute" | sed 's/[\\"$]/\\&/g')" >"$dir/CTestTestfile.cmake"
    fi
    junit="$(CDPATH='' cd -- "$dir" && pwd)/tests.xml"
    rm -f "$junit"
    set -- ctest --test-dir "$dir" --output-on-failure --no-tests=error --output-junit "$junit" -j "$jobs" "$@"
    if [ "$dir" = "$build" ]; then
        exec setsid $default_int sh -c "$weigh" "$part_nice" "$@"
    fi
    exec setsid $default_int sh "$here/wine-session.sh" --keep-desktop "$build/keep_desktop.exe" \
        --share-prefix "$build/wineprefix" "$dir" sh -c '
        if [ "$1" = no ]; then
            # The DLL as Wine names it in this session.
            TARVIMOTOR_DLL=$(winepath -w "$2" 2>/dev/null) || TARVIMOTOR_DLL=""
            if [ -z "$TARVIMOTOR_DLL" ]; then echo "Wine cannot name $2." >&2; exit 1; fi
            export TARVIMOTOR_DLL
        fi
        shift 2
        exec sh -c "$@"' sh "$own" "$dll" "$weigh" "$part_nice" "$@"
}
# The tests of part folder $1 that did not run, each as "NAME (REASON)" on
# a line: the reason is what the test said ("SKIPPED: REASON", or the line
# after GoogleTest's "Skipped").
skipped_of() {
    awk '
        function text(s) {
            gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
            gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
            return s
        }
        /<testcase / {
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            skipped = 0; out = 0; next_line = 0; reason = ""
        }
        /<skipped/ { skipped = 1 }
        /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
        out && skipped && reason == "" {
            line = $0; sub(/<\/system-out>.*/, "", line); gsub(/\r|&#13;|&#x[dD];/, "", line)
            if (next_line) { if (line !~ /^\[  SKIPPED \]/) reason = line; next_line = 0 }
            else if (line ~ /^SKIPPED: /) reason = substr(line, 10)
            else if (line ~ /: Skipped$/) next_line = 1
        }
        /<\/system-out>/ { out = 0 }
        /<\/testcase>/ {
            if (skipped) print text(name) " (" (reason == "" ? "it gave no reason" : text(reason)) ")"
            skipped = 0
        }' "$1/tests.xml" 2>/dev/null
}

# The test lists are brought up to date once, before the parts read them.
aside ctest --test-dir "$build" -N >/dev/null 2>&1 || true

# has_tests CTEST_OPTION...: false only where the options and --only select
# no test of the build (a part that cannot even be listed runs, and fails).
has_tests() {
    [ -n "$only" ] || return 0
    aside ctest --test-dir "$build" -N "$@" -R "$only" >"$build/listed" 2>/dev/null || true
    has_tests_count=$(sed -n 's/^Total Tests: *\([0-9][0-9]*\)$/\1/p' "$build/listed")
    rm -f "$build/listed"
    [ "$has_tests_count" != 0 ]
}
none="No test of this part matches $only."
any=no

# launch VAR DLL DIR OWN CTEST_OPTION...: starts the part of those tests
# in the background, its output in DIR/tests.log; VAR is its process, or
# none where the options and --only select no test (said in the log).
launch() {
    launch_var=$1 launch_dir=$3
    mkdir -p "$launch_dir"
    shift
    if has_tests_of "$@"; then
        part "$@" >"$launch_dir/tests.log" 2>&1 &
        eval "$launch_var=\$!"
        started $!
        any=yes
    else
        echo "$none" >"$launch_dir/tests.log"
        eval "$launch_var=none"
    fi
}
# has_tests takes the options after the DLL, folder and OWN.
has_tests_of() { shift 3; has_tests "$@"; }

# All parts start now, each writing its log. The scripts' tests test no
# DLL: they run in the first pass only, as a part of their own.
displays=$((jobs / 2))
[ "$displays" -ge 1 ] || displays=1
[ "$displays" -le 8 ] || displays=8
pieces=$((jobs / 5))
[ "$pieces" -ge 1 ] || pieces=1
[ "$pieces" -le 4 ] || pieces=4
n=0
for dll in "$build/Tarvimotor.dll" "$@"; do
    n=$((n + 1))
    if [ "$n" -eq 1 ]; then
        others="$build" own=yes not="scripts|display"
    else
        others="$build/pass-$n" own=no not="scripts|display|once"
    fi
    if [ ! -f "$dll" ]; then
        eval "missing_$n=yes"
        continue
    fi
    sha256_of "$dll" >"$build/pass-$n.hash"
    k=0
    while [ "$k" -lt "$displays" ]; do
        k=$((k + 1))
        launch "display_${n}_$k" "$dll" "$build/pass-$n-display-$k" "$own" -L display -I "$k,,$displays"
    done
    if [ "$n" -eq 1 ]; then
        part_nice=0
        launch scripts_part "$dll" "$build/pass-1-scripts" "$own" -L scripts
        part_nice=10
    fi
    k=0
    while [ "$k" -lt "$pieces" ]; do
        k=$((k + 1))
        if [ "$k" -eq 1 ]; then dir=$others; else dir="$build/pass-$n-piece-$k"; fi
        if [ "$pieces" -eq 1 ]; then
            launch "others_${n}_$k" "$dll" "$dir" "$own" -LE "$not"
        else
            launch "others_${n}_$k" "$dll" "$dir" "$own" -LE "$not" -I "$k,,$pieces"
        fi
    done
done
if [ "$any" = no ] && [ -n "$only" ]; then
    echo "No test matches $only: nothing ran." >&2
    exit 1
fi
if [ "$reproducible" = yes ]; then
    setsid $default_int sh -c "$weigh" 10 sh "$here/check-reproducible.sh" "$build/Tarvimotor.dll" "$1" \
        >"$build/reproducible.log" 2>&1 &
    reproducible=$!
    started "$reproducible"
fi
echo "The tests run in parts side by side, those that show windows on $displays displays for each DLL;"
echo "each part is noted here in turn once it has ended${verbose:+, with its log}."

# collect PART TITLE DIR: waits for PART (a process, or none), then says
# in a line how its tests went; where they failed (or with --verbose), its
# whole log follows. False where it failed.
collect() {
    collect_status=0
    if [ "$1" != none ] && ! reap "$1"; then collect_status=1; fi
    collect_log="$3/tests.log"
    if [ "$1" = none ]; then
        echo "$2: $(cat "$collect_log")"
    elif [ "$collect_status" -ne 0 ]; then
        echo "== $2: FAILED (log: $collect_log)"
        cat "$collect_log"
    else
        collect_count=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9][0-9]*\)$/\1/p' "$collect_log")
        collect_time=$(sed -n 's/^Total Test time (real) = *\([0-9][0-9]*\)\..*/\1/p' "$collect_log")
        echo "$2: ${collect_count:-all} passed${collect_time:+ in $collect_time s} (log: $collect_log)"
        if [ -n "$verbose" ]; then cat "$collect_log"; fi
    fi
    return "$collect_status"
}

failed=""
skipped=""
n=0
for dll in "$build/Tarvimotor.dll" "$@"; do
    n=$((n + 1))
    echo "== Against $dll"
    eval "missing=\${missing_$n:-no}"
    if [ "$missing" = yes ]; then
        echo "There is no $dll to test."
        failed="$failed $dll"
        continue
    fi
    ok=yes
    if [ "$n" -eq 1 ]; then others="$build" parts="."; else others="$build/pass-$n" parts="pass-$n"; fi
    k=0
    while [ "$k" -lt "$pieces" ]; do
        k=$((k + 1))
        eval "part=\$others_${n}_$k"
        if [ "$k" -eq 1 ]; then dir=$others; else dir="$build/pass-$n-piece-$k" parts="$parts pass-$n-piece-$k"; fi
        if [ "$pieces" -eq 1 ]; then title="The plug-in's tests"; else title="The plug-in's tests, part $k of $pieces"; fi
        collect "$part" "$title" "$dir" || ok=no
    done
    if [ "$n" -eq 1 ]; then
        collect "$scripts_part" "The scripts' tests" "$build/pass-1-scripts" || ok=no
        parts="$parts pass-1-scripts"
    fi
    k=0
    while [ "$k" -lt "$displays" ]; do
        k=$((k + 1))
        eval "part=\$display_${n}_$k"
        collect "$part" "Those that show windows, on display $k of $displays" "$build/pass-$n-display-$k" || ok=no
        parts="$parts pass-$n-display-$k"
    done
    if [ "$ok" = no ]; then
        failed="$failed $dll"
    elif [ -z "$only" ]; then
        passed "$(cat "$build/pass-$n.hash")" "$dll"
    fi
    for dir in $parts; do
        skipped="$skipped$(skipped_of "$build/$dir")
"
    done
done
if [ "$reproducible" != no ]; then
    reap "$reproducible" || failed="$failed (a rebuild)"
    cat "$build/reproducible.log"
fi

if [ -n "$failed" ]; then
    echo "Tests failed against:$failed" >&2
    exit 1
fi
# The tests that did not run, each named once with its reason.
skipped=$(printf '%s' "$skipped" | sed '/^$/d' | sort -u)
if [ -n "$skipped" ]; then
    skipped="; $(printf '%s\n' "$skipped" | wc -l) skipped: $(printf '%s\n' "$skipped" | sed '$!s/$/,/' | tr '\n' ' ' | sed 's/ $//')"
fi
if [ -n "$only" ]; then
    echo "The tests matching $only passed against $build/Tarvimotor.dll${*:+ and $*}$skipped; not all tests ran, so no DLL is noted as passed for make dist."
else
    echo "All tests passed against $build/Tarvimotor.dll${*:+ and $*}$skipped."
fi
