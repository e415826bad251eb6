# Sourced by the tests of the scripts: scratch_folder NAME [PARENT] makes
# the test's scratch folder $scratch in PARENT (where none is given, the
# scratch folder of the Wine session the test runs in, which goes with the
# session however the test ends, else the temporary folder), removed
# however the test ends (INT, TERM and HUP end it with their statuses);
# fail says a failure and keeps it in $status.
scratch_folder() {
    scratch=$(mktemp -d "${2:-${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}}/$1.XXXXXX") || exit 1
    trap remove_scratch EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
# Removes the scratch folder $scratch; first, in a test that has sourced
# scripts/processes.sh, the folders in /tmp of the Wine servers of the
# prefixes in it (of the test's own sessions, whose ends a signal may have
# cut short), once no process uses them: a second for those of its
# processes that the test has just killed to be gone.
remove_scratch() {
    if command -v remove_server_folder >/dev/null 2>&1; then
        for named in "$scratch"/wineprefix/wineserver "$scratch"/*/wineprefix/wineserver; do
            [ -f "$named" ] || continue
            tries=0
            until remove_server_folder "$(server_folder_of "${named%/wineserver}")" unused || [ "$tries" -ge 10 ]; do
                tries=$((tries + 1))
                sleep 0.1
            done
        done
    fi
    rm -rf "$scratch"
}
status=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2 # (echo would take a backslash of a Windows path as an escape)
    status=1
}
