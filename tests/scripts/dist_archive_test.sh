#!/bin/sh
# The release archive, written as make dist writes it but around the DLL of
# this pass (the one TARVIMOTOR_DLL names, else the build's own) and into a
# scratch folder: it holds that DLL, the README for users with the picture it
# shows and the other files, its SHA256SUMS verify, and writing it again a
# moment later gives the same bytes. A DLL that the record of passed DLLs
# does not hold is refused in one line of words and nothing else, and no
# archive is left. Runs in the Wine session of the tests.
#   dist_archive_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
if [ $# -ne 3 ]; then
    echo "usage: dist_archive_test.sh BUILD_DIR SOURCE_DIR VERSION" >&2
    exit 2
fi
build=$1
source=$2
version=$3
name="Tarvimotor-$version-win32"
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-dist"

if [ -n "${TARVIMOTOR_DLL:-}" ]; then
    dll=$(winepath -u "$TARVIMOTOR_DLL" 2>/dev/null)
    if [ -z "$dll" ] || [ ! -f "$dll" ]; then
        printf 'FAIL: TARVIMOTOR_DLL=%s names no file\n' "$TARVIMOTOR_DLL" >&2
        exit 1
    fi
else
    dll="$build/Tarvimotor.dll"
fi
hash=$(sha256sum <"$dll" | cut -c1-64)

# make_dist OUT RECORD DLL: what make dist runs, with another record of
# passed DLLs, another DLL and another folder for the archive.
make_dist() {
    sh "$source/scripts/make-dist.sh" "$build/dist-contents.cmake" "$3" "$2" "$1" >"$1.log" 2>&1
}

echo "$hash  $dll" >"$scratch/passed"
if ! make_dist "$scratch/first" "$scratch/passed" "$dll" || [ ! -f "$scratch/first/$name.zip" ]; then
    cat "$scratch/first.log" >&2
    echo "FAIL: make dist wrote no $name.zip of $dll, which the record holds as passed" >&2
    exit 1
fi
sleep 1 # new copies of the files, with other times; the folder named as make dist names it, from where it runs
if ! (cd "$scratch" && make_dist second "$scratch/passed" "$dll"); then
    cat "$scratch/second.log" >&2
    fail "make dist failed the second time"
elif ! cmp "$scratch/first/$name.zip" "$scratch/second/$name.zip" >&2; then
    fail "the archive written again differs"
fi

unpacked="$scratch/unpacked/$name"
mkdir "$scratch/unpacked"
if ! (cd "$scratch/unpacked" && cmake -E tar xf "$scratch/first/$name.zip") || [ ! -d "$unpacked" ]; then
    echo "FAIL: the archive does not unpack into a folder $name" >&2
    exit 1
fi
listed=$(cd "$unpacked" && LC_ALL=C ls -A | tr '\n' ' ') # in one order everywhere
expected="CHANGELOG.md LICENSE README.md SHA256SUMS Tarvimotor.dll demo.bat demo.txt dialog.png simhost.exe "
[ "$listed" = "$expected" ] || fail "the archive holds: $listed; expected: $expected"
(cd "$unpacked" && sha256sum -c --quiet SHA256SUMS >&2) || fail "SHA256SUMS do not verify"
cmp "$unpacked/Tarvimotor.dll" "$dll" >&2 || fail "the DLL in the archive is not $dll, the one of this pass"

cmp "$unpacked/demo.bat" "$source/tools/simhost/demo.bat" >&2 || fail "the archive's demo.bat is not tools/simhost/demo.bat"

# The change log is the users' part of CHANGELOG.md: every version, nothing
# for those who build it.
changelog="$unpacked/CHANGELOG.md"
for heading in $(grep -o '^## [0-9][0-9.]*' "$source/CHANGELOG.md" | cut -c4-); do
    grep -q "^## $heading" "$changelog" || fail "the archive's change log lacks version $heading"
done
if grep -n -E 'For (those who build|users of)|make test|ctest' "$changelog" >"$scratch/found"; then
    fail "the archive's change log is not for users only: $(head -n 1 "$scratch/found")"
fi

# The README is the one for users, and the picture it shows is there.
readme="$unpacked/README.md"
cmp "$readme" "$source/docs/README.md" >&2 || fail "the archive's README is not docs/README.md"
cmp "$unpacked/dialog.png" "$source/docs/dialog.png" >&2 || fail "the archive's dialog.png is not docs/dialog.png"
grep -q '!\[[^]]*](dialog\.png)' "$readme" || fail "the README shows no picture dialog.png"
grep -o ']([^)]*)' "$readme" | sed 's/^](//; s/)$//; s/ .*//; s/#.*//' | while read -r target; do
    case $target in
        '' | http://* | https://* | mailto:*) ;;
        *) [ -f "$unpacked/$target" ] || { echo "FAIL: the README links $target, which the archive lacks" >&2; exit 1; } ;;
    esac
done || status=1
# No word of the developers' build in it: their tools, commands and folders.
for developer_text in 'build/' 'build-llvm' 'apt-get' 'apt install' 'make (build|test|dist|llvm|bench|screenshot)' \
        'cmake' 'ctest' 'mingw' 'wine' 'sudo' 'tools/' 'docs/' '\.ci'; do
    if grep -n -i -E "$developer_text" "$readme" >"$scratch/found"; then
        fail "the README for users speaks of the build ($developer_text): $(head -n 1 "$scratch/found")"
    fi
done

# Refused, in one line and nothing else: a DLL that no test run passed, one
# that passed and then changed, one where only other DLLs passed, one that
# is not there. An archive of an earlier DLL is removed.
# refused CASE RECORD DLL MESSAGE
refused() {
    out="$scratch/refused"
    rm -rf "$out"
    mkdir "$out"
    cp "$scratch/first/$name.zip" "$out/$name.zip"
    if make_dist "$out" "$2" "$3"; then
        fail "make dist packed a DLL the tests have not passed ($1)"
    elif [ "$(cat "$out.log")" != "$4" ]; then
        cat "$out.log" >&2
        fail "make dist refused a DLL ($1) without saying why in its one line, which is: $4"
    fi
    [ ! -e "$out/$name.zip" ] || fail "an archive is left after make dist refused ($1)"
}
cp "$dll" "$scratch/changed.dll"
printf '\0' >>"$scratch/changed.dll"
echo "$(sha256sum <"$unpacked/simhost.exe" | cut -c1-64)  simhost.exe" >"$scratch/others"
untested() {
    echo "$1 has not passed a whole run of the tests as it is now, so it is not packed. Run make test (a run of some tests only, make test T=..., counts for none): once all the tests pass on this DLL, make dist packs it."
}
refused "no record" "$scratch/none" "$dll" "$(untested "$dll")"
refused "changed since it passed" "$scratch/passed" "$scratch/changed.dll" "$(untested "$scratch/changed.dll")"
refused "only other files passed" "$scratch/others" "$dll" "$(untested "$dll")"
refused "no DLL there" "$scratch/passed" "$scratch/none.dll" \
    "There is no DLL $scratch/none.dll to pack: build it, run make test, then make dist."

[ "$status" -eq 0 ] && echo "PASS: the archive of $dll holds $listed, its README is for users, it is the same when written again, and an untested DLL is refused in one line"
exit "$status"
