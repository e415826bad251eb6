#!/bin/sh
# The Wine prefix of a session (scripts/wine-session.sh): how it is made.
#   room: a half-made prefix (no .whole in it) on a disk with too little
#         room for a new one: the session says that it is made anew, then
#         that the disk is full, with the room free and the room needed, and
#         stops within seconds, leaving neither the half-made prefix nor a
#         process of it (root only: a small tmpfs in a mount namespace of
#         its own; skipped otherwise)
#   shared: a prefix made with --share-prefix shares the other prefix's
#         programs (hard links) but not its registry, whose writes stay its
#         own; once its update time stamp is no longer the other's (Wine has
#         updated one of them), it is made anew
#   default: a program run through scripts/wine-program.sh (the build's
#         emulator, with which ctest -N lists the tests) where no prefix is
#         chosen runs in a session of the build folder, in its prefix,
#         never in Wine's default one (~/.wine)
# Runs in the Wine session of the tests; its build folders lie beside that
# session's prefix, whose copy they hold as hard links.
#   prefix_test.sh CASE SOURCE_DIR    (CASE: room | shared | default)
set -u
if [ $# -ne 2 ]; then
    echo "usage: prefix_test.sh room|shared|default SOURCE_DIR" >&2
    exit 2
fi
session="$2/scripts/wine-session.sh"
. "$2/scripts/processes.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/.whole" ]; then
    echo "FAIL: no whole Wine prefix to copy: run this inside a Wine session" >&2
    exit 1
fi
. "$2/tests/scripts/scratch.sh"
scratch_folder session-test "$(dirname "$WINEPREFIX")"
# What its sessions left of their prefixes goes with the folder.
cleanup() {
    for prefix in "$scratch"/*/wineprefix; do
        find_prefix_processes "$prefix" 0
        for p in $prefix_processes; do signal_process KILL "${p%:*}" "${p#*:}"; done
    done
    remove_scratch
}
trap cleanup EXIT
# Whether files $1 and $2 are one file.
same_file() { [ "$(stat -c '%d:%i' -- "$1")" = "$(stat -c '%d:%i' -- "$2")" ]; }

case $1 in
room)
    if [ "$(id -u)" != 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
        echo "SKIP: a small disk of its own needs root and unshare"
        exit 77
    fi
    mkdir "$scratch/small"
    # The half-made prefix: a copy of the whole one without its .whole, nor
    # its user's registry.
    out=$(unshare --mount --propagation private sh -c '
        mount -t tmpfs -o size=64m tarvimotor-small "$1/small" || exit 90
        mkdir -p "$1/small/b/wineprefix"
        cp -a "$2/system.reg" "$2/dosdevices" "$1/small/b/wineprefix/"
        exec sh "$3" "$1/small/b" true' sh "$scratch" "$WINEPREFIX" "$session" 2>&1)
    ran=$?
    if [ "$ran" -eq 90 ]; then
        echo "SKIP: no tmpfs can be mounted here"
        exit 77
    fi
    [ "$ran" -ne 0 ] || fail "the session on a full disk passed"
    case "$out" in
        *"was not made whole"*"made anew"*) ;;
        *) fail "the session did not say that the half-made prefix is made anew: $out" ;;
    esac
    case "$out" in
        *"The disk of $scratch/small/b has "[0-9]*" MB free, and a new Wine prefix needs about "[0-9]*" MB: free some space"*) ;;
        *) fail "the session did not say that the disk is full, with the room free and needed: $out" ;;
    esac
    case "$out" in
        *"Creating the Wine prefix"*) fail "the session tried to make a prefix on a full disk: $out" ;;
    esac
    ;;
shared)
    mkdir "$scratch/source" "$scratch/pass"
    cp -al "$WINEPREFIX" "$scratch/source/wineprefix"
    source="$scratch/source/wineprefix"
    # The files a session writes, of its own, so that a fault in the session
    # cannot reach the prefix of the session this test runs in.
    { find "$source" -maxdepth 1 -type f; find "$source/drive_c" -type f -name '*.ini'; } |
        while IFS= read -r own; do cp -p "$own" "$own.own" && mv -f "$own.own" "$own"; done
    prefix="$scratch/pass/wineprefix"
    cp -p "$source/user.reg" "$scratch/user.reg.before"
    whole_before=$(cat "$source/.whole")
    run_shared() {
        out=$(sh "$session" --share-prefix "$source" "$scratch/pass" \
            wine reg add 'HKCU\Software\Tarvimotor\Shared' /v Written /d "$1" /f 2>&1)
        ran=$?
        [ "$ran" -eq 0 ] || fail "the session with --share-prefix ended with status $ran: $out"
    }
    run_shared first
    [ "$(cat "$prefix/.whole" 2>/dev/null)" = shared ] || fail "the prefix made from another does not say shared"
    dll=drive_c/windows/system32/kernel32.dll
    [ -f "$prefix/$dll" ] && same_file "$prefix/$dll" "$source/$dll" ||
        fail "the prefix made from another does not share its $dll"
    for own in system.reg user.reg userdef.reg .whole drive_c/windows/win.ini; do
        [ -f "$prefix/$own" ] && ! same_file "$prefix/$own" "$source/$own" ||
            fail "the prefix made from another shares its $own, or has none"
    done
    grep -q 'Written.*first' "$prefix/user.reg" || fail "the shared prefix's registry does not hold what was written"
    cmp -s "$source/user.reg" "$scratch/user.reg.before" || fail "the write to the shared prefix's registry changed the other's"
    [ "$(cat "$source/.whole")" = "$whole_before" ] || fail "the other prefix's .whole was changed: $(cat "$source/.whole")"
    # The time stamps differ, as after Wine has updated the other prefix.
    # (The shared prefix's own is changed: a prefix whose stamp is not
    # Wine's own is updated by Wine, which writes the files it shares.)
    echo 1 >"$prefix/.update-timestamp"
    run_shared second
    grep -q 'Written.*first' "$prefix/user.reg" && fail "the shared prefix was not made anew after the other was updated"
    ;;
default)
    mkdir "$scratch/b" "$scratch/home"
    cp -al "$WINEPREFIX" "$scratch/b/wineprefix"
    out=$(env -u WINEPREFIX HOME="$scratch/home" sh "$2/scripts/wine-program.sh" "$scratch/b" \
        reg add 'HKCU\Software\Tarvimotor\Default' /v Ran /d here /f 2>&1)
    grep -q '"Ran"="here"' "$scratch/b/wineprefix/user.reg" ||
        fail "the program did not run with the build folder's prefix: $out"
    [ ! -e "$scratch/home/.wine" ] || fail "the program made Wine's default prefix ~/.wine"
    [ -e "$scratch/b/.wine-session.lock" ] || fail "the program ran in no session of the build folder"
    ;;
*)
    echo "prefix_test.sh: unknown case $1" >&2
    exit 2
    ;;
esac
exit "$status"
