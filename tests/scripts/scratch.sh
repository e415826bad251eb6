# Sourced by the tests of the scripts: scratch_folder NAME [PARENT] makes
# the test's scratch folder $scratch in PARENT (where none is given, the
# scratch folder of the Wine session the test runs in, which goes with the
# session however the test ends, else the temporary folder), removed
# however the test ends (INT, TERM and HUP end it with their statuses);
# fail says a failure and keeps it in $status.
scratch_folder() {
    scratch=$(mktemp -d "${2:-${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}}/$1.XXXXXX") || exit 1
    trap 'rm -rf "$scratch"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
status=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2 # (echo would take a backslash of a Windows path as an escape)
    status=1
}
