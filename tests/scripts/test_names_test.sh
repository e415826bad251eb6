#!/bin/sh
# The names ctest gives the tests, as make test T=REGEX and ctest -R match
# them: no name holds more than the test's own (a parameterised one ends in
# the parameter's name, with no "  # GetParam() = ..." after it), so that a
# REGEX ending in $ selects a parameterised test by its whole name. Runs in
# the Wine session of the tests (ctest lists a program's tests by running it).
#   test_names_test.sh BUILD_DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: test_names_test.sh BUILD_DIR" >&2
    exit 2
fi
status=0
names=$(ctest --test-dir "$1" -N 2>&1 | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "FAIL: ctest lists no test in $1" >&2; exit 1; }
odd=$(printf '%s\n' "$names" | grep -e '#' -e ' ')
if [ -n "$odd" ]; then
    printf 'FAIL: test names with more than the name in them:\n%s\n' "$odd" >&2
    status=1
fi
# The first parameterised one: a / after the suite's point.
name=$(printf '%s\n' "$names" | grep '\..*/' | head -n 1)
if [ -z "$name" ]; then
    echo "FAIL: no parameterised test is listed" >&2
    status=1
else
    selected=$(ctest --test-dir "$1" -N -R "^$name\$" 2>&1 | sed -n 's/^Total Tests: *//p')
    [ "$selected" = 1 ] || { printf 'FAIL: -R "^%s$" selects %s tests\n' "$name" "$selected" >&2; status=1; }
fi
exit "$status"
