# Processes known by id and start time, for the scripts that start and end
# them (sourced, POSIX sh; safe under set -e). A process id alone may have
# been given to another process since the one it named has ended and been
# reaped, so a process is signalled only after its start time was read
# again, right before the signal, and found unchanged. Last, what a Wine
# server leaves in /tmp once no process uses it.

# A process that a non-interactive shell starts in the background ignores
# SIGINT: "$default_int COMMAND" starts it with the default action (where
# env can), so that Ctrl-C ends it too.
if env --default-signal=INT true 2>/dev/null; then
    default_int="env --default-signal=INT"
else
    default_int=""
fi

# Reads /proc/PID/stat of process $1 into proc_state, proc_ppid, proc_pgrp,
# proc_threads and proc_started (field 22: clock ticks since boot); false
# where there is no such process. Built-ins only: no process is started for
# it. A process whose first thread has ended while others run on (a Wine
# program whose Wine threads have ended, where a thread of a Unix library it
# loaded, as libusb's, still waits) is shown as a zombie, with those threads
# counted: it still runs (proc_running yes), holds its files, and a signal
# to it reaches them.
read_stat() {
    proc_stat=""
    { read -r proc_stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    # The command name (field 2) may hold spaces and brackets: the fields
    # after it follow its last ") ".
    set -f
    # shellcheck disable=SC2086
    set -- ${proc_stat##*) }
    set +f
    proc_state=${1:-} proc_ppid=${2:-} proc_pgrp=${3:-} proc_threads=${18:-1} proc_started=${20:-}
    proc_running=yes
    if [ "$proc_state" = Z ] && [ "$proc_threads" -le 1 ]; then proc_running=no; fi
    [ -n "$proc_started" ]
}
# When process $1 started, or "-" where there is no such process.
start_time() {
    if read_stat "$1"; then echo "$proc_started"; else echo -; fi
}
# Whether process $1 is still the one that started at $2 (also where it has
# ended but its parent has not yet reaped it: its id is not free then).
same_process() {
    [ "$2" != - ] && read_stat "$1" && [ "$proc_started" = "$2" ]
}
# Whether process $1, started at $2, still runs (not ended, not a zombie:
# one of its threads still runs).
still_running() {
    same_process "$1" "$2" && [ "$proc_running" = yes ]
}
# Sends signal $1 to process $2 if it is still the one that started at $3;
# false where it is not (or the signal could not be sent).
signal_process() {
    same_process "$2" "$3" && kill -"$1" "$2" 2>/dev/null
}
# Sets clock_tenths to the tenths of a second since the boot, as the kernel
# counts them (/proc/uptime; a built-in read). The waits that end processes
# are timed by it: a count of sleeps of a tenth stretches on a busy machine,
# where each look at the processes takes longer.
read_clock() {
    clock_uptime=0.0
    { read -r clock_uptime clock_idle <"/proc/uptime"; } 2>/dev/null || true
    clock_fraction=${clock_uptime#*.}
    clock_tenths=$((${clock_uptime%%.*} * 10 + ${clock_fraction%"${clock_fraction#?}"}))
}
# Ends process $1, started at $2: TERM, and KILL if it still runs $3
# tenths of a second later.
end_process() {
    signal_process TERM "$1" "$2" || return 0
    read_clock
    end_process_due=$((clock_tenths + $3))
    while still_running "$1" "$2"; do
        read_clock
        if [ "$clock_tenths" -gt "$end_process_due" ]; then
            signal_process KILL "$1" "$2" || true
            return 0
        fi
        sleep 0.1
    done
}

# Whether process $1 is this shell or one of its ancestors.
is_this_shell_or_above() {
    above=$$
    while [ "$above" -gt 1 ]; do
        [ "$above" != "$1" ] || return 0
        read_stat "$above" || return 1
        above=$proc_ppid
    done
    return 1
}
# Sets prefix_processes to "PID:START ..." for the running processes of
# this user whose environment names exactly $1 as WINEPREFIX and that
# started after clock tick $2 (and, where $3 is given, are in process group
# $3): what a session on that prefix started. This shell and its ancestors
# are never among them.
find_prefix_processes() {
    find_processes_with "WINEPREFIX=$1" "$2" "${3:-}"
    prefix_processes=$found_processes
}
# Sets matched_environs to the environment files in which grep, with the
# options $1 (-zF, -zxF), finds $2: /proc/PID/environ of each process where
# it can be read. One grep reads them all; it is started after the list of
# processes is made, so it is not on it (and a pid it may share has another
# start). grep names each file it could not read, after it a colon: the
# environment of a process whose first thread has ended while others run
# can be read only through one of those (/proc/PID/task/TID/environ), which
# a second grep reads for those few.
environs_matching() {
    matched_output=$(grep -l "$1" -- "$2" /proc/[0-9]*/environ 2>&1) || true
    matched_environs="" matched_threads=""
    set -f
    for matched_word in $matched_output; do
        case "$matched_word" in
            /proc/*/environ) matched_environs="$matched_environs $matched_word" ;;
            /proc/*/environ:)
                matched_word=${matched_word%/environ:}
                read_stat "${matched_word#/proc/}" && [ "$proc_state" = Z ] && [ "$proc_running" = yes ] || continue
                set +f
                for matched_thread in "$matched_word"/task/*/environ; do
                    [ "$matched_thread" = "$matched_word/task/${matched_word#/proc/}/environ" ] ||
                        matched_threads="$matched_threads $matched_thread"
                done
                set -f
                ;;
        esac
    done
    set +f
    # shellcheck disable=SC2086
    [ -z "$matched_threads" ] || matched_environs="$matched_environs $(grep -ls "$1" -- "$2" $matched_threads || true)"
}
# Sets found_processes to "PID:START ..." for the running processes of this
# user whose environment holds exactly the entry $1 (NAME=VALUE) and that
# started after clock tick $2 (and, where $3 is given, are in process group
# $3); never this shell or one of its ancestors. A process that started in
# the same tick as $2 is not taken: a caller that wants those passes the
# tick before.
find_processes_with() {
    found_processes=""
    # A newline in the entry would make grep look for each line on its own:
    # there grep looks for the first line only, and each file it names is
    # then checked for the whole entry.
    case "$1" in
        *"
"*) environs_matching -zF "${1%%"
"*}"; found_exact=no ;;
        *) environs_matching -zxF "$1"; found_exact=yes ;;
    esac
    for environ in $matched_environs; do
        candidate=${environ#/proc/}
        candidate=${candidate%%/*}
        [ -O "/proc/$candidate" ] || continue
        read_stat "$candidate" || continue
        [ "$proc_running" = yes ] && [ "$proc_started" -gt "$2" ] || continue
        [ -z "${3:-}" ] || [ "$proc_pgrp" = "$3" ] || continue
        candidate_started=$proc_started
        [ "$found_exact" = yes ] || environ_holds "$environ" "$1" || continue
        # (Once: a process may have several threads that hold the entry.)
        case "$found_processes " in *" $candidate:$candidate_started "*) continue ;; esac
        if ! is_this_shell_or_above "$candidate"; then
            found_processes="$found_processes $candidate:$candidate_started"
        fi
    done
}
# Whether the environment file $1 holds exactly the entry $2, compared byte
# by byte (as hexadecimal, each byte after a space; entries end in a zero
# byte).
environ_holds() {
    environ_entry=$(printf '%s' "$2" | od -An -v -tx1 | tr -d '\n')
    environ_all=$(od -An -v -tx1 <"$1" 2>/dev/null | tr -d '\n')
    case " 00$environ_all" in
        *" 00$environ_entry 00"*) return 0 ;;
    esac
    return 1
}

# The folder in /tmp that Debian's Wine server makes for prefix $1, as the
# prefix's file wineserver names it (nothing where it names none).
server_folder_of() {
    cat "$1/wineserver" 2>/dev/null || true
}
# Removes the Wine server's folder /tmp/$1 (as server_folder_of names it).
# With "unused" (where the server may still run: a killed session's, a
# copied prefix's, or that of a test's own session), only where no process
# works in it: a Wine server works in its folder from its start to its end
# (and a Wine program that connects to it, for that moment). False where it
# was kept for that. (Only the working folders are read: the open files of
# every process, a thousand or more in a test run, took half a second a look
# on a busy machine.)
remove_server_folder() {
    case "$1" in
        wine-[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]) ;;
        *) return 0 ;;
    esac
    [ -d "/tmp/$1" ] || return 0
    if [ "${2:-}" = unused ] && find /proc/[0-9]*/cwd -maxdepth 0 \( -lname "/tmp/$1" -o -lname "/tmp/$1/*" \) \
        2>/dev/null | grep -q .; then
        return 1
    fi
    rm -rf "/tmp/$1"
}
