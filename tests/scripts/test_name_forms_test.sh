#!/bin/sh
# Every test that ctest lists has a name of a form that docs/DEVELOPING.md
# lists, in its paragraph on `ctest --test-dir build -N`: GoogleTest's
# forms (Suite, Test, Prefix and N stand for a word each; a parameter's
# name may stand for N), the shell tests' prefixes (`Session.*`) and whole
# names.
#   test_name_forms_test.sh SOURCE_DIR BUILD_DIR
set -u
source=$1
build=$2
guide="$source/docs/DEVELOPING.md"
# The paragraph, joined into one line.
paragraph=$(awk '/^`ctest --test-dir build -N` lists the tests/ { on = 1 } on && /^$/ { exit } on' "$guide" | tr '\n' ' ')
if [ -z "$paragraph" ]; then
    echo "FAIL: $guide has no paragraph that starts with \`ctest --test-dir build -N\` lists the tests" >&2
    exit 1
fi
# Each name form in backticks as an extended regular expression.
patterns=$(printf '%s\n' "$paragraph" | grep -o '`[^`]*`' | tr -d '`' | grep -v '[ -]' |
    sed -e 's/\./\\./g' -e 's/\*/.*/g' -e 's/Prefix\|Suite\|Test\|\bN\b/[A-Za-z0-9_]+/g' -e 's/.*/^&$/')
names=$(ctest --test-dir "$build" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: \([^ ]*\).*/\1/p')
if [ -z "$names" ]; then
    echo "FAIL: ctest lists no test in $build" >&2
    exit 1
fi
. "$source/tests/scripts/scratch.sh"
scratch_folder tarvimotor-names
printf '%s\n' "$patterns" >"$scratch/forms"
unlisted=$(printf '%s\n' "$names" | grep -Ev -f "$scratch/forms")
if [ -n "$unlisted" ]; then
    echo "FAIL: docs/DEVELOPING.md lists no form of these tests' names:" >&2
    printf '  %s\n' $unlisted >&2
    exit 1
fi
echo "PASS: each of the $(printf '%s\n' "$names" | wc -l) tests has a name of a form docs/DEVELOPING.md lists"
