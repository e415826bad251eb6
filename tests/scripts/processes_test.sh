#!/bin/sh
# The rules by which the scripts know a process (scripts/processes.sh), with
# stand-in processes (sleep) of the environments a Wine session meets.
#   processes_test.sh CASE SOURCE_DIR
#   identity: a process is the one that was started only while its id has
#     the start noted ("-", no start, is no process); a zombie is no longer
#     running; nothing is signalled that is not that process; one that
#     outlives TERM gets KILL
#   scan: the scan for a session's processes takes those whose WINEPREFIX is
#     exactly the prefix and that started after the session's clock tick,
#     never one that started before it or in the same tick, one of another
#     prefix that holds this one, this shell or its ancestors; a prefix
#     that holds a newline is looked for whole
#   other-user: (root) the scan takes no process of another user
#   lingering: a process whose first thread has ended while another runs on
#     (as a Wine program whose Wine threads have ended, where a thread of
#     libusb still waits) still runs: the scan finds it, and it is ended
#   server-folder: a Wine server's folder in /tmp that a process works in
#     (as its running server does) is kept where it may still be in use, and
#     removed otherwise; no other folder is ever removed
set -u
if [ $# -ne 2 ]; then
    echo "usage: processes_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
case=$1
source=$2
. "$source/scripts/processes.sh"
. "$source/tests/scripts/scratch.sh"
. "$source/tests/scripts/waits.sh"
scratch_folder "tarvimotor-processes-test"
# The stand-ins, as "PID:START ...", ended however the test ends.
stand_ins=""
trap 'for s in $stand_ins; do signal_process KILL "${s%:*}" "${s#*:}"; done; rm -rf "$scratch"' EXIT

# stand_in ENTRY [COMMAND_PREFIX...]: a process (sleep 300) with ENTRY
# (NAME=VALUE) in its environment, once it runs with it: $pid, started at
# $pid_started.
stand_in() {
    entry=$1
    shift
    "$@" env "$entry" sleep 300 </dev/null >/dev/null 2>&1 &
    pid=$!
    pid_started=$(start_time "$pid")
    stand_ins="$stand_ins $pid:$pid_started"
    tenths=0
    # (Its environment, not its command line: env's own holds "sleep" too,
    # before env has set the entry and become sleep.)
    until environ_holds "/proc/$pid/environ" "$entry"; do
        tenths=$((tenths + 1))
        if [ "$tenths" -gt 100 ]; then
            echo "FAIL: the stand-in with $entry did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
}
# Whether "PID:START" $1 is in the list $2.
listed() {
    case " $2 " in *" $1 "*) return 0 ;; esac
    return 1
}

case "$case" in
identity)
    sleep 300 >/dev/null 2>&1 &
    one=$!
    one_started=$(start_time "$one")
    stand_ins="$stand_ins $one:$one_started"
    # (Signalled before it is sleep, the forked shell would take the
    # signal for this shell's trap and lose it.)
    until grep -qsz '^sleep$' "/proc/$one/cmdline"; do sleep 0.05; done
    [ "$one_started" != - ] || fail "start_time of a running process is -"
    same_process "$one" "$one_started" || fail "a process is not the same as itself"
    ! same_process "$one" - || fail "a start of - (no process) is taken as the running process $one"
    ! same_process "$one" "$((one_started + 1))" || fail "a process is taken as one with another start"
    ! signal_process TERM "$one" - || fail "signal_process with the start - says it sent the signal"
    ! signal_process TERM "$one" "$((one_started + 1))" || fail "signal_process with another start says it sent the signal"
    still_running "$one" "$one_started" || fail "a process that was signalled with a wrong start has ended"
    signal_process TERM "$one" "$one_started" || fail "signal_process with the right start did not signal"
    wait "$one" 2>/dev/null
    [ "$(start_time "$one")" = - ] || fail "start_time of a reaped process is not -"
    ! same_process "$one" "$one_started" || fail "a reaped process is still the same"
    # A zombie: ended, and its parent (sleep) never reaps it.
    # (The child ends only once its parent is sleep, so that no shell reaps it.)
    sh -c 'sh -c "until [ \"\$(cat /proc/\$PPID/comm)\" = sleep ]; do sleep 0.05; done" &
        echo $! >"$1"
        exec sleep 300 >/dev/null' sh "$scratch/zombie" &
    parent=$!
    stand_ins="$stand_ins $parent:$(start_time "$parent")"
    tenths=0
    until [ -s "$scratch/zombie" ] && read_stat "$(cat "$scratch/zombie")" && [ "$proc_state" = Z ]; do
        tenths=$((tenths + 1))
        if [ "$tenths" -gt 50 ]; then fail "no zombie to show"; break; fi
        sleep 0.1
    done
    zombie=$(cat "$scratch/zombie")
    zombie_started=$(start_time "$zombie")
    same_process "$zombie" "$zombie_started" || fail "an unreaped process does not hold its id"
    ! still_running "$zombie" "$zombie_started" || fail "an ended, unreaped process still runs"
    # One that traps TERM ends by KILL once its time is up.
    sh -c 'trap "" TERM; : >"$1"; while :; do sleep 0.1; done' sh "$scratch/deaf" >/dev/null 2>&1 &
    deaf=$!
    deaf_started=$(start_time "$deaf")
    stand_ins="$stand_ins $deaf:$deaf_started"
    until [ -e "$scratch/deaf" ]; do sleep 0.05; done
    end_process "$deaf" "$deaf_started" 5
    wait_end "$deaf" 20 >/dev/null
    ! still_running "$deaf" "$deaf_started" || fail "a process that ignores TERM outlived end_process"
    [ "$status" -eq 0 ] && echo "PASS: a process is known by its id and start, and only it is signalled"
    ;;
scan)
    prefix="$scratch/b/wineprefix"
    stand_in "WINEPREFIX=$prefix"
    older="$pid:$pid_started"
    sleep 0.05
    # The session's tick: a process of the prefix that started in it, before
    # the session, is not the session's.
    stand_in "WINEPREFIX=$prefix"
    same_tick="$pid:$pid_started"
    session=$pid_started
    sleep 0.05
    stand_in "WINEPREFIX=$prefix"
    own="$pid:$pid_started"
    stand_in "WINEPREFIX=$prefix-other"
    longer="$pid:$pid_started"
    stand_in "WINEPREFIX=/elsewhere$prefix"
    ending="$pid:$pid_started"
    stand_in "NOT_WINEPREFIX=$prefix"
    other_name="$pid:$pid_started"
    # This shell and its ancestors, with the prefix in their environment.
    cat >"$scratch/scan.sh" <<'SCAN'
. "$1/scripts/processes.sh"
echo "$$:$(start_time $$)"
if [ "$4" = inner ]; then
    find_prefix_processes "$2" "$3"
    echo "$prefix_processes"
else
    sh "$0" "$1" "$2" "$3" inner
fi
SCAN
    above=$(WINEPREFIX=$prefix sh "$scratch/scan.sh" "$source" "$prefix" "$session" outer)
    outer=$(echo "$above" | sed -n 1p)
    inner=$(echo "$above" | sed -n 2p)
    found=$(echo "$above" | sed -n 3p)
    listed "$own" "$found" || fail "the session's own process $own was not found: [$found]"
    ! listed "$older" "$found" || fail "a process that started before the session ($older) was found"
    ! listed "$same_tick" "$found" || fail "a process that started in the session's tick before it ($same_tick) was found"
    ! listed "$longer" "$found" || fail "a process of the prefix $prefix-other ($longer) was found"
    ! listed "$ending" "$found" || fail "a process of the prefix /elsewhere$prefix ($ending) was found"
    ! listed "$other_name" "$found" || fail "a process with the prefix in another variable ($other_name) was found"
    ! listed "$inner" "$found" || fail "the scanning shell itself ($inner) was found"
    ! listed "$outer" "$found" || fail "the scanning shell's parent ($outer) was found"
    # A newline in the prefix: the part before it is another prefix.
    split="$scratch/a
b/wineprefix"
    stand_in "WINEPREFIX=$scratch/a"
    first_line="$pid:$pid_started"
    stand_in "WINEPREFIX=$split"
    whole="$pid:$pid_started"
    find_prefix_processes "$split" "$session"
    listed "$whole" "$prefix_processes" || fail "the process of a prefix with a newline was not found: [$prefix_processes]"
    ! listed "$first_line" "$prefix_processes" || fail "a process of the prefix's first line ($first_line) was found"
    [ "$status" -eq 0 ] && echo "PASS: the scan took only the processes of the exact prefix that started after the session"
    ;;
other-user)
    if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null 2>&1; then
        echo "SKIPPED: only root can start a process as another user here (with setpriv)"
        exit 77
    fi
    prefix="$scratch/b/wineprefix"
    session=$(start_time $$)
    sleep 0.05
    chmod 755 "$scratch"
    stand_in "WINEPREFIX=$prefix" setpriv --reuid=65534 --regid=65534 --clear-groups
    theirs="$pid:$pid_started"
    stand_in "WINEPREFIX=$prefix"
    own="$pid:$pid_started"
    find_prefix_processes "$prefix" "$session"
    listed "$own" "$prefix_processes" || fail "the session's own process $own was not found: [$prefix_processes]"
    ! listed "$theirs" "$prefix_processes" || fail "another user's process with the prefix ($theirs) was found"
    [ "$status" -eq 0 ] && echo "PASS: the scan of a root session took no process of another user"
    ;;
lingering)
    # (Built for this machine by the build's own clang.)
    printf '%s\n' '#include <pthread.h>' '#include <unistd.h>' \
        'static void *stay(void *unused) { (void)unused; sleep(300); return 0; }' \
        'int main(void) { pthread_t t; pthread_create(&t, 0, stay, 0); pthread_exit(0); }' >"$scratch/lingers.c"
    if ! out=$(clang -pthread -o "$scratch/lingers" "$scratch/lingers.c" 2>&1); then
        echo "FAIL: clang did not build the stand-in for this machine: $out" >&2
        exit 1
    fi
    prefix="$scratch/b/wineprefix"
    session=$(start_time $$)
    sleep 0.05
    WINEPREFIX=$prefix "$scratch/lingers" </dev/null >/dev/null 2>&1 &
    lingering="$!:$(start_time $!)"
    stand_ins="$stand_ins $lingering"
    tenths=0
    until read_stat "${lingering%:*}" && [ "$proc_state" = Z ] && set -- "/proc/${lingering%:*}"/task/* && [ $# -gt 1 ]; do
        tenths=$((tenths + 1))
        if [ "$tenths" -gt 100 ]; then
            echo "FAIL: the stand-in's first thread did not end while its other one ran: nothing to show" >&2
            exit 1
        fi
        sleep 0.1
    done
    still_running "${lingering%:*}" "${lingering#*:}" || fail "a process with a thread that runs was said to have ended"
    find_prefix_processes "$prefix" "$session"
    listed "$lingering" "$prefix_processes" || fail "the process whose first thread has ended was not found: [$prefix_processes]"
    signal_process KILL "${lingering%:*}" "${lingering#*:}" || fail "the process whose first thread has ended could not be signalled"
    wait_end "${lingering%:*}" 20 >/dev/null
    ! still_running "${lingering%:*}" "${lingering#*:}" || fail "the process whose first thread has ended outlived KILL"
    [ "$status" -eq 0 ] && echo "PASS: a process whose first thread has ended ran on, was found and was ended"
    ;;
server-folder)
    # (Every name given resolves to a folder of this test's own: a fault
    # here must not remove anything else.) A stand-in server folder is made
    # whole, with a socket's name in it as a running server's has, before it
    # takes its name, which no folder has yet (a rename in /tmp): another
    # session's start or end, which removes the unused folders of ended
    # servers that have none, never sees it without one, and leaves it to
    # this test.
    folder_stand_in() {
        stand_in_folder=$(mktemp -d "/tmp/tarvimotor-stand-in.$$.XXXXXX") && mkdir "$stand_in_folder/server-0-0" &&
            : >"$stand_in_folder/server-0-0/socket" && stand_in_name=$(mktemp -u "/tmp/wine-$1") &&
            mv -n -T "$stand_in_folder" "$stand_in_name" && [ ! -e "$stand_in_folder" ] && echo "$stand_in_name"
    }
    used=$(folder_stand_in XXXXXX) && unused=$(folder_stand_in XXXXXX) && longer=$(folder_stand_in XXXXXXX) || exit 1
    trap 'for s in $stand_ins; do signal_process KILL "${s%:*}" "${s#*:}"; done; rm -rf "$scratch" "$used" "$unused" "$longer" /tmp/tarvimotor-stand-in.$$.*' EXIT
    mkdir "$scratch/wine-Abc123"
    # (The stand-in works in the folder as a Wine server does.)
    (cd "$used/server-0-0" && exec sleep 300) </dev/null >/dev/null 2>&1 &
    worker="$!:$(start_time $!)"
    stand_ins="$stand_ins $worker"
    tenths=0
    until [ "$(readlink "/proc/${worker%:*}/cwd")" = "$used/server-0-0" ] || [ "$tenths" -gt 100 ]; do
        tenths=$((tenths + 1))
        sleep 0.1
    done
    ! remove_server_folder "${used#/tmp/}" unused || fail "the folder of a running server was said to be unused"
    [ -d "$used" ] || fail "the folder $used that a process works in was removed"
    remove_server_folder "${unused#/tmp/}" unused || fail "a folder that no process works in was said to be in use"
    [ ! -e "$unused" ] || fail "the folder $unused that no process works in is still there"
    remove_server_folder "${longer#/tmp/}"
    remove_server_folder "..$scratch/wine-Abc123"
    [ -d "$longer" ] && [ -d "$scratch/wine-Abc123" ] || fail "a folder not named as a Wine server's was removed"
    remove_server_folder "${used#/tmp/}"
    [ ! -e "$used" ] || fail "the folder $used was not removed where it need not be unused"
    [ "$status" -eq 0 ] && echo "PASS: a server's folder that a process works in was kept, an unused one removed"
    ;;
*)
    echo "processes_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
