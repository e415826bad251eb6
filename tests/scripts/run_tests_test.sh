#!/bin/sh
# make test's runner (scripts/run-tests.sh), beside stand-ins for the Wine
# session, ctest and the rebuild check, in a folder whose path holds a space.
#   run_tests_test.sh CASE SOURCE_DIR
#   verdict: with every part passing it says so, ends with status 0 and notes
#     both DLLs as passed; with one part failing (the tests that show
#     windows on either display, or the others, of either pass) or the
#     rebuild differing, it names what failed, ends with status 1 and notes
#     only the DLLs whose parts all passed
#   only: with --only REGEX every part runs only the tests matching REGEX, a
#     part with none of them is left out, a run with none fails; no rebuild
#     check runs, the record of passed DLLs is left empty (an earlier one
#     removed), and the last line says that not all tests ran
#   signals: INT, TERM and HUP sent to the runner alone (not to its process
#     group) reach every part it started and the tests and the rebuild each
#     part runs, as they are, within a second or two, and the runner ends
#     with the signal's status
#   ci: CI (.ci/run) passes only where make test ends with status 0 and its
#     last line is the verdict that all tests passed
set -u
if [ $# -ne 2 ]; then
    echo "usage: run_tests_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
case=$1
source=$2
. "$source/scripts/processes.sh"
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-runner-test"

mkdir -p "$scratch/scripts" "$scratch/bin" "$scratch/the build" "$scratch/other"
# The runner as it is, with the process helpers it sources.
cp "$source/scripts/run-tests.sh" "$source/scripts/processes.sh" "$scratch/scripts/"
# The session runs its command as it is.
cat >"$scratch/scripts/wine-session.sh" <<'EOF'
#!/bin/sh
while [ $# -gt 0 ]; do
    case "$1" in --first | --keep-desktop | --share-prefix) shift 2 ;; --*) shift ;; *) break ;; esac
done
shift
exec "$@"
EOF
# The rebuild check: with HOLD, it runs a build that takes long in the
# foreground (its id in HOLD/build), as the real one runs cmake, with the
# real one's traps.
cat >"$scratch/scripts/check-reproducible.sh" <<'EOF'
#!/bin/sh
if [ -n "${HOLD:-}" ]; then
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    echo rebuild >>"$HOLD/ready"
    sh -c 'echo $$ >"$1/build"; exec sleep 30' sh "$HOLD"
    exit 0
fi
[ "${FAIL_PART:-}" != rebuild ]
EOF
printf '#!/bin/sh\necho "$2"\n' >"$scratch/bin/winepath"
# ctest: the part of a run is the folder and the label it is given:
# others-N, display-K-N (-L display -I K,,2: display K of the two) or
# scripts-N for pass N; FAIL_PART names the one that fails, SKIP_PART one
# whose tests (as in SKIPPED) did not run, noted in its --output-junit file
# as ctest notes them. With REPLACE_DLL, the part others-1 writes over the
# build's DLL. Listed (-N) with -R, only the labels that MATCHING names
# (others, display-1, display-2, scripts) hold tests.
# With HOLD, it starts a test (which notes a signal in HOLD/heard), notes in
# HOLD/ready that it runs, then waits up to ten seconds for a signal, which
# it notes in HOLD/heard. Each notes the first signal it gets, once: the
# runner signals a part and then its group, and a second signal that came
# while the first one's note was being written would be noted again.
cat >"$scratch/bin/ctest" <<'EOF'
#!/bin/sh
dir="" label=others list=no regex="" junit="" share=""
while [ $# -gt 0 ]; do
    case "$1" in
        --test-dir) dir=$2; shift ;;
        --output-junit) junit=$2; shift ;;
        -N) list=yes ;;
        -L) label=$2; shift ;;
        -I) share=$2; shift ;;
        -R) regex=$2; shift ;;
    esac
    shift
done
case "$share" in
    "") ;;
    [0-9],,2) label="$label-${share%%,*}" ;;
    *) echo "ctest: -I $share is not one of two displays" >&2; exit 9 ;;
esac
if [ "$list" = yes ]; then
    case " ${MATCHING-others display-1 display-2 scripts} " in
        *" $label "*) echo "Total Tests: 3" ;;
        *) [ -z "$regex" ] || echo "Total Tests: 0" ;;
    esac
    exit 0
fi
# (The folder within the test's build folder, "the build", whatever the
# folders above it are named.)
part=${dir##*/the build}
case "$part" in
    /pass-*-display-*) n=${part#/pass-}; n=${n%-display-*} ;;
    /pass-*-scripts) n=${part#/pass-}; n=${n%-scripts} ;;
    /pass-*) n=${part#/pass-} ;;
    "") n=1 ;;
    *) echo "ctest: a part in $dir" >&2; exit 9 ;;
esac
[ "$label" = others ] || [ "$label" = scripts ] || [ "$dir" != "${dir%-display-${label#display-}}" ] ||
    { echo "ctest: the $label tests run in $dir" >&2; exit 9; }
echo "ctest: the $label tests of pass $n${regex:+ matching [$regex]}"
if [ -n "${HOLD:-}" ]; then
    for signal in INT TERM HUP; do
        trap "trap '' INT TERM HUP; echo '$signal $label-$n' >>'$HOLD/heard'; exit 8" $signal
    done
    env --default-signal=INT sh -c '
        for signal in INT TERM HUP; do
            trap "trap \"\" INT TERM HUP; echo \"$signal test-of-$1\" >>\"$2/heard\"; exit 8" $signal
        done
        echo "test-of-$1" >>"$2/ready"
        tenths=0
        while [ "$tenths" -lt 100 ]; do tenths=$((tenths + 1)); sleep 0.1; done' sh "$label-$n" "$HOLD" &
    echo "$label-$n" >>"$HOLD/ready"
    tenths=0
    while [ "$tenths" -lt 100 ]; do tenths=$((tenths + 1)); sleep 0.1; done
    exit 8
fi
if [ "$label-$n" = "${SKIP_PART:-}" ]; then
    # (A Windows program's lines end in a carriage return.)
    cr=$(printf '\r')
    cat >"$junit" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="2" skipped="2">
	<testcase name="Some.TestOf$label" classname="Some.TestOf$label" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>SKIPPED: no unshare here &amp; no &quot;root&quot;
</system-out>
	</testcase>
	<testcase name="Files/Read.Only/A  # GetParam() = A" classname="Files/Read.Only/A" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Files/Read.Only/A
x.cpp:88: Skipped&#13;
the platform refuses &lt;this&gt;
[  SKIPPED ] Files/Read.Only/A (3 ms)
</system-out>
	</testcase>
	<testcase name="Runs" classname="Runs" time="0.1" status="run">
		<system-out>SKIPPED: said by a test that ran
</system-out>
	</testcase>
</testsuite>
XML
fi
if [ -n "${REPLACE_DLL:-}" ] && [ "$label-$n" = others-1 ]; then
    echo "written over during the run" >"$REPLACE_DLL"
fi
if [ "$label-$n" = "${FAIL_PART:-}" ]; then
    echo "99% tests passed, 1 tests failed out of 100"
    exit 8
fi
echo "100% tests passed, 0 tests failed out of 100"
EOF
chmod +x "$scratch/bin/"*
build="$scratch/the build"
echo gnu >"$build/Tarvimotor.dll"
echo llvm >"$scratch/other/Tarvimotor.dll"
gnu="$(sha256sum <"$build/Tarvimotor.dll" | cut -c1-64)  $build/Tarvimotor.dll"
llvm="$(sha256sum <"$scratch/other/Tarvimotor.dll" | cut -c1-64)  $scratch/other/Tarvimotor.dll"

# The output of a run and the logs of its parts.
logs() { cat "$scratch/out" "$build/tests.log" "$build"/pass-*/tests.log 2>/dev/null; }
# case FAILING_PART STATUS LAST_LINE RECORD: the runner with FAILING_PART
# failing ("" for none) ends with STATUS, its last line LAST_LINE, and
# passed-dlls.sha256 holding RECORD. The part $skip_part skips two tests;
# with $replace, the build's DLL is written over during the run.
skip_part="" replace=""
case_of() {
    got=0
    echo gnu >"$build/Tarvimotor.dll"
    FAIL_PART=$1 SKIP_PART=$skip_part REPLACE_DLL=${replace:+$build/Tarvimotor.dll} PATH="$scratch/bin:$PATH" \
        sh "$scratch/scripts/run-tests.sh" --reproducible "$build" 4 \
        "$scratch/other/Tarvimotor.dll" >"$scratch/out" 2>&1 || got=$?
    what="${1:-nothing}${skip_part:+ ($skip_part skipping)}${replace:+ (the DLL replaced)}"
    [ "$got" = "$2" ] || fail "$what failing: status $got, not $2"
    last=$(tail -n 1 "$scratch/out")
    [ "$last" = "$3" ] || fail "$what failing: the runner ends with [$last], not [$3]"
    record=$(cat "$build/passed-dlls.sha256" 2>/dev/null)
    [ "$record" = "$4" ] || fail "$what failing: passed-dlls.sha256 holds [$record], not [$4]"
    logs >"$scratch/all"
    for part in "others tests of pass 1" "display-1 tests of pass 1" "display-2 tests of pass 1" \
        "scripts tests of pass 1" "others tests of pass 2" "display-1 tests of pass 2" "display-2 tests of pass 2"; do
        grep -q "^ctest: the $part\$" "$scratch/all" || fail "$what failing: the $part did not run"
    done
    ! grep -q "^ctest: the scripts tests of pass 2" "$scratch/all" || fail "$what failing: the scripts' tests ran twice"
    # Each part is a line; only a part that failed shows its log.
    parts_said=$(grep -c ": 100 passed (log: .*/tests.log)\$" "$scratch/out")
    if [ -z "$1" ] || [ "$1" = rebuild ]; then
        [ "$parts_said" = 7 ] || fail "$what failing: $parts_said parts, not 7, are said to have passed: $(cat "$scratch/out")"
        ! grep -q "^ctest: " "$scratch/out" || fail "$what failing: a part that passed showed its log"
    else
        [ "$parts_said" = 6 ] || fail "$what failing: $parts_said parts, not 6, are said to have passed: $(cat "$scratch/out")"
        grep -q "^ctest: the .* tests of pass" "$scratch/out" && grep -q "^99% tests passed" "$scratch/out" ||
            fail "$what failing: the log of the part that failed is not shown: $(cat "$scratch/out")"
    fi
    [ "$status" -eq 0 ] || cat "$scratch/out" >&2
}
# only_case MATCHING FAILING_PART STATUS LAST_LINE PARTS: the runner with
# --only, the labels MATCHING holding matching tests and FAILING_PART
# failing, ends with STATUS and its last line LAST_LINE; the parts PARTS
# (as "others-1 display-2-2") ran, each with the regex, and no other; the
# rebuild check did not run, and the record of an earlier run is gone.
only="Dialog's .*(Refused|Saved)"
only_case() {
    echo "the record of an earlier whole run" >"$build/passed-dlls.sha256"
    rm -f "$build/reproducible.log"
    got=0
    MATCHING=$1 FAIL_PART=$2 PATH="$scratch/bin:$PATH" sh "$scratch/scripts/run-tests.sh" --only "$only" "$build" 4 \
        "$scratch/other/Tarvimotor.dll" >"$scratch/out" 2>&1 || got=$?
    what="--only, tests in [$1], ${2:-nothing} failing"
    [ "$got" = "$3" ] || fail "$what: status $got, not $3"
    last=$(tail -n 1 "$scratch/out")
    [ "$last" = "$4" ] || fail "$what: the runner ends with [$last], not [$4]"
    ran=$(logs | sed -n 's/^ctest: the \([a-z0-9-]*\) tests of pass \([0-9]\) matching \[\(.*\)\]$/\1-\2 \3/p' | sort -u | tr '\n' ';')
    want=""
    for part in $5; do want="$want$part $only;"; done
    want=$(printf '%s' "$want" | tr ';' '\n' | sort | tr '\n' ';')
    [ "$ran" = "$want" ] || fail "$what: the parts that ran, with their regex: [$ran], not [$want]"
    ! logs | grep -q "^ctest: the .* tests of pass [0-9]\$" || fail "$what: a part ran all its tests"
    [ ! -e "$build/reproducible.log" ] || fail "$what: the rebuild check ran"
    record=$(cat "$build/passed-dlls.sha256" 2>/dev/null)
    [ ! -e "$build/passed-dlls.sha256" ] || fail "$what: passed-dlls.sha256 is there, holding [$record]"
    [ "$status" -eq 0 ] || cat "$scratch/out" >&2
}
all6="others-1 display-1-1 display-2-1 others-2 display-1-2 display-2-2"
case "$case" in
verdict)
    case_of "" 0 "All tests passed against $build/Tarvimotor.dll and $scratch/other/Tarvimotor.dll." "$gnu
$llvm"
    case_of others-1 1 "Tests failed against: $build/Tarvimotor.dll" "$llvm"
    case_of display-1-1 1 "Tests failed against: $build/Tarvimotor.dll" "$llvm"
    case_of display-2-1 1 "Tests failed against: $build/Tarvimotor.dll" "$llvm"
    case_of others-2 1 "Tests failed against: $scratch/other/Tarvimotor.dll" "$gnu"
    case_of display-2-2 1 "Tests failed against: $scratch/other/Tarvimotor.dll" "$gnu"
    case_of scripts-1 1 "Tests failed against: $build/Tarvimotor.dll" "$llvm"
    case_of rebuild 1 "Tests failed against: (a rebuild)" "$gnu
$llvm"
    # The hash noted is the one taken before the run.
    replace=yes
    case_of "" 0 "All tests passed against $build/Tarvimotor.dll and $scratch/other/Tarvimotor.dll." "$gnu
$llvm"
    replace=""
    # Tests that did not run are named in the verdict, each once, with the
    # reason they gave.
    skipped="2 skipped: Files/Read.Only/A  # GetParam() = A (the platform refuses <this>), Some.TestOfscripts (no unshare here & no \"root\")"
    skip_part=scripts-1
    case_of "" 0 "All tests passed against $build/Tarvimotor.dll and $scratch/other/Tarvimotor.dll; $skipped." "$gnu
$llvm"
    skip_part=display-2-2
    case_of "" 0 "All tests passed against $build/Tarvimotor.dll and $scratch/other/Tarvimotor.dll; 2 skipped: Files/Read.Only/A  # GetParam() = A (the platform refuses <this>), Some.TestOfdisplay-2 (no unshare here & no \"root\")." "$gnu
$llvm"
    skip_part=others-1
    case_of display-1-1 1 "Tests failed against: $build/Tarvimotor.dll" "$llvm"
    skip_part=""

    [ "$status" -eq 0 ] && echo "PASS: the runner passes only when every part passes, and notes only the DLLs that passed"
    ;;
only)
    passed="The tests matching $only passed against $build/Tarvimotor.dll and $scratch/other/Tarvimotor.dll; not all tests ran, so no DLL is noted as passed for make dist."
    only_case "others display-1 display-2" "" 0 "$passed" "$all6"
    only_case "display-2" "" 0 "$passed" "display-2-1 display-2-2"
    only_case "others" "" 0 "$passed" "others-1 others-2"
    only_case "others display-1 display-2" display-1-1 1 "Tests failed against: $build/Tarvimotor.dll" "$all6"
    only_case "others display-1 display-2" others-2 1 "Tests failed against: $scratch/other/Tarvimotor.dll" "$all6"
    only_case "" "" 1 "No test matches $only: nothing ran." ""
    [ "$status" -eq 0 ] && echo "PASS: with --only each part runs only the matching tests, none is noted as passed, and a run of none fails"
    ;;
signals)
    # The runner is started as a terminal starts a command (INT at its
    # default); each signal is sent once all seven parts, a test in each and
    # the rebuild check's build run.
    for signal in INT TERM HUP; do
        hold="$scratch/hold-$signal"
        mkdir "$hold"
        HOLD=$hold PATH="$scratch/bin:$PATH" env --default-signal=INT \
            sh "$scratch/scripts/run-tests.sh" --reproducible "$build" 4 "$scratch/other/Tarvimotor.dll" >"$scratch/out" 2>&1 &
        runner=$!
        runner_started=$(start_time "$runner")
        tenths=0
        while [ "$(cat "$hold/ready" 2>/dev/null | wc -l)" -lt 15 ] || [ ! -s "$hold/build" ]; do
            tenths=$((tenths + 1))
            if [ "$tenths" -gt 100 ]; then
                fail "$signal: not all seven parts, their tests and the rebuild started: $(cat "$scratch/out")"
                break
            fi
            sleep 0.1
        done
        rebuild=$(cat "$hold/build")
        rebuild_started=$(start_time "$rebuild")
        signal_process "$signal" "$runner" "$runner_started"
        tenths=0
        while still_running "$runner" "$runner_started" && [ "$tenths" -le 50 ]; do
            tenths=$((tenths + 1))
            sleep 0.1
        done
        wait "$runner"
        got=$?
        case $signal in INT) want=130 ;; TERM) want=143 ;; HUP) want=129 ;; esac
        [ "$got" -eq "$want" ] || fail "$signal: the runner ended with status $got, not $want: $(cat "$scratch/out")"
        [ "$tenths" -le 20 ] || fail "$signal: the runner took $tenths tenths of a second to end"
        # The tests are not the runner's own children: it does not wait for
        # them, and one may note what it heard just after the runner ended.
        tenths_after=0
        while [ "$(cat "$hold/heard" 2>/dev/null | wc -l)" -lt 14 ] && [ "$tenths_after" -le 300 ]; do
            tenths_after=$((tenths_after + 1))
            sleep 0.1
        done
        heard=$(sort "$hold/heard" 2>/dev/null | tr '\n' ' ')
        want=""
        for part in others-1 others-2 scripts-1 display-1-1 display-2-1 display-1-2 display-2-2; do
            want="$want$signal $part
$signal test-of-$part
"
        done
        want=$(printf '%s' "$want" | sort | tr '\n' ' ')
        [ "$heard" = "$want" ] || fail "$signal: the parts and their tests heard [$heard], not [$want]"
        ! still_running "$rebuild" "$rebuild_started" || fail "$signal: the rebuild check's build still runs"
        echo "$signal: the runner ended with status $got after $tenths tenths of a second; the parts heard: $heard"
    done
    [ "$status" -eq 0 ] && echo "PASS: INT, TERM and HUP sent to the runner alone reached every part it started"
    ;;
ci)
    # make test, as a stand-in: its output and status as the case gives them.
    mkdir -p "$scratch/checkout/.ci"
    cp "$source/.ci/run" "$scratch/checkout/.ci/run"
    cat >"$scratch/bin/make" <<'EOF'
#!/bin/sh
printf '%s\n' "== Tests against build/Tarvimotor.dll" "$MAKE_SAYS"
exit "$MAKE_STATUS"
EOF
    chmod +x "$scratch/bin/make"
    passed="All tests passed against build/Tarvimotor.dll and build-llvm/Tarvimotor.dll."
    # ci_case STATUS LAST_LINE WANT: make test ending with STATUS after
    # LAST_LINE makes CI end with WANT.
    ci_case() {
        got=0
        MAKE_STATUS=$1 MAKE_SAYS=$2 PATH="$scratch/bin:$PATH" sh "$scratch/checkout/.ci/run" >"$scratch/out" 2>&1 || got=$?
        [ "$got" = "$3" ] || fail "make test ending with status $1 after [$2]: CI ended with status $got, not $3: $(cat "$scratch/out")"
    }
    ci_case 0 "$passed" 0
    ci_case 0 "Tests failed against: build/Tarvimotor.dll" 1
    ci_case 0 "$passed
Tests failed against: (a rebuild)" 1
    ci_case 0 "99% tests passed, 1 tests failed out of 100" 1
    ci_case 2 "$passed" 2
    ci_case 1 "Tests failed against: build/Tarvimotor.dll" 1
    [ "$status" -eq 0 ] && echo "PASS: CI passes only on status 0 with the verdict that all tests passed"
    ;;
*)
    echo "run_tests_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
