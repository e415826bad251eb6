#!/bin/sh
# A process id that another process got once the one it named had ended
# and been reaped: the Wine session does not end that process when it ends
# its Xvfb, nor does the test runner signal it on Ctrl-C when it was the id
# of a part that had already ended. Each case runs in a private process-id
# space (unshare --pid), where the next id can be chosen, with stand-ins for
# Xvfb, Wine, ctest and the runner's session.
#   pid_reuse_test.sh CASE SOURCE_DIR
#   CASE: xvfb | runner
set -u
if [ $# -ne 2 ]; then
    echo "usage: pid_reuse_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
if [ "${PID_REUSE_INSIDE:-}" != yes ]; then
    for how in "" "--user --map-root-user"; do
        # shellcheck disable=SC2086
        if unshare $how --pid --fork --mount-proc true 2>/dev/null; then
            # shellcheck disable=SC2086
            PID_REUSE_INSIDE=yes exec unshare $how --pid --fork --mount-proc sh "$0" "$@"
        fi
    done
    echo "SKIPPED: no private process-id space can be made here (unshare --pid)"
    exit 77
fi

case=$1
source=$2
. "$source/scripts/processes.sh"
. "$source/tests/scripts/waits.sh"
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-pid-reuse.XXXXXX") || exit 1
# This shell is the first process of its id space: whatever is left there
# ends with it.
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/b"
PATH="$scratch/bin:$PATH"
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
# Once process $1 has ended and been reaped, starts a process that would end
# on INT or TERM at that same id: $victim, started at $victim_started. The
# session under test starts processes of its own meanwhile (its sleeps while
# it waits): where one of them got the id first, it is tried again once that
# one has ended.
take_freed_id() {
    tries=0
    while :; do
        while [ -d "/proc/$1" ]; do :; done
        echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
        env --default-signal=INT sleep 300 &
        victim=$!
        victim_started=$(start_time "$victim")
        [ "$victim" != "$1" ] || return 0
        signal_process KILL "$victim" "$victim_started"
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "FAIL: no process could be started at the freed id $1" >&2
            exit 1
        fi
    done
}

case "$case" in
xvfb)
    # The session's Xvfb ends a moment after TERM; its id is taken at once.
    cat >"$scratch/bin/Xvfb" <<'XVFB'
#!/bin/sh
trap 'kill $sleeper; sleep 0.05; exit 0' TERM
sleep 300 &
sleeper=$!
echo 99 >&3
exec 3>&-
wait
XVFB
    printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/wine"
    cp "$scratch/bin/wine" "$scratch/bin/wineserver"
    chmod +x "$scratch/bin/"*
    mkdir "$scratch/b/wineprefix"
    : >"$scratch/b/wineprefix/system.reg"
    : >"$scratch/b/wineprefix/.whole"
    sh "$source/scripts/wine-session.sh" "$scratch/b" \
        sh -c 'while [ ! -e "$1" ]; do sleep 0.05; done' sh "$scratch/go" >"$scratch/session.log" 2>&1 &
    session=$!
    if ! wait_for_line "$scratch/b/.wine-session.lock" 100 'group '; then
        echo "FAIL: the session did not start its command: $(cat "$scratch/session.log")" >&2
        exit 1
    fi
    xvfb=$(sed -n 's/^xvfb \([0-9]*\) .*/\1/p' "$scratch/b/.wine-session.lock")
    [ -n "$xvfb" ] || { echo "FAIL: the session's record names no Xvfb" >&2; exit 1; }
    : >"$scratch/go"
    take_freed_id "$xvfb"
    wait "$session" || fail "the session ended with status $?: $(cat "$scratch/session.log")"
    still_running "$victim" "$victim_started" || fail "the process that got the id of the session's Xvfb was killed"
    [ "$status" -eq 0 ] && echo "PASS: the session did not kill the process that got its Xvfb's id"
    ;;
runner)
    # The runner's part for the simulator's tests ends at once, the other
    # part runs on; the first one's id is taken, then Ctrl-C reaches the
    # runner (in a process group of its own, as at a terminal).
    mkdir "$scratch/scripts"
    cp "$source/scripts/run-tests.sh" "$source/scripts/processes.sh" "$scratch/scripts/"
    printf '#!/bin/sh\necho "$$ $PPID" >>"%s"\nexit 0\n' "$scratch/parts" >"$scratch/scripts/wine-session.sh"
    cat >"$scratch/bin/ctest" <<'CTEST'
#!/bin/sh
case " $* " in *" -N "*) exit 0 ;; esac
exec sleep 300
CTEST
    chmod +x "$scratch/bin/ctest"
    : >"$scratch/b/Tarvimotor.dll"
    setsid env --default-signal=INT sh "$scratch/scripts/run-tests.sh" "$scratch/b" 1 >"$scratch/runner.log" 2>&1 &
    runner=$!
    runner_started=$(start_time "$runner")
    wait_for_line "$scratch/parts" 100 "" || { echo "FAIL: the runner started no session" >&2; exit 1; }
    # The part is the stand-in itself or the runner's subshell that ran it.
    read -r standin parent <"$scratch/parts"
    if [ "$parent" = "$runner" ]; then part=$standin; else part=$parent; fi
    take_freed_id "$part"
    sleep 0.3
    # Ctrl-C: INT to the runner's process group.
    same_process "$runner" "$runner_started" && kill -INT -"$runner"
    wait "$runner"
    got=$?
    [ "$got" -eq 130 ] || fail "the runner ended with status $got, not 130: $(cat "$scratch/runner.log")"
    still_running "$victim" "$victim_started" || fail "the runner signalled the process that got the id of a part it had reaped"
    [ "$status" -eq 0 ] && echo "PASS: on Ctrl-C the runner signalled no process that got the id of a part that had ended"
    ;;
*)
    echo "pid_reuse_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
