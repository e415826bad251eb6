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
#     a signal), and a process of the prefix that ignores TERM gets TERM
#     three seconds later by the clock, also where each look at the
#     processes is slow, and then KILL
#   signalled-end: a session that gets TERM while it ends, waiting for a
#     process of the prefix that ignores TERM, gives it TERM and KILL
#     sooner than its three seconds
#   failed-end: a process of the prefix that cannot be ended (it comes back
#     as fast as it goes) is said; the session fails and keeps its record,
#     and the next session, once it can, ends it and empties the record
#   run-leftovers: the session of a run ends what its tests' own sessions
#     left, as it ends or, after it was killed, as the next session on its
#     folder starts; their folders go too, and the Wine server folders in
#     /tmp that the prefixes of those killed before their end name, or that
#     ended servers left where no prefix names them
set -u
if [ $# -ne 2 ]; then
    echo "usage: session_rules_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
case=$1
source=$2
. "$source/scripts/processes.sh"
. "$source/tests/scripts/waits.sh"
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-session-rules-test"
# The stand-ins, as "PID:START ...", ended however the test ends; so is a
# stand-in Wine server folder in /tmp removed.
stand_ins=""
server_left=""
trap 'for s in $stand_ins; do signal_process KILL "${s%:*}" "${s#*:}"; done; rm -rf "$scratch" ${server_left:+"$server_left"}' EXIT
session="$source/scripts/wine-session.sh"
build="$scratch/a build"
prefix="$build/wineprefix"
mkdir -p "$scratch/bin" "$prefix"
: >"$prefix/system.reg"
: >"$prefix/.whole"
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
            cat /proc/uptime >"$WINEPREFIX/told-at"
            rm -f "$WINEPREFIX/server.stop" "$WINEPREFIX/server.runs"' </dev/null >/dev/null 2>&1 &
        ;;
    -k*) [ ! -e "$WINEPREFIX/server.runs" ] || : >"$WINEPREFIX/server.stop" ;;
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
# The id and start of what line KEY of the session record in folder $1
# names ("xvfb", "group").
named() {
    sed -n "s/^$2 \([0-9]* [0-9]*\)\$/\1/p" "$1/.wine-session.lock" | head -n 1
}
# A process of the prefix that ignores TERM, as the commands of the end
# cases leave it (sh deaf.sh FOLDER): it notes the clock (/proc/uptime) in
# FOLDER/term-at when its TERM comes. The stand-in server noted the clock
# when it was told to stop; term_tenths says the tenths between the two.
cat >"$scratch/deaf.sh" <<'EOF'
trap 'cat /proc/uptime >"$1/term-at"' TERM
while :; do sleep 0.1; done
EOF
term_tenths() {
    cat "$prefix/told-at" "$scratch/term-at" 2>/dev/null |
        awk '{ at[NR] = $1 } END { if (NR == 2) printf "%d", (at[2] - at[1]) * 10 }'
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
    # session of its own (deaf.sh). From the end of the command on, every
    # grep, and so every look at the processes, takes 0.3 seconds, as on a
    # busy machine: thirty looks would be twelve.
    mkdir "$scratch/slow"
    printf '#!/bin/sh\n[ ! -e "${0%%/*}/now" ] || sleep 0.3\nexec %s "$@"\n' "$(command -v grep)" >"$scratch/slow/grep"
    chmod +x "$scratch/slow/grep"
    fast_path=$PATH
    PATH="$scratch/slow:$PATH"
    session_of sh -c 'setsid sh "$1" "$2" </dev/null >/dev/null 2>&1 & echo $!; : >"$2/slow/now"' sh "$scratch/deaf.sh" "$scratch"
    PATH=$fast_path
    [ "$got" -eq 0 ] || fail "the session ended with status $got: $out"
    deaf=$(printf '%s\n' "$out" | tail -n 1)
    read_stat "$deaf" && [ "$proc_running" = yes ] && fail "the process of the prefix that ignores TERM still runs"
    how=$(cat "$prefix/server.log" 2>/dev/null)
    [ "$how" = told ] || fail "the Wine server was not told to stop; it ended: [$how]"
    term_at=$(term_tenths)
    if [ -z "$term_at" ]; then
        fail "the process of the prefix that ignores TERM got none"
    elif [ "$term_at" -lt 20 ] || [ "$term_at" -ge 70 ]; then
        fail "the process that ignores TERM got it $term_at tenths after the server was told to stop, not 30"
    fi
    [ "$status" -eq 0 ] && echo "PASS: the session told its server to stop, gave what was left TERM after $term_at tenths and killed what ignored it"
    ;;
signalled-end)
    # The command leaves a process of the prefix that ignores TERM (deaf.sh).
    sh "$session" "$build" sh -c 'setsid sh "$1" "$2" </dev/null >/dev/null 2>&1 & echo $! >"$2/deaf"' \
        sh "$scratch/deaf.sh" "$scratch" >"$scratch/session.log" 2>&1 &
    ending=$!
    wait_for_line "$prefix/server.log" 300 told || fail "the session's end did not tell its server to stop"
    kill -TERM "$ending"
    wait_end "$ending" 300 >/dev/null
    wait "$ending"
    deaf=$(cat "$scratch/deaf" 2>/dev/null)
    [ -n "$deaf" ] && stand_ins="$stand_ins $deaf:$(start_time "$deaf")"
    term_at=$(term_tenths)
    if [ -z "$term_at" ]; then
        fail "the process of the prefix that ignores TERM got none"
    elif [ "$term_at" -ge 20 ]; then
        fail "the process that ignores TERM got it $term_at tenths after the server was told to stop, as at an end without a signal (30)"
    fi
    [ -n "$deaf" ] && read_stat "$deaf" && [ "$proc_running" = yes ] && fail "the process of the prefix that ignores TERM still runs"
    [ "$status" -eq 0 ] && echo "PASS: a TERM while the session ended gave what was left its TERM after $term_at tenths, and KILL"
    ;;
failed-end)
    # Processes outside the prefix and outside the session that each start
    # a process of the prefix (which ignores TERM) again as soon as it has
    # ended, from the moment the session's command says so until they are
    # told to stop: three of them, so that one has always started another
    # since the last KILL, also on a busy machine.
    cat >"$scratch/respawn.sh" <<'EOF'
until [ -e "$1/go" ]; do sleep 0.05; done
while [ ! -e "$1/stop" ]; do
    WINEPREFIX=$2 sh -c 'trap "" TERM; exec sleep 30' &
    wait $!
done
EOF
    respawners=""
    for respawner in 1 2 3; do
        env -u WINEPREFIX setsid sh "$scratch/respawn.sh" "$scratch" "$prefix" </dev/null >/dev/null 2>&1 &
        respawners="$respawners $!"
        stand_ins="$stand_ins $!:$(start_time $!)"
    done
    session_of sh -c ': >"$1/go"; sleep 0.5' sh "$scratch"
    [ "$got" -ne 0 ] || fail "the session that could not end its prefix's processes ended with status 0"
    case "$out" in
        *"processes of $prefix are still running"*) ;;
        *) fail "the session did not say what it could not end: $out" ;;
    esac
    grep -q '^session ' "$build/.wine-session.lock" || fail "the session's record was not kept: [$(cat "$build/.wine-session.lock")]"
    : >"$scratch/stop"
    find_prefix_processes "$prefix" 0
    for victim in $prefix_processes; do signal_process KILL "${victim%:*}" "${victim#*:}"; done
    for respawner in $respawners; do
        while read_stat "$respawner" && [ "$proc_running" = yes ]; do sleep 0.1; done
    done
    session_of true
    [ "$got" -eq 0 ] || fail "the next session ended with status $got: $out"
    [ ! -s "$build/.wine-session.lock" ] || fail "the next session left a record: [$(cat "$build/.wine-session.lock")]"
    find_prefix_processes "$prefix" 0
    [ -z "$prefix_processes" ] || fail "processes of the prefix still run:$prefix_processes"
    [ "$status" -eq 0 ] && echo "PASS: a session that could not end its prefix failed, said so and kept its record for the next"
    ;;
run-leftovers)
    # A run whose test starts a session of its own (on a prefix beside the
    # run's, in a folder named as the scripts' tests name theirs, in a
    # session of its own, so that no signal to the run's groups reaches
    # it): TERM to the run's session ends that one too within seconds, and
    # its folder goes; after KILL to the run's session the test's session
    # is left, and the next session on the run's folder ends it and removes
    # its folder before its command runs. The test also starts a process
    # without the run's prefix in a session of its own (as a session starts
    # its Xvfb), which only the run can know as its own.
    cat >"$scratch/run.sh" <<'RUN'
nested=$(mktemp -d "$(dirname "$WINEPREFIX")/session-test.XXXXXX")
# The folder in /tmp of a Wine server of a test's session that ended where
# its prefix was gone: no prefix names it.
unnamed=$(mktemp -d /tmp/wine-XXXXXX)
mkdir "$unnamed/server-0-0"
echo "$unnamed" >>"$(dirname "$2")/unnamed"
mkdir "$nested/wineprefix"
: >"$nested/wineprefix/system.reg"
: >"$nested/wineprefix/.whole"
setsid sh "$1" "$nested" sleep 300 </dev/null >/dev/null 2>&1 &
echo $! >"$nested.session"
env -u WINEPREFIX setsid sleep 300 </dev/null >/dev/null 2>&1 &
echo $! >"$nested.stray"
until grep -q '^group' "$nested/.wine-session.lock" 2>/dev/null; do sleep 0.1; done
echo "$nested" >"$2"
exec sleep 300
RUN
    # And a test's session killed before its end, in an earlier run: its
    # folder is there, and the folder in /tmp of its Wine server, which its
    # prefix names.
    mkdir -p "$build/session-test.killed/b/wineprefix"
    server_left=$(mktemp -d /tmp/wine-XXXXXX)
    basename "$server_left" >"$build/session-test.killed/b/wineprefix/wineserver"
    for how in TERM KILL; do
        rm -f "$scratch/nested"
        sh "$session" "$build" sh "$scratch/run.sh" "$session" "$scratch/nested" \
            >"$scratch/run.log" 2>&1 &
        run=$!
        if ! wait_for_line "$scratch/nested" 600 /; then
            fail "$how: the run's test did not start its session: $(cat "$scratch/run.log")"
            break
        fi
        nested=$(cat "$scratch/nested")
        set -- $(named "$nested" xvfb) $(cat "$nested.session")
        set -- "$@" "$(start_time "$3")" $(cat "$nested.stray")
        set -- "$@" "$(start_time "$5")"
        still_running "$1" "$2" && still_running "$3" "$4" && still_running "$5" "$6" ||
            fail "$how: the test's session, its Xvfb or its process without the prefix does not run: nothing to show"
        kill -"$how" "$run"
        tenths=$(wait_end "$run" 150)
        wait "$run"
        if [ "$how" = KILL ]; then
            still_running "$3" "$4" || fail "KILL: the test's session did not outlive the run: nothing to show"
            out=$(sh "$session" "$build" sh -c 'ls -d "$1"/session-test.* 2>/dev/null; echo next' sh "$build" 2>&1)
            case "$out" in
                next) ;;
                *) fail "KILL: the next session did not run its command, or saw the test's folder: $out" ;;
            esac
        else
            [ "$tenths" -le 100 ] || fail "TERM: the run took $tenths tenths of a second to end"
        fi
        # (Ended, they may be left to their new parent to reap for a moment.)
        sleep 0.2
        ! still_running "$1" "$2" || fail "$how: the Xvfb of the test's session (process $1) still runs"
        ! still_running "$3" "$4" || fail "$how: the test's session (process $3) still runs"
        ! still_running "$5" "$6" || fail "$how: the test's process without the prefix (process $5) still runs"
        signal_process KILL "$5" "$6"
        [ ! -e "$nested" ] || fail "$how: the test's folder $nested is still there"
        find_processes_with "TARVIMOTOR_SESSION_$(printf '%s' "$prefix" | sha256sum | cut -c1-16)=$prefix" 0
        [ -z "$found_processes" ] || fail "$how: processes of the run still run:$found_processes"
        echo "$how: the run and its test's session have ended, the test's folder is gone"
    done
    if [ -e "$server_left" ]; then
        fail "the Wine server folder $server_left of a test's session killed in an earlier run is still there"
        rm -rf "$server_left"
    fi
    while IFS= read -r unnamed; do
        if [ -e "$unnamed" ]; then
            fail "the folder $unnamed of an ended Wine server that no prefix names is still there"
            rm -rf "$unnamed"
        fi
    done <"$scratch/unnamed"
    [ "$status" -eq 0 ] && echo "PASS: what a run's tests started in sessions of their own ended with it or before the next one"
    ;;
*)
    echo "session_rules_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
