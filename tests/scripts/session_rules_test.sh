#!/bin/sh
# The Wine session (scripts/wine-session.sh) with stand-ins for Xvfb, Wine
# and its server, in a folder whose path holds a space: what it ends, and
# what it leaves alone.
#   session_rules_test.sh CASE SOURCE_DIR
#   records: a killed session's record is acted on only where it names this
#     boot, this lock file and this prefix: a record that differs in one of
#     them leaves the processes at its ids running; one that names all three
#     ends them
#   end: a session's end tells the Wine server to stop (it does not wait for
#     a signal), and a process of the prefix that ignores TERM gets KILL
#   failed-end: a process of the prefix that cannot be ended (it comes back
#     as fast as it goes) is said; the session fails and keeps its record,
#     and the next session, once it can, ends it and empties the record
set -u
if [ $# -ne 2 ]; then
    echo "usage: session_rules_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
case=$1
source=$2
. "$source/scripts/processes.sh"
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-session-rules-test"
# The stand-ins, as "PID:START ...", ended however the test ends.
stand_ins=""
trap 'for s in $stand_ins; do signal_process KILL "${s%:*}" "${s#*:}"; done; rm -rf "$scratch"' EXIT
unset TARVIMOTOR_RUN_PREFIX WINEPREFIX
session="$source/scripts/wine-session.sh"
build="$scratch/a build"
prefix="$build/wineprefix"
mkdir -p "$scratch/bin" "$prefix"
: >"$prefix/system.reg"
PATH="$scratch/bin:$PATH"
# Xvfb: tells its display, runs until TERM.
cat >"$scratch/bin/Xvfb" <<'EOF'
#!/bin/sh
trap 'exit 0' TERM
echo 99 >&3
exec 3>&-
while :; do sleep 0.1; done
EOF
# The Wine server: -p starts it (a process of the prefix) unless it runs;
# it runs until -k tells it to stop. How it ended is noted in
# WINEPREFIX/server.log.
cat >"$scratch/bin/wineserver" <<'EOF'
#!/bin/sh
case "$1" in
    -p)
        [ -e "$WINEPREFIX/server.runs" ] && exit 0
        : >"$WINEPREFIX/server.runs"
        sh -c 'trap "echo signalled >>\"\$WINEPREFIX/server.log\"; rm -f \"\$WINEPREFIX/server.runs\"; exit 1" TERM
            while [ ! -e "$WINEPREFIX/server.stop" ]; do sleep 0.05; done
            echo told >>"$WINEPREFIX/server.log"
            rm -f "$WINEPREFIX/server.stop" "$WINEPREFIX/server.runs"' </dev/null >/dev/null 2>&1 &
        ;;
    -k) [ ! -e "$WINEPREFIX/server.runs" ] || : >"$WINEPREFIX/server.stop" ;;
esac
exit 0
EOF
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/wine"
chmod +x "$scratch/bin/"*
# A session on the folder running COMMAND...: its output in $out, its
# status in $got.
session_of() {
    got=0
    out=$(sh "$session" "$build" "$@" 2>&1) || got=$?
}
# A process that runs until it is ended: $pid, started at $pid_started.
stand_in() {
    "$@" sh -c 'while :; do sleep 0.1; done' </dev/null >/dev/null 2>&1 &
    pid=$!
    pid_started=$(start_time "$pid")
    stand_ins="$stand_ins $pid:$pid_started"
}

case "$case" in
records)
    session_of true
    [ "$got" -eq 0 ] || fail "a session on the folder ended with status $got: $out"
    lock="$build/.wine-session.lock"
    this_boot=$(cat /proc/sys/kernel/random/boot_id)
    this_lock=$(stat -L -c '%d:%i' -- "$lock")
    before=$(start_time $$)
    for record in "other boot" "other lock" "other prefix" "this folder's"; do
        boot=$this_boot at_lock=$this_lock at_prefix=$prefix
        case "$record" in
            "other boot") boot=00000000-0000-0000-0000-000000000000 ;;
            "other lock") at_lock=0:0 ;;
            "other prefix") at_prefix="$build/other" ;;
        esac
        stand_in
        xvfb="$pid $pid_started"
        stand_in setsid
        group="$pid $pid_started"
        # Written over in place: a new file would have another identity.
        printf 'session 1 %s\nboot %s\nlock %s\nprefix %s\nxvfb %s\ngroup %s\n' "$before" "$boot" "$at_lock" \
            "$at_prefix" "$xvfb" "$group" >"$lock"
        session_of true
        [ "$got" -eq 0 ] || fail "$record: the next session ended with status $got: $out"
        if [ "$record" = "this folder's" ]; then
            ! still_running $xvfb || fail "the record's Xvfb was left running"
            ! still_running $group || fail "the record's command was left running"
        else
            still_running $xvfb || fail "$record: the process at the record's Xvfb was ended"
            still_running $group || fail "$record: the process at the record's command was ended"
        fi
    done
    [ "$status" -eq 0 ] && echo "PASS: only a record of this boot, lock file and prefix was acted on"
    ;;
end)
    # The command leaves a process of the prefix that ignores TERM, in a
    # session of its own.
    session_of sh -c 'setsid sh -c "trap \"\" TERM; while :; do sleep 0.1; done" </dev/null >/dev/null 2>&1 &
        echo $!' sh
    [ "$got" -eq 0 ] || fail "the session ended with status $got: $out"
    deaf=$(printf '%s\n' "$out" | tail -n 1)
    read_stat "$deaf" && [ "$proc_state" != Z ] && fail "the process of the prefix that ignores TERM still runs"
    how=$(cat "$prefix/server.log" 2>/dev/null)
    [ "$how" = told ] || fail "the Wine server was not told to stop; it ended: [$how]"
    [ "$status" -eq 0 ] && echo "PASS: the session told its server to stop and killed what ignored TERM"
    ;;
failed-end)
    # A process outside the prefix that starts one of the prefix again and
    # again, until it is told to stop.
    env -u WINEPREFIX setsid sh -c 'while [ ! -e "$1/stop" ]; do WINEPREFIX=$2 sleep 0.3 & sleep 0.02; done' sh \
        "$scratch" "$prefix" </dev/null >/dev/null 2>&1 &
    respawner=$!
    stand_ins="$stand_ins $respawner:$(start_time "$respawner")"
    session_of true
    [ "$got" -ne 0 ] || fail "the session that could not end its prefix's processes ended with status 0"
    case "$out" in
        *"processes of $prefix are still running"*) ;;
        *) fail "the session did not say what it could not end: $out" ;;
    esac
    grep -q '^session ' "$build/.wine-session.lock" || fail "the session's record was not kept: [$(cat "$build/.wine-session.lock")]"
    : >"$scratch/stop"
    wait "$respawner"
    session_of true
    [ "$got" -eq 0 ] || fail "the next session ended with status $got: $out"
    [ ! -s "$build/.wine-session.lock" ] || fail "the next session left a record: [$(cat "$build/.wine-session.lock")]"
    find_prefix_processes "$prefix" 0
    [ -z "$prefix_processes" ] || fail "processes of the prefix still run:$prefix_processes"
    [ "$status" -eq 0 ] && echo "PASS: a session that could not end its prefix failed, said so and kept its record for the next"
    ;;
*)
    echo "session_rules_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
