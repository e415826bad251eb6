#!/bin/sh
# zip_times, the helper of make dist, refuses what it cannot handle in words
# and leaves the file as it was: no zip, a zip64 archive, a directory or an
# entry that lies outside the file (offsets near 4 GiB included, which
# wrap around when added to in 32 bits); a zip of CMake's passes, with the
# owner it records set to 0. Runs in the Wine session of the tests.
#   zip_times_test.sh BUILD_DIR
set -u
build=$1
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-zip.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

bytes() { for b in "$@"; do printf "\\$(printf %o "$b")"; done; }
le16() { bytes $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { bytes $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# end_record ENTRIES DIRECTORY_SIZE DIRECTORY_OFFSET
end_record() { le32 0x06054b50; le16 0; le16 0; le16 "$1"; le16 "$1"; le32 "$2"; le32 "$3"; le16 0; }
# central_header LOCAL_OFFSET [SIZE]: an entry without name or extra field
central_header() {
    le32 0x02014b50; le16 20; le16 20; le16 0; le16 0; le16 0; le16 0
    le32 0; le32 "${2:-0}"; le32 "${2:-0}"; le16 0; le16 0; le16 0; le16 0; le16 0; le32 0; le32 "$1"
}

status=0
# refused NAME WHAT: zip_times refuses NAME.zip saying WHAT, and leaves it be.
refused() {
    cp "$scratch/$1.zip" "$scratch/$1.before"
    out=$(wine "$build/zip_times.exe" "$(winepath -w "$scratch/$1.zip")" 2>&1)
    got=$?
    if [ "$got" -ne 1 ]; then
        echo "FAIL: $1: zip_times ended with status $got, not 1: $out" >&2; status=1
    fi
    case "$out" in
        *"$2"*) ;;
        *) echo "FAIL: $1: zip_times did not say \"$2\": $out" >&2; status=1 ;;
    esac
    cmp -s "$scratch/$1.zip" "$scratch/$1.before" || { echo "FAIL: $1: the refused file was changed" >&2; status=1; }
}

printf 'not a zip archive at all\n' >"$scratch/text.zip"
refused text "it is no zip archive"
end_record 1 46 0xFFFFFFFF >"$scratch/zip64-offset.zip"
refused zip64-offset "zip64"
{ le32 0x07064b50; le32 0; le32 0; le32 0; le32 1; end_record 0 0 0; } >"$scratch/zip64-locator.zip"
refused zip64-locator "zip64"
{ central_header 0 0xFFFFFFFF; end_record 1 46 0; } >"$scratch/zip64-size.zip"
refused zip64-size "zip64"
end_record 1 46 0xFFFFFFE0 >"$scratch/directory-wraps.zip"
refused directory-wraps "its directory lies outside the file"
end_record 1 46 4096 >"$scratch/directory-beyond.zip"
refused directory-beyond "its directory lies outside the file"
{ central_header 0xFFFFFFF0; end_record 1 46 0; } >"$scratch/entry-wraps.zip"
refused entry-wraps "an entry lies outside the file"
{ central_header 4000; end_record 1 46 0; } >"$scratch/entry-beyond.zip"
refused entry-beyond "an entry lies outside the file"

echo "some text" >"$scratch/file.txt"
# Owned by another account than root's, as a builder's files are: the
# archive records the owner, and zip_times sets it to 0.
[ "$(id -u)" -ne 0 ] || chown 4321:4321 "$scratch/file.txt"
(cd "$scratch" && cmake -E tar cf good.zip --format=zip file.txt)
# owners ZIP: the uid and gid of each "ux" field (ID 7875, version 1, four
# bytes each), one line each.
owners() {
    od -An -v -tx1 "$1" | tr -s ' \n' '  ' |
        grep -o '75 78 0b 00 01 04 [0-9a-f ]\{11\} 04 [0-9a-f ]\{11\}' | cut -c19-
}
before=$(owners "$scratch/good.zip")
if [ -z "$before" ] || ! printf '%s\n' "$before" | grep -qv '^00 00 00 00 04 00 00 00 00$'; then
    echo "FAIL: CMake's zip records no owner but root's, so this test proves nothing: $before" >&2
    status=1
fi
if ! out=$(wine "$build/zip_times.exe" "$(winepath -w "$scratch/good.zip")" 2>&1); then
    echo "FAIL: zip_times refused a zip of CMake's: $out" >&2
    status=1
fi
after=$(owners "$scratch/good.zip")
if [ "$(printf '%s\n' "$after" | grep -c '^00 00 00 00 04 00 00 00 00$')" -ne "$(printf '%s\n' "$before" | grep -c .)" ]; then
    echo "FAIL: zip_times left an owner other than 0: $after" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "PASS: zip_times refused each bad archive in words and kept a good one"
exit "$status"
