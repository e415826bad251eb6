#!/bin/sh
# make dist: the archive holds the DLL the tests ran on and the other files,
# its SHA256SUMS verify, and writing it again a moment later gives the same
# bytes. Runs in the Wine session of the tests.
#   dist_archive_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
name="Tarvimotor-$version-win32"
archive="$build/dist/$name.zip"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvimotor-dist.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! cmake --build "$build" --target dist >"$scratch/log" 2>&1 || [ ! -f "$archive" ]; then
    cat "$scratch/log" >&2
    echo "FAIL: make dist wrote no $archive" >&2
    exit 1
fi
cp "$archive" "$scratch/first.zip"
sleep 1 # new copies of the files, with other times
if ! cmake --build "$build" --target dist >"$scratch/log" 2>&1; then
    cat "$scratch/log" >&2
    echo "FAIL: make dist failed the second time" >&2
    exit 1
fi
if ! cmp "$scratch/first.zip" "$archive" >&2; then
    echo "FAIL: the archive written again differs" >&2
    exit 1
fi

mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$scratch/first.zip") || { echo "FAIL: the archive does not unpack" >&2; exit 1; }
listed=$(cd "$scratch/unpacked/$name" && ls | tr '\n' ' ')
expected="CHANGELOG.md LICENSE README.md SHA256SUMS Tarvimotor.dll demo.txt simhost.exe "
if [ "$listed" != "$expected" ]; then
    echo "FAIL: the archive holds: $listed; expected: $expected" >&2
    exit 1
fi
if ! (cd "$scratch/unpacked/$name" && sha256sum -c --quiet SHA256SUMS >&2); then
    echo "FAIL: SHA256SUMS do not verify" >&2
    exit 1
fi
if ! cmp "$scratch/unpacked/$name/Tarvimotor.dll" "$build/Tarvimotor.dll" >&2; then
    echo "FAIL: the DLL in the archive is not $build/Tarvimotor.dll" >&2
    exit 1
fi
echo "PASS: $archive holds $listed and is the same when written again"
