#!/bin/sh
# Runs a command inside a display and a Wine session of a build tree:
# Xvfb first (a wineserver started without DISPLAY gives every later window
# no display), then a persistent wineserver with the build's own prefix, then
# the command; all of them are ended afterwards, and on INT, TERM and HUP.
# One session at a time per build tree: a second one refuses at once and
# leaves the first alone.
usage() {
    cat >&2 <<'USAGE'
usage: sh scripts/wine-session.sh [--use-display] [--first COMMAND] [--keep-desktop EXE]
                               [--share-prefix PREFIX] BUILD_DIR COMMAND [ARGUMENT...]
  Runs COMMAND (for example: wine BUILD_DIR/simhost.exe demo.txt) on a private
  Xvfb screen with the Wine prefix BUILD_DIR/wineprefix.
  --use-display    where DISPLAY is set, show the windows there instead
  --first COMMAND  a shell command that runs first, with the session's lock
                   but before the display and Wine (make test builds there)
  --keep-desktop EXE  the build's keep_desktop.exe, where BUILD_DIR has none
  --share-prefix PREFIX  where BUILD_DIR has no Wine prefix yet, make it from
                   PREFIX (a whole one on the same disk), sharing its files
USAGE
    exit 2
}
set -eu

use_display=no
first=""
keeper=""
share=""
while [ $# -gt 0 ]; do
    case "$1" in
        --use-display) use_display=yes; shift ;;
        --first) [ $# -ge 2 ] || usage; first=$2; shift 2 ;;
        --keep-desktop) [ $# -ge 2 ] || usage; keeper=$2; shift 2 ;;
        --share-prefix) [ $# -ge 2 ] || usage; share=$2; shift 2 ;;
        -h|--help) usage ;;
        --) shift; break ;;
        -*) echo "wine-session.sh: unknown option $1" >&2; usage ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
if [ ! -d "$1" ]; then
    echo "wine-session.sh: there is no build folder $1 (run make build first)" >&2
    exit 2
fi
build=$(CDPATH='' cd -- "$1" && pwd)
shift
. "$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)/processes.sh"
for tool in flock setsid; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "wine-session.sh: $tool (of util-linux) is missing: it is needed to run a session." >&2
        exit 1
    fi
done

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No mono or gecko installer prompts: the tests need neither. No menu
# builder: at every start of the desktop it would put menu and file-type
# folders into the user's home (and spend as much as a tenth of a short
# session).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine names Unix files in the character set of the locale in force: in any
# other than UTF-8 (no locale set, LC_ALL=C, a locale that is not
# installed) a file named in Greek or Japanese letters cannot be made. There
# the session's locale is C.UTF-8, or another UTF-8 locale the system has
# (all of it: one category not installed would leave every other at C).
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    utf8=""
    for candidate in C.UTF-8 $(locale -a 2>/dev/null | grep -i 'utf-*8'); do
        if [ "$(LC_ALL=$candidate locale charmap 2>/dev/null)" = UTF-8 ]; then
            utf8=$candidate
            break
        fi
    done
    if [ -z "$utf8" ]; then
        echo "wine-session.sh: no UTF-8 locale is installed (see locale -a): Wine cannot name files in letters outside ASCII." >&2
    else
        export LC_ALL="$utf8"
    fi
fi
# Each session is named by its prefix in the environment of all that runs
# below it, whatever prefix that uses (the tests' own sessions, their
# displays and their Wine programs, which keep the names of the sessions
# they run in and add their own): its end, and the next session on its
# folder after it was killed, end all of them (see end_run).
below_entry() {
    printf 'TARVIMOTOR_SESSION_%s=%s' "$(printf '%s' "$1" | sha256sum | cut -c1-16)" "$1"
}
export "$(below_entry "$WINEPREFIX")"

# The session's lock: a kernel lock on a file of the build tree, held by
# this script alone (no process it starts gets the descriptor, hence the
# 9>&- below), so that it ends with this script however that ends. The file
# holds the record of the session that holds it: its own process and start,
# the boot, the lock file and the prefix it is for, its Xvfb, its commands'
# process groups. A record found in a file that is free again is that of a
# session that was killed; what it started is ended first, and only if the
# record is this folder's own (not one copied with the folder by cp -a,
# while its session ran: that session's processes are not this one's).
lock="$build/.wine-session.lock"
exec 9>>"$lock"
flock_status=0
flock -n -E 75 9 || flock_status=$?
if [ "$flock_status" -eq 75 ]; then
    owner=$(sed -n 's/^session \([0-9]*\) .*/\1/p' "$lock" 2>/dev/null || true)
    echo "Another Wine session${owner:+ (process $owner)} is using $build now: wait until it ends, or use another build folder." >&2
    exit 3
elif [ "$flock_status" -ne 0 ]; then
    echo "wine-session.sh: cannot lock $lock." >&2
    exit 1
fi

# Set once the session has a signal: what is left of it then is ended
# sooner.
hurried=no
# Whether a process of group $1 runs (one that has ended is not waited
# for: its parent, which may be long gone, reaps it in its own time).
group_runs() {
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v group="$1" '
        { fields = $0; sub(/.*\) /, "", fields); split(fields, field, " ") }
        field[3] == group && (field[1] != "Z" || field[18] > 1) { found = 1; exit }
        END { exit !found }'
}
# Ends process group $1, whose first process started at $2: signal $3
# first, TERM after $4 tenths of a second, KILL two seconds later, until no
# process of the group runs. While that first process is still the same
# (also ended but not yet reaped), the group is the one it made; once it has
# gone, its number may have been given to another group, and only the
# processes in it whose WINEPREFIX is this session's prefix are signalled,
# each by id and start.
signal_group() {
    if same_process "$2" "$3"; then
        # The first process first: a ctest that has the signal before any
        # of its tests ends starts no other one.
        kill -"$1" "$2" 2>/dev/null
        kill -"$1" -"$2" 2>/dev/null
        return
    fi
    # (Where no process of this user is in the group, there is none to look
    # for: a look at every process's environment is dear.)
    kill -0 -"$2" 2>/dev/null || return 1
    find_prefix_processes "$WINEPREFIX" "$(($3 - 1))" "$2"
    [ -n "$prefix_processes" ] || return 1
    for member in $prefix_processes; do
        signal_process "$1" "${member%:*}" "${member#*:}" || true
    done
}
end_group() {
    signal_group "$3" "$1" "$2" || return 0
    read_clock
    end_group_from=$clock_tenths end_group_sent=first
    while signal_group 0 "$1" "$2" && group_runs "$1"; do
        read_clock
        end_group_at=$((clock_tenths - end_group_from))
        if [ "$end_group_sent" = first ] && [ "$end_group_at" -ge "$4" ]; then
            end_group_sent=TERM
            signal_group TERM "$1" "$2" || true
        elif [ "$end_group_sent" = TERM ] && [ "$end_group_at" -ge $(($4 + 20)) ]; then
            end_group_sent=KILL
            signal_group KILL "$1" "$2" || true
        elif [ "$end_group_at" -gt $(($4 + 40)) ]; then
            break
        fi
        sleep 0.1
    done
}
# Ends the Wine server of the prefix and every process whose WINEPREFIX is
# exactly the prefix and that started at or after clock tick $1: what the
# server did not know of (a process still starting, or started by a double
# fork in a session of its own, as Wine's services are), and a server that
# such a late one brought up. Wine's own programs of the prefix (each has
# Wine's ntdll.so mapped) are killed first, and then the server gets TERM,
# on which it writes the registry and ends at once: told to stop otherwise
# (wineserver -k), it kills them itself and then waits for each to be
# reaped, which takes an init process that reaps late half a second. The
# rest get three seconds to go on their own, then TERM, then KILL two
# seconds later (after a signal to the session, half a second and one);
# false where some are still there two seconds after that. While those
# found at first still run, only they are looked at (a look at every
# process's environment is dear on a busy machine, where a thousand run):
# the look for all of the prefix's comes once they have gone. With "found"
# as $2, those found at first are the ones hurry_below has just found.
end_wine() {
    if [ "${2:-}" != found ]; then find_prefix_processes "$WINEPREFIX" "$1"; fi
    end_wine_found=$prefix_processes end_wine_maps=""
    # (One whose first thread has ended while others run on, as a Wine
    # program whose Wine threads have ended, is killed too.)
    for own in $end_wine_found; do
        if read_stat "${own%:*}" && [ "$proc_state" = Z ]; then
            signal_process KILL "${own%:*}" "${own#*:}" || true
        else
            end_wine_maps="$end_wine_maps /proc/${own%:*}/maps"
        fi
    done
    # shellcheck disable=SC2086
    for own in $( [ -z "$end_wine_maps" ] || grep -ls '/ntdll\.so$' $end_wine_maps); do
        own=${own#/proc/}
        own=${own%/maps}
        for found in $end_wine_found; do
            if [ "${found%:*}" = "$own" ]; then signal_process KILL "$own" "${found#*:}" || true; fi
        done
    done
    WINEPREFIX="$WINEPREFIX" wineserver -k15 9>&- >/dev/null 2>&1 || true
    read_clock
    end_wine_from=$clock_tenths end_wine_at=0
    while [ "$hurried" = no ] && [ "$end_wine_at" -lt 30 ] && any_running $end_wine_found; do
        sleep 0.05
        read_clock
        end_wine_at=$((clock_tenths - end_wine_from))
    done
    end_found $((30 - end_wine_at)) $((50 - end_wine_at)) "processes of $WINEPREFIX" \
        find_prefix_processes "$WINEPREFIX" "$1"
}
# Whether any of the processes "PID:START" given still runs.
any_running() {
    for any in "$@"; do
        if still_running "${any%:*}" "${any#*:}"; then return 0; fi
    done
    return 1
}

# Ends what ran below the session of prefix $1 and started after clock tick
# $2 (all that names the session as below_entry does): the tests' own
# sessions get TERM and three seconds (after a signal to this session, one)
# to end what they started, then whatever is left gets KILL.
end_run() {
    end_found 0 30 "processes of the tests of $build" find_processes_with "$(below_entry "$1")" "$2"
}
# end_found TERM KILL WORDS FIND...: while the command FIND... (which sets
# found_processes) finds processes, they get TERM once TERM tenths of a
# second have passed, and KILL once KILL tenths have (by the clock: see
# read_clock); once the session has had a signal itself, TERM comes at once
# but not before tenth 5, and KILL a second after it (never later than they
# would have). False, naming WORDS and what is left, two seconds after KILL.
end_found() {
    end_found_term=$1 end_found_kill=$2 end_found_words=$3 end_found_sooner=no end_found_sent=none
    shift 3
    read_clock
    end_found_from=$clock_tenths
    while "$@" && [ -n "$found_processes" ]; do
        read_clock
        end_found_at=$((clock_tenths - end_found_from))
        if [ "$hurried" = yes ] && [ "$end_found_sooner" = no ]; then
            end_found_sooner=yes
            end_found_term=$(sooner "$end_found_term" "$end_found_at" 5)
            end_found_kill=$(sooner "$end_found_kill" "$end_found_at" $((end_found_term + 10)))
        fi
        end_found_signal=""
        if [ "$end_found_sent" = none ] && [ "$end_found_at" -ge "$end_found_term" ]; then
            end_found_signal=TERM
        elif [ "$end_found_sent" = TERM ] && [ "$end_found_at" -ge "$end_found_kill" ]; then
            end_found_signal=KILL
        elif [ "$end_found_sent" = KILL ] && [ "$end_found_at" -gt $((end_found_kill + 20)) ]; then
            echo "wine-session.sh: $end_found_words are still running:$found_processes" >&2
            return 1
        fi
        if [ -n "$end_found_signal" ]; then
            end_found_sent=$end_found_signal
            for found in $found_processes; do
                signal_process "$end_found_signal" "${found%:*}" "${found#*:}" || true
            done
        fi
        sleep 0.1
    done
}
# The tenth at which a signal is due ($1) once the session has had a signal
# itself, at tenth $2: at once, but not before tenth $3 (and never later).
sooner() {
    sooner_tenth=$2
    [ "$sooner_tenth" -ge "$3" ] || sooner_tenth=$3
    [ "$sooner_tenth" -le "$1" ] || sooner_tenth=$1
    echo "$sooner_tenth"
}
# Sends TERM at once to what runs below the session of prefix $1 and
# started after clock tick $2, except the processes of that prefix itself,
# which get their three seconds (see end_wine), and those in process group
# $3 where it is given (the command's, which has had its own signal): the
# tests' own sessions and their Wine programs end side by side with this
# session's own. The prefix's processes are left in prefix_processes.
hurry_below() {
    find_prefix_processes "$1" "$2"
    find_processes_with "$(below_entry "$1")" "$2"
    for below in $found_processes; do
        case " $prefix_processes " in
            *" $below "*) ;;
            *)
                if [ -n "${3:-}" ] && read_stat "${below%:*}" && [ "$proc_pgrp" = "$3" ]; then continue; fi
                signal_process TERM "${below%:*}" "${below#*:}" || true
                ;;
        esac
    done
}
# (remove_server_folder, the folder in /tmp of a prefix's Wine server, is
# one of processes.sh.)
# What the tests of a run leave in the build folder of its session, once
# none of them runs: what they mounted there, their own sessions' folders
# beside the prefix (and their Wine servers' folders in /tmp, which a
# session killed before its end left), their scratch folders, and those the
# test programs make in the prefix's temporary folder (users/NAME/Temp up to
# Wine 8, users/NAME/AppData/Local/Temp since; tarvimotor-PROCESS-N: one a
# test killed in the middle left, which every copy of the prefix would take
# along; not the simulator's working folder, which keeps a rehearsal's
# settings).
clear_run() {
    # Mount points as /proc lists them: a space, tab, newline or backslash
    # as \ and three octal digits; the deepest first.
    escaped=$(printf '%s/' "$build" | sed -e 's/\\/\\134/g' -e 's/ /\\040/g' -e 's/	/\\011/g' | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/\\012/g')
    for mounted in $(awk -v top="$escaped" 'index($5, top) == 1 { print length($5), $5 }' /proc/self/mountinfo |
        sort -rn | cut -d' ' -f2-); do
        umount -l -- "$(printf '%b' "$(printf '%s' "$mounted" | sed 's/\\\([0-7][0-7][0-7]\)/\\0\1/g')")" 2>/dev/null || true
    done
    for nested in "$build"/session-test.*; do
        [ -d "$nested" ] || continue
        find "$nested" -maxdepth 3 -type f -name wineserver -path '*/wineprefix/wineserver' 2>/dev/null |
            while IFS= read -r named; do remove_server_folder "$(server_folder_of "${named%/wineserver}")" unused || true; done
    done
    # And those that such sessions' ends, cut short, left where the test
    # removed the prefix: this user's made since the record was last
    # written, without a socket (their servers have ended) and in no
    # process's use.
    find /tmp -maxdepth 1 -name 'wine-??????' -user "$(id -u)" -newer "$lock" 2>/dev/null |
        while IFS= read -r left_folder; do
            set -- "$left_folder"/server-*/socket
            [ ! -e "$1" ] || continue
            remove_server_folder "${left_folder#/tmp/}" unused || true
        done
    rm -rf "$build"/session-test.* "$build/test-scratch" "$WINEPREFIX"/drive_c/users/*/Temp/tarvimotor-[0-9]*-[0-9]* \
        "$WINEPREFIX"/drive_c/users/*/AppData/Local/Temp/tarvimotor-[0-9]*-[0-9]*
}

# What a killed session left: its commands' groups, its Wine processes, its
# Xvfb. Its record is read whole first; it names this boot, this lock file
# and this prefix, or it is not acted on.
this_boot=$(cat /proc/sys/kernel/random/boot_id 2>/dev/null || echo -)
this_lock=$(stat -L -c '%d:%i' -- "$lock")
this_started=$(start_time $$)
record_started="" record_boot="" record_lock="" record_prefix="" record_xvfb="" record_groups=""
while IFS= read -r line; do
    case "$line" in
        "session "*) record_started=${line##* } ;;
        "boot "*) record_boot=${line#boot } ;;
        "lock "*) record_lock=${line#lock } ;;
        "prefix "*) record_prefix=${line#prefix } ;;
        "xvfb "*) record_xvfb=${line#xvfb } ;;
        "group "*) line=${line#group }; record_groups="$record_groups ${line%% *}:${line#* }" ;;
    esac
done <"$lock"
if [ -n "$record_started" ] && [ "$record_boot" = "$this_boot" ] && [ "$record_lock" = "$this_lock" ] &&
    [ "$record_prefix" = "$WINEPREFIX" ]; then
    for left_group in $record_groups; do
        end_group "${left_group%:*}" "${left_group#*:}" TERM 20
    done
    hurry_below "$WINEPREFIX" "$record_started"
    end_wine "$record_started" found || exit 1
    if [ -n "$record_xvfb" ]; then end_process "${record_xvfb%% *}" "${record_xvfb#* }" 30; fi
    end_run "$WINEPREFIX" "$record_started" || exit 1
fi
clear_run
remove_server_folder "$(server_folder_of "$WINEPREFIX")" unused || true
# The tests' scratch folders (see tests/scripts/scratch.sh): in the build
# folder, so that what a test killed with its session left goes with the
# session, or with the next one on the folder.
mkdir -p "$build/test-scratch"
export TARVIMOTOR_SCRATCH="$build/test-scratch"
# Whatever this session starts starts in a later clock tick than this
# script, so that the scans for its processes (those started after that
# tick) never take a process that started in the same tick before it.
sleep 0.02
{
    echo "session $$ $this_started"
    echo "boot $this_boot"
    echo "lock $this_lock"
    echo "prefix $WINEPREFIX"
} >"$lock"
# The session's programs run without TMPDIR: Debian 13's Wine (10.0) ends
# at once, with a crash, wherever it is set; they use /tmp. Debian's Wine
# server makes a folder of its own there (wine-XXXXXX, named in the file
# wineserver of the prefix): a new one for each session (the file is
# removed before the server starts, so that no copy of the prefix shares
# the folder), removed when the session ends (see cleanup).
unset TMPDIR

xvfb_pid=""
xvfb_started=""
server_folders=""
group=""
group_started=""
terminal_saved=""
cleanup() {
    cleanup_status=$?
    # A signal while the session ends makes what is left of the end quicker.
    trap 'hurried=yes' INT TERM HUP
    if [ -n "$group" ]; then end_group "$group" "$group_started" TERM 20; fi
    wine_ended=yes
    hurry_below "$WINEPREFIX" "$this_started"
    end_wine "$this_started" found || wine_ended=no
    if [ -n "$xvfb_pid" ]; then end_process "$xvfb_pid" "$xvfb_started" 30; fi
    end_run "$WINEPREFIX" "$this_started" || wine_ended=no
    clear_run
    rm -f "$build/.wine-session.display" "$build/.wine-session.desktop"
    if [ -n "$terminal_saved" ]; then stty "$terminal_saved" 2>/dev/null || true; fi
    # A clean end: nothing to end for the next session. Where something of
    # the prefix is still there, the record stays, for the next one, and a
    # session whose command went well fails all the same.
    if [ "$wine_ended" = yes ]; then
        for own_folder in $server_folders $(server_folder_of "$WINEPREFIX"); do remove_server_folder "$own_folder"; done
        : >"$lock"
    elif [ "$cleanup_status" -eq 0 ]; then
        exit 1
    fi
}
trap cleanup EXIT
# A signal ends the command's process group (a command of its own session,
# see run_group): INT, as Ctrl-C at a terminal would, so that a Wine program
# ends its session itself (the simulator stops the plug-in first); TERM and
# HUP as they are. What runs below the command outside its group gets TERM
# at once. Whatever is left after a few seconds is ended the hard
# way, and what of the prefix and below is left then gets its TERM and KILL
# sooner than at a normal end (see end_wine, end_run). The script then ends
# with the signal's status.
on_signal() {
    trap 'hurried=yes' INT TERM HUP
    hurried=yes
    if [ -n "$group" ]; then
        signal_group "$1" "$group" "$group_started" || true
        # What the command's processes started in sessions of their own
        # (the signal to its group does not reach those) ends beside it.
        hurry_below "$WINEPREFIX" "$this_started" "$group"
        end_group "$group" "$group_started" 0 30
    fi
    exit "$2"
}
trap 'on_signal INT 130' INT
trap 'on_signal TERM 143' TERM
trap 'on_signal HUP 129' HUP

# Runs a command in a session (and so a process group) of its own, which
# the traps above can end as a whole, and waits for it; returns its status.
# Its standard input is descriptor 3.
run_group() {
    setsid $default_int "$@" <&3 3<&- 9>&- &
    group=$!
    group_started=$(start_time "$group")
    echo "group $group $group_started" >>"$lock"
    run_status=0
    wait "$group" || run_status=$?
    # Anything it left behind in its group goes with it.
    end_group "$group" "$group_started" TERM 20
    group=""
    return "$run_status"
}

if [ -n "$first" ]; then
    exec 3</dev/null
    status=0
    run_group sh -c "$first" || status=$?
    if [ "$status" -ne 0 ]; then exit "$status"; fi
fi

if [ "$use_display" = yes ] && [ -n "${DISPLAY:-}" ]; then
    echo "Showing the windows on display $DISPLAY"
else
    # Xvfb picks a free display and tells its number; 24-bit so that
    # screenshots show the dialog's real colours; a black root so that a
    # screenshot can be trimmed to the windows. In a session of its own, so
    # that Ctrl-C at the terminal does not take the screen away. Not in the
    # prefix's environment: it is ended by its own record, after all of Wine.
    display_file="$build/.wine-session.display"
    : >"$display_file"
    env -u WINEPREFIX setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$display_file" 9>&- >/dev/null 2>&1 &
    xvfb_pid=$!
    xvfb_started=$(start_time "$xvfb_pid")
    echo "xvfb $xvfb_pid $xvfb_started" >>"$lock"
    tries=0
    while [ ! -s "$display_file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
    DISPLAY=":$(cat "$display_file")"
    export DISPLAY
fi

# The Wine prefix is whole once the file .whole is in it, written last when
# it is made: one whose making was cut short (a full disk, a kill) lacks it,
# and is made anew. A new one takes about 600 MB (589 MB with Wine 8); one
# made with --share-prefix takes a few: its files are hard links to those of
# the other prefix, which Wine only reads, but for those it writes (see
# own_files). Its .whole says "shared"; once Wine has updated the other
# prefix (a new version of Wine writes the files they share), it is made
# anew from it.
prefix_room=700
# Wine writes a registry file that has other hard links in place, and may
# write its .ini files so too: in a prefix that shares files with another
# (also one a test copied with cp -al), those of prefix $1 that Wine writes
# become files of its own, so that its writes never reach the other.
own_files() {
    { find "$1" -maxdepth 1 -type f -links +1; find "$1/drive_c" -type f -name '*.ini' -links +1; } 2>/dev/null |
        while IFS= read -r own; do cp -p "$own" "$own.own" && mv -f "$own.own" "$own"; done
}
# The megabytes free on the disk of folder $1.
free_room() { df -Pk -- "$1" 2>/dev/null | awk 'NR == 2 { print int($4 / 1024) }'; }
no_room() {
    echo "The disk of $build has $1 MB free, and a new Wine prefix needs about $prefix_room MB: free some space, then run this again." >&2
    exit 1
}
if [ -f "$WINEPREFIX/.whole" ] && [ "$(cat "$WINEPREFIX/.whole")" = shared ] && [ -n "$share" ] &&
    ! cmp -s "$WINEPREFIX/.update-timestamp" "$share/.update-timestamp"; then
    rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/.whole" ] && [ -e "$WINEPREFIX" ]; then
    echo "The Wine prefix $WINEPREFIX was not made whole (its making was cut short, as by a full disk, or an earlier version made it): it is made anew."
    rm -rf "$WINEPREFIX"
fi
# The files of the prefix's own folder (the registry, which the other's
# server may be writing) are copied, not linked; not the name of its
# server's folder (wineserver), which the copy's server makes anew.
if [ ! -e "$WINEPREFIX" ] && [ -n "$share" ] && [ -f "$share/.whole" ] && mkdir "$WINEPREFIX.new" &&
    cp -al "$share/drive_c" "$WINEPREFIX.new/" 2>/dev/null && cp -a "$share/dosdevices" "$WINEPREFIX.new/" &&
    find "$share" -maxdepth 1 -type f ! -name wineserver -exec cp -p -t "$WINEPREFIX.new/" {} + &&
    own_files "$WINEPREFIX.new" && echo shared >"$WINEPREFIX.new/.whole"; then
    mv "$WINEPREFIX.new" "$WINEPREFIX"
fi
rm -rf "$WINEPREFIX.new"
own_files "$WINEPREFIX"
rm -f "$WINEPREFIX/wineserver"
if [ ! -e "$WINEPREFIX" ]; then
    room=$(free_room "$build")
    if [ -n "$room" ] && [ "$room" -lt "$prefix_room" ]; then no_room "$room"; fi
fi
mkdir -p "$WINEPREFIX"
# The server's folders in /tmp (server_folders, as each start of it names
# them): the end removes them by these names, also where the prefix is gone
# by then (a test's own session, whose folder the test removed).
start_server() {
    wineserver -p 9>&- || return 1
    server_folders="$server_folders $(server_folder_of "$WINEPREFIX")"
}
if ! start_server; then
    echo "The Wine server for $WINEPREFIX did not start." >&2
    exit 1
fi
if [ ! -f "$WINEPREFIX/.whole" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    made=yes
    # (Waited for in the background: a signal is taken at once.)
    wineboot -i 9>&- >/dev/null 2>&1 &
    wait "$!" || made=no
    # The server holds the new registry in memory and writes it only when it
    # stops: stopped (with all wineboot started) and started again, it
    # leaves the prefix whole on disk for whatever this session's command
    # copies or checks of it.
    end_wine "$this_started" || exit 1
    for registry in system.reg user.reg userdef.reg; do
        [ -s "$WINEPREFIX/$registry" ] || made=no
    done
    if [ "$made" = no ] || ! : >"$WINEPREFIX/.whole"; then
        room=$(free_room "$build") # (before what was made is removed)
        rm -rf "$WINEPREFIX"
        if [ -n "$room" ] && [ "$room" -lt "$prefix_room" ]; then no_room "$room"; fi
        echo "The Wine prefix $WINEPREFIX could not be made." >&2
        exit 1
    fi
    if ! start_server; then
        echo "The Wine server for $WINEPREFIX did not start." >&2
        exit 1
    fi
fi
# Wine's settings for the session's programs, set once in a prefix (one
# made with --share-prefix has them from the other's registry), with the
# registry as the server last wrote it: windows unmanaged (without a window
# manager, Wine waits at every show or hide of a managed one), and the
# services that Wine starts with the first program of every session and
# that no program here uses (the event log, networking, plug and play)
# started only on demand.
on_demand="Eventlog NDIS nsiproxy PlugPlay"
if ! awk -v services="$on_demand" '
    BEGIN { n = split(tolower(services), list, " "); for (i = 1; i <= n; i++) wanted["system\\\\currentcontrolset\\\\services\\\\" list[i]] = 1 }
    /^\[/ { key = tolower($0); sub(/^\[/, "", key); sub(/\].*/, "", key) }
    key in wanted && tolower($0) == "\"start\"=dword:00000002" { started = 1 }
    key == "software\\\\wine\\\\x11 driver" && $0 == "\"Managed\"=\"N\"" { unmanaged = 1 }
    END { exit started || !unmanaged }' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" 2>/dev/null; then
    {
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n'
        for service in $on_demand; do
            printf '\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\%s]\n"Start"=dword:00000003\n' "$service"
        done
    } >"$build/.wine-session.reg"
    (cd "$build" && wine reg import .wine-session.reg 9>&- >/dev/null 2>&1) || true
    rm -f "$build/.wine-session.reg"
fi
# The desktop in use for the whole session (see keep_desktop.cpp): its
# explorer.exe starts once, not again for a program that comes after a
# second without any, and holds no handle of any program of the command.
# Like every Wine process of the session it has the prefix in its
# environment, and so end_wine ends it, also where the server missed it.
[ -n "$keeper" ] || keeper="$build/keep_desktop.exe"
if [ -f "$keeper" ]; then
    # It says when the desktop is there: only then the command starts (a
    # minute is for a hang, not for a busy machine).
    desktop_file="$build/.wine-session.desktop"
    : >"$desktop_file"
    wine "$keeper" </dev/null >"$desktop_file" 2>/dev/null 9>&- &
    keeper_pid=$!
    keeper_started=$(start_time "$keeper_pid")
    tries=0
    while [ ! -s "$desktop_file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 1200 ] || ! still_running "$keeper_pid" "$keeper_started"; then
            echo "The desktop of the Wine session did not start." >&2
            exit 1
        fi
        sleep 0.05
    done
fi

# Typed at a terminal, Ctrl-Z then Enter ends the input, as on Windows: the
# terminal's suspend key, which would stop this script and not the command
# (a session of its own), is off while the session runs, and as it was
# afterwards. Only where this script is in the foreground of the terminal
# (its process group the terminal's, field 8 of /proc/PID/stat): a job in
# the background leaves the terminal alone.
in_terminal_foreground() {
    read_stat $$ || return 1
    set -f
    # shellcheck disable=SC2086
    set -- ${proc_stat##*) }
    set +f
    [ "${6:-}" = "$proc_pgrp" ]
}
if [ -t 0 ] && in_terminal_foreground; then
    terminal_saved=$(stty -g 2>/dev/null) || terminal_saved=""
    if [ -n "$terminal_saved" ]; then stty susp undef 2>/dev/null || terminal_saved=""; fi
fi
# Standard input stays the session's: a command in the background would get
# none.
exec 3<&0
status=0
run_group "$@" || status=$?
exit "$status"
