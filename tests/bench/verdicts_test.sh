#!/bin/sh
# The benchmark's verdicts and exit status, against a stand-in plug-in that
# misses goals on purpose (tests/bench/stand_in_plugin.cpp), by margins that
# tell each threshold from a slip:
#   slow    a whole run, short: 15 start and stop rounds, not 101, as they
#           are most of a run's time; the Goto path about 1.25 x a send,
#           the no-send path about 20% of one, start and stop about 1.6 x
#           their profile calls (so that the middle one of 15 rounds stays
#           clear of the goal on a busy Wine server), the traffic the
#           fewest possible: each timing goal MISSED, the traffic MET, the
#           exit status 1, the run marked as no full measurement;
#   chatty  a smoke run (the traffic is judged there too): a Goto on every
#           channel change, the traffic MISSED, the exit status 1;
#   rounds  a short run of rounds it cannot take (fewer than a fifth each,
#           a full run's or more, no number): refused, exit status 2,
#           nothing measured.
#   verdicts_test.sh CASE BUILD_DIR
set -u
case=$1
build=$2
dll=$(winepath -w "$build/bench_stand_in.dll" 2>/dev/null)
if [ -z "$dll" ]; then
    echo "FAIL: Wine did not name the stand-in plug-in $build/bench_stand_in.dll" >&2
    exit 1
fi
case "$case" in
    slow) arguments="" rounds=15 ;;
    chatty) arguments="--smoke" rounds="" ;;
    rounds) ;;
    *) echo "usage: verdicts_test.sh slow|chatty|rounds BUILD_DIR" >&2; exit 2 ;;
esac
failed=0
fail() {
    printf 'FAIL (%s): %s\n' "$case" "$*" >&2
    failed=1
}
# bench ROUNDS [ARGUMENT]: the benchmark's output, without CRs, in $out and
# its status in $status; ROUNDS in TARVIMOTOR_BENCH_ROUNDS where not empty.
bench() {
    if [ -n "$1" ]; then
        out=$(TARVIMOTOR_BENCH_ROUNDS=$1 TARVIMOTOR_DLL=$dll TARVIMOTOR_STAND_IN=$case wine "$build/bench.exe" ${2:+"$2"} 2>&1)
    else
        out=$(TARVIMOTOR_DLL=$dll TARVIMOTOR_STAND_IN=$case wine "$build/bench.exe" ${2:+"$2"} 2>&1)
    fi
    status=$?
    out=$(printf '%s\n' "$out" | tr -d '\r')
}
if [ "$case" = rounds ]; then
    # Refused before the plug-in is loaded: one that is not there makes a
    # value let through fail at once, not start a run.
    dll="$dll.absent"
    for refused in 4 101 1000 12x -3 " 21"; do
        bench "$refused"
        [ "$status" -eq 2 ] || fail "TARVIMOTOR_BENCH_ROUNDS='$refused': the status is $status, not 2"
        printf '%s\n' "$out" | grep -q "^bench: TARVIMOTOR_BENCH_ROUNDS must be a whole number from 5 to 100 " ||
            fail "TARVIMOTOR_BENCH_ROUNDS='$refused' is not refused in words: $out"
        if printf '%s\n' "$out" | grep -Eq "Verdict|MISSED|MET"; then
            fail "TARVIMOTOR_BENCH_ROUNDS='$refused': it measured: $out"
        fi
    done
    [ "$failed" -eq 0 ] || exit 1
    echo "PASS ($case)"
    exit 0
fi
bench "$rounds" "$arguments"
# says GOAL VERDICT: the goal's headline has the verdict.
says() {
    printf '%s\n' "$out" | grep -q "^$1 *$2: " || fail "$1 is not $2"
}
[ "$status" -eq 1 ] || fail "the benchmark ended with status $status, not 1"
# adds_up: the Goto path's figures follow from each other, to their
# rounding: its own part is its time against a send's, and with the call
# itself it is that part plus the call's share of a send.
adds_up() {
    printf '%s\n' "$out" | awk '
        /^Goto path / {
            match($0, /own part is [0-9.]+ x a bare send \([0-9.]+ ns against [0-9.]+ ns/)
            split(substr($0, RSTART, RLENGTH), f, /[ (]+/)
            own = f[4]; ownNs = f[9]; sendNs = f[12]; headline = 1; next
        }
        headline {
            match($0, /\([0-9.]+% of a send\)/); share = substr($0, RSTART + 1, RLENGTH - 13)
            match($0, /with it: [0-9.]+ x/); with = substr($0, RSTART + 9, RLENGTH - 11)
            headline = 0
            d1 = own - ownNs / sendNs; d2 = with - (own + share / 100)
            if (d1 < 0) d1 = -d1
            if (d2 < 0) d2 = -d2
            ok = sendNs > 0 && with > 0 && d1 < 0.002 && d2 < 0.002
        }
        END { exit ok ? 0 : 1 }'
}
if [ "$case" = slow ]; then
    printf '%s\n' "$out" | grep -q "^Tarvimotor benchmark (short run: $rounds start and stop rounds of a full run's 101, not a full measurement)$" ||
        fail "the run does not say that it is a short one, no full measurement"
    [ "$(printf '%s\n' "$out" | grep -c "the middle one of $rounds rounds: ")" -eq 2 ] ||
        fail "start and stop were not measured in $rounds rounds each"
    adds_up || fail "the Goto path's figures do not follow from each other"
    says "Goto path" MISSED
    says "No-send path" MISSED
    says "Stop, no change" MISSED
    says "Stop, 1 change" MISSED
    says "DiSEqC traffic" MET
    printf '%s\n' "$out" | grep -q "^Verdict: 4 of 5 goals missed\.$" || fail "the closing line does not count 4 of 5 missed"
elif [ "$case" = chatty ]; then
    says "DiSEqC traffic" MISSED
    printf '%s\n' "$out" | grep -q "the traffic goal is missed" || fail "the closing line does not say the traffic goal is missed"
fi
if [ "$failed" -ne 0 ]; then
    printf '%s\n' "$out" >&2
    exit 1
fi
echo "PASS ($case)"
printf '%s\n' "$out"
