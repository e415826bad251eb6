#!/bin/sh
# One step of the Makefile: runs COMMAND and ends with its status. What make
# does with TERM it does with HUP and INT too: make passes a TERM on to its
# children, but after a HUP or an INT it only waits for them (an INT from a
# terminal reaches them itself), so a HUP or INT that make MAKE_PID has
# taken (it holds that signal blocked while it waits) is passed on to
# COMMAND here, as are TERM and HUP sent to this script itself (Ctrl-C at a
# terminal reaches COMMAND's group itself, and this script, which then
# passes nothing on). With LOG, COMMAND's output
# goes to LOG and WORDS are said instead; if it fails, the log is shown.
#   step.sh MAKE_PID LOG WORDS COMMAND [ARGUMENT...]   (LOG "": output shown)
set -u
if [ $# -lt 4 ]; then
    echo "usage: step.sh MAKE_PID LOG WORDS COMMAND [ARGUMENT...]" >&2
    exit 2
fi
make_pid=$1 log=$2 words=$3
shift 3

# Processes are read from /proc by the built-ins of processes.sh, without a
# child process, so that no wait of this shell's comes between a check and
# the signal after it.
. "$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)/processes.sh"
# HUP or INT taken by make, while it is still the make that started this
# step: in its handler, make holds that signal blocked (bit 1 of its blocked
# signals for HUP, bit 2 for INT) but not TERM (bit 15) nor the other one;
# while it starts a job, it holds all of them blocked for a moment. Seen on
# two looks in a row, to be sure; make_signal is then the signal's name.
make_start=-
if read_stat "$make_pid"; then make_start=$proc_started; fi
looks=0
make_got_signal() {
    same_process "$make_pid" "$make_start" || return 1
    blocked=0000
    while read -r name value; do
        if [ "$name" = SigBlk: ]; then blocked=$value; fi
    done <"/proc/$make_pid/status"
    low=${blocked#"${blocked%????}"}
    case $((0x${low:-0} & 0x4003)) in
        1) seen=HUP ;;
        2) seen=INT ;;
        *) seen="" ;;
    esac
    if [ -n "$seen" ] && [ "$seen" = "${make_signal:-}" ]; then
        looks=$((looks + 1))
    else
        looks=1
        make_signal=$seen
    fi
    [ -n "$make_signal" ] && [ "$looks" -ge 2 ]
}

# COMMAND, with the default INT ($default_int, of processes.sh) and this
# script's standard input; it is in this script's process group, so Ctrl-C
# reaches it without this script.
# The traps are set before COMMAND starts: a signal that comes while it is
# being started is passed on once it runs, and one that came before keeps it
# from starting.
child="" child_start=-
passed=""
# Whether COMMAND still runs: the same process, still this script's child,
# not yet ended.
running() {
    still_running "$child" "$child_start" && [ "$proc_ppid" = $$ ]
}
signal=""
pass() {
    if [ -n "$child" ] && running; then kill -"$1" "$child" 2>/dev/null; fi
    signal=$1 passed=$2
}
trap 'pass TERM 143' TERM
trap 'pass HUP 129' HUP
trap 'signal=INT passed=130' INT
if [ -n "$words" ]; then echo "$words"; fi
exec 3<&0
[ -z "$passed" ] || exit "$passed"
if [ -n "$log" ]; then
    $default_int "$@" <&3 3<&- >"$log" 2>&1 &
else
    $default_int "$@" <&3 3<&- &
fi
child=$!
if read_stat "$child"; then child_start=$proc_started; fi
if [ -n "$signal" ]; then kill -"$signal" "$child" 2>/dev/null; fi
# make is looked at every fifth of a second while COMMAND runs; the wait
# between two looks ends as soon as COMMAND does (its SIGCHLD, trapped, ends
# the wait for the pause, where the shell lets it: dash does), so that a
# short step does not take a fifth of a second longer. The pause is this
# script's own child, not yet waited for when it is ended here: its id
# cannot have been given to another process. The pauses are waited for at
# the end: none outlives this script.
trap : CHLD
while running; do
    if [ -z "$passed" ] && make_got_signal; then
        if [ "$make_signal" = HUP ]; then pass HUP 129; else pass INT 130; fi
    fi
    sleep 0.2 &
    pause=$!
    wait "$pause" 2>/dev/null || kill "$pause" 2>/dev/null
done
trap - CHLD
status=0
wait "$child" || status=$?
wait
if [ "$status" -ne 0 ] && [ -n "$log" ] && [ -z "$passed" ]; then
    cat "$log" >&2
    echo "That failed; its whole output, above, is in $log." >&2
fi
exit "${passed:-$status}"
