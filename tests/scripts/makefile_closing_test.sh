#!/bin/sh
# make, in a scratch tree whose path holds a space, with a stand-in set-up
# and a stand-in demo session: after the demo's own lines it ends with one
# line that names the DLL it built, where it is, and what to run next; a
# demo that fails ends make with its status and without that line.
#   makefile_closing_test.sh SOURCE_DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: makefile_closing_test.sh SOURCE_DIR" >&2
    exit 2
fi
source=$1
. "$source/tests/scripts/scratch.sh"
scratch_folder "tarvimotor-makefile-closing"
unset MAKEFLAGS MAKELEVEL MFLAGS V T

dir="$scratch/the tree"
mkdir -p "$dir/scripts"
cp "$source/Makefile" "$dir/Makefile"
cp "$source/scripts/step.sh" "$source/scripts/processes.sh" "$dir/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$dir/scripts/setup.sh"
# The demo's session: its last lines, as the demo ends with the settings
# file's listing; it fails where the scratch folder holds demo-fails.
cat >"$dir/scripts/wine-session.sh" <<EOF
#!/bin/sh
echo "settings file build/demo/Tarvimotor.ini:"
echo "  Position=3 Steps=1 AutoDrive=On"
[ ! -e "$scratch/demo-fails" ]
EOF

expected="Built build/Tarvimotor.dll, the plug-in to copy into the host's plug-in folder, and build/simhost.exe; to see the demo again: make demo"
out=$(cd "$dir" && make 2>&1) || fail "make: status $?: $out"
last=$(printf '%s\n' "$out" | tail -n 1)
[ "$last" = "$expected" ] || fail "make's last line: [$last]; expected: [$expected]"
after=$(printf '%s\n' "$out" | sed -n '/AutoDrive=On/,$p' | sed 1d)
[ "$after" = "$expected" ] || fail "after the demo, make said more than its one line: [$after]"

touch "$scratch/demo-fails"
out=$(cd "$dir" && make 2>&1) && fail "make with a failing demo: status 0"
case "$out" in
    *Built*) fail "make with a failing demo said it built: $out" ;;
esac
[ "$status" -eq 0 ] && echo "PASS: make ends with one line: the DLL it built, where it is, and what to run next"
exit "$status"
