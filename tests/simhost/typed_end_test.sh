#!/bin/sh
# Typed at a terminal under Wine, Ctrl-Z then Enter ends the session, as on
# Windows, and so does Ctrl-D then Enter: with On_Exit, the session's script
# ends with status 0, and the terminal's keys are as they were afterwards.
# The simulator runs as the reference says, through scripts/wine-session.sh,
# on a terminal of its own (script, of util-linux), in a build folder of its
# own with a copy of the Wine prefix of the session it runs in.
#   typed_end_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
session="$source/scripts/wine-session.sh"
. "$source/scripts/processes.sh"
if ! command -v script >/dev/null 2>&1; then
    echo "FAIL: script (of util-linux) is missing: it gives the session a terminal" >&2
    exit 1
fi
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "FAIL: no Wine prefix to copy: run this inside a Wine session" >&2
    exit 1
fi
# Beside the prefix, so that its copy can be made of hard links.
scratch=$(mktemp -d "$(dirname "$WINEPREFIX")/typed-end.XXXXXX") || exit 1
terminal=""
terminal_started=""
folder=""
# What a case left running: its terminal, and its session (which a Ctrl-Z
# that reached it as the suspend key has stopped): the session ended by
# its record, and what it started by the next session on its folder, which
# cleans up after one that was killed.
end_case() {
    exec 4>&- 2>/dev/null
    if [ -n "$folder" ]; then
        record=$(sed -n 's/^session \([0-9]* [0-9]*\)$/\1/p' "$folder/.wine-session.lock" 2>/dev/null)
        if [ -n "$record" ] && signal_process KILL "${record% *}" "${record#* }"; then
            [ -n "$terminal" ] && signal_process KILL "$terminal" "$terminal_started"
            wait "$terminal" 2>/dev/null
            sh "$session" "$folder" true >/dev/null 2>&1
        fi
    fi
    [ -n "$terminal" ] && signal_process KILL "$terminal" "$terminal_started"
    terminal=""
    folder=""
}
cleanup() {
    end_case
    environs_matching -zF "WINEPREFIX=$scratch/"
    for p in $matched_environs; do
        p=${p#/proc/}
        p=${p%%/*}
        signal_process KILL "$p" "$(start_time "$p")"
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
failed=0

# The terminal's output as text: without the console's escape sequences
# (which also stand for the blanks between words).
shown() {
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$scratch/out" 2>/dev/null
}
# wait_for PATTERN TENTHS: true once the terminal shows PATTERN.
wait_for() {
    tries=0
    until shown | grep -q "$1"; do
        tries=$((tries + 1))
        [ "$tries" -gt "$2" ] && return 1
        sleep 0.1
    done
}

# The terminal the session runs on (the one script made for its child).
terminal_device() {
    for p in /proc/[0-9]*; do
        read_stat "${p#/proc/}" && [ "$proc_ppid" = "$terminal" ] || continue
        device=$(readlink "$p/fd/0" 2>/dev/null) || continue
        case "$device" in /dev/pts/*) echo "$device"; return 0 ;; esac
    done
    return 1
}
# wait_raw TENTHS: true once Wine's console has taken the terminal (line
# editing of its own: the terminal's is off). A line typed before would be
# edited by the terminal, which makes the Enter typed a line feed, and Wine
# then read it as Ctrl-J, not as Enter.
wait_raw() {
    tries=0
    until device=$(terminal_device) && stty -a -F "$device" 2>/dev/null | grep -q -- "-icanon"; do
        tries=$((tries + 1))
        [ "$tries" -gt "$1" ] && return 1
        sleep 0.1
    done
}

# one_case NAME KEY: types a command, then KEY and Enter.
one_case() {
    name=$1
    folder="$scratch/$2"
    mkdir -p "$folder"
    cp -al "$WINEPREFIX" "$folder/wineprefix" 2>/dev/null || cp -a "$WINEPREFIX" "$folder/wineprefix"
    ln -s "$build/simhost.exe" "$folder/simhost.exe"
    ln -s "$build/Tarvimotor.dll" "$folder/Tarvimotor.dll"
    rm -f "$scratch/in" "$scratch/out"
    mkfifo "$scratch/in"
    TYPED_SESSION=$session TYPED_FOLDER=$folder SHELL=/bin/sh \
        script -qefc 'sh "$TYPED_SESSION" "$TYPED_FOLDER" wine "$TYPED_FOLDER/simhost.exe" \
            ${TARVIMOTOR_DLL:+--plugin "$TARVIMOTOR_DLL"} --workdir "$TYPED_FOLDER/work" -;
            echo "session status $?"; stty -a' /dev/null <"$scratch/in" >"$scratch/out" 2>&1 &
    terminal=$!
    terminal_started=$(start_time "$terminal")
    exec 4>"$scratch/in"
    fail=""
    if ! wait_for 'simhost>' 600; then
        fail="; the session showed no prompt"
    elif ! wait_raw 300; then
        fail="; Wine's console did not take the terminal"
    else
        printf 'zap Alpha One\r' >&4
        if ! wait_for 'channel"AlphaOne"' 300; then
            fail="; the typed command did not run"
        else
            printf "$3\\r" >&4
            tries=0
            while still_running "$terminal" "$terminal_started"; do
                tries=$((tries + 1))
                if [ "$tries" -gt 300 ]; then
                    fail="; the session did not end within 30 s of $name and Enter"
                    break
                fi
                sleep 0.1
            done
        fi
    fi
    if [ -z "$fail" ]; then
        wait "$terminal" 2>/dev/null
        terminal=""
        shown | grep -q "On_Exit" || fail="$fail; the plug-in got no On_Exit"
        grep -q "session status 0" "$scratch/out" || fail="$fail; the session's script did not end with status 0"
        grep -q "susp = ^Z" "$scratch/out" || fail="$fail; the terminal's suspend key is not Ctrl-Z again afterwards"
        [ -f "$folder/work/Tarvimotor.ini" ] || fail="$fail; no settings file was written"
    fi
    if [ -n "$fail" ]; then
        shown | tail -n 20 >&2
        echo "FAIL ($name)${fail}" >&2
        failed=1
    else
        echo "PASS ($name then Enter ends the session)"
    fi
    end_case
}

one_case "Ctrl-Z" ctrl-z '\032'
one_case "Ctrl-D" ctrl-d '\004'
exit $failed
