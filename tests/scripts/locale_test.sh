#!/bin/sh
# The Wine session in any locale (scripts/wine-session.sh): where the
# locale in force is not UTF-8, a Wine program of the session still makes a
# file named in Greek and Japanese letters, under exactly that name; a UTF-8
# locale is left as it is. Each case starts the session from an environment
# of only PATH, HOME and the case's locale variables, as env -i, a login
# shell on a bare system or CI does, on a build folder of its own with a
# copy of the Wine prefix of the session it runs in.
#   locale_test.sh CASE SOURCE_DIR
#   CASE: none (no locale variable) | c (LC_ALL=C over a UTF-8 LANG) |
#         missing (LANG names a UTF-8 locale that is not installed) |
#         utf8 (LANG=C.UTF-8 and LC_MESSAGES=POSIX: kept)
set -u
if [ $# -ne 2 ]; then
    echo "usage: locale_test.sh CASE SOURCE_DIR" >&2
    exit 2
fi
case $1 in
    none) variables="" ;;
    c) variables="LANG=C.UTF-8 LC_ALL=C" ;;
    missing) variables="LANG=xx_XX.UTF-8" ;;
    utf8) variables="LANG=C.UTF-8 LC_MESSAGES=POSIX" ;;
    *) echo "locale_test.sh: unknown case $1" >&2; exit 2 ;;
esac
session="$2/scripts/wine-session.sh"
. "$2/scripts/processes.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "FAIL: no Wine prefix to copy: run this inside a Wine session" >&2
    exit 1
fi
# Beside the prefix, so that its copy can be made of hard links.
. "$2/tests/scripts/scratch.sh"
scratch_folder session-test "$(dirname "$WINEPREFIX")"
cleanup() {
    find_prefix_processes "$scratch/b/wineprefix" 0
    for p in $prefix_processes; do signal_process KILL "${p%:*}" "${p#*:}"; done
    remove_scratch
}
trap cleanup EXIT
mkdir "$scratch/b" "$scratch/out"
cp -al "$WINEPREFIX" "$scratch/b/wineprefix" 2>/dev/null || cp -a "$WINEPREFIX" "$scratch/b/wineprefix"

name="Ελληνικά 日本語"
# shellcheck disable=SC2086 # the case's variables, one word each
out=$(cd "$scratch/out" && env -i PATH="$PATH" HOME="$HOME" $variables sh "$session" "$scratch/b" \
    sh -c 'wine cmd /c mkdir "$1" && env | grep -E "^(LANG|LC_[A-Z]*)=" | sort' sh "$name" 2>&1)
ran=$?
status=0
if [ "$ran" -ne 0 ] || [ ! -d "$scratch/out/$name" ]; then
    echo "FAIL: with the locale variables '$variables' the session's Wine program made no folder $name (status $ran):" >&2
    echo "$out" >&2
    echo "made instead: $(ls "$scratch/out")" >&2
    status=1
fi
if [ "$1" = utf8 ]; then
    expected=$(printf '%s\n' $variables | sort)
    locale_out=$(echo "$out" | grep -E '^(LANG|LC_[A-Z]*)=')
    if [ "$locale_out" != "$expected" ]; then
        echo "FAIL: the UTF-8 locale was changed in the session: $(echo "$locale_out" | tr '\n' ' ')" >&2
        status=1
    fi
fi
exit "$status"
