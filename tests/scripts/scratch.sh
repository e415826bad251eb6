# Sourced by the tests of the scripts: scratch_folder NAME makes the test's
# scratch folder $scratch, removed however the test ends (INT, TERM and HUP
# end it with their statuses); fail says a failure and keeps it in $status.
scratch_folder() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 1
    trap 'rm -rf "$scratch"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
