#!/bin/sh
# The set-up finds the tools by what they are and says the one thing to do:
# nothing at all when everything is there, the one install command for a
# normal user (sudo, or su -c where there is no sudo), the missing tools in
# words where there is no apt-get, and a failing status when an install left
# something missing. Every tool is a stand-in in a folder of its own; the
# stand-in apt-get only writes down how it was called.
#   setup_test.sh SOURCE_DIR
set -u
source=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvimotor-setup-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# tools CASE TOOL...: a folder with stand-ins for TOOL... (clang: its
# llvm-windres in LLVM 19's own folder, as Debian has it; clang-no-windres:
# a clang 19 without one), and the few real commands the set-up uses.
tools() {
    dir="$scratch/$1"
    shift
    mkdir -p "$dir/bin" "$dir/llvm-19/bin"
    for real in sh sed readlink grep; do
        ln -s "$(command -v "$real")" "$dir/bin/$real"
    done
    for tool; do
        case "$tool" in
            clang | clang-no-windres)
                if [ "$tool" = clang ]; then
                    windres="$dir/llvm-19/bin/llvm-windres"
                    printf '#!/bin/sh\nexit 0\n' >"$windres"
                    chmod +x "$windres"
                else
                    windres=llvm-windres
                fi
                printf '#!/bin/sh\ncase "$1" in\n  -print-prog-name=llvm-windres) echo "%s" ;;\n  -dumpversion) echo 19 ;;\nesac\n' \
                    "$windres" >"$dir/bin/clang"
                printf '#!/bin/sh\nexit 0\n' >"$dir/bin/clang++"
                chmod +x "$dir/bin/clang" "$dir/bin/clang++"
                ;;
            user) printf '#!/bin/sh\necho 1000\n' >"$dir/bin/id" && chmod +x "$dir/bin/id" ;;
            root) printf '#!/bin/sh\necho 0\n' >"$dir/bin/id" && chmod +x "$dir/bin/id" ;;
            apt-get) printf '#!/bin/sh\necho "$*" >>"%s/apt-get.calls"\n' "$dir" >"$dir/bin/apt-get" &&
                chmod +x "$dir/bin/apt-get" ;;
            *) printf '#!/bin/sh\nexit 0\n' >"$dir/bin/$tool" && chmod +x "$dir/bin/$tool" ;;
        esac
    done
}
ALL="cmake make i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-windres Xvfb wine"

# run CASE: the set-up with only the stand-ins of CASE; its status in
# $status, what it printed in $out.
run() {
    status=0
    out=$(PATH="$scratch/$1/bin" /bin/sh "$source/cmake/setup.sh" 2>&1) || status=$?
}

# Wine's 32-bit part is found as the machine has it; where the tests run,
# it is there.
tools complete $ALL clang apt-get root
run complete
[ "$status" = 0 ] && [ -z "$out" ] || fail "everything there, as root: status $status, printed: $out"
[ ! -e "$scratch/complete/apt-get.calls" ] || fail "everything there, as root: apt-get was called: $(cat "$scratch/complete/apt-get.calls")"

tools complete-user $ALL clang apt-get user
run complete-user
[ "$status" = 0 ] && [ -z "$out" ] || fail "everything there, as a normal user: status $status, printed: $out"

tools no-windres-su $ALL clang-no-windres apt-get user
run no-windres-su
expected="  su -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends llvm-19'"
[ "$status" != 0 ] || fail "llvm-windres missing, as a normal user: status 0"
case "$out" in
    *"llvm-windres of clang's LLVM 19"*"$expected"*) ;;
    *) fail "llvm-windres missing, as a normal user without sudo: not the one su -c command for LLVM 19: $out" ;;
esac

tools no-windres-sudo $ALL clang-no-windres apt-get user sudo
run no-windres-sudo
case "$out" in
    *"  sudo sh -c 'apt-get update && "*"install -y --no-install-recommends llvm-19'"*) ;;
    *) fail "llvm-windres missing, as a normal user with sudo: not the sudo command: $out" ;;
esac

tools no-apt $ALL clang user
run no-apt
[ "$status" = 0 ] && [ "$out" = "All the tools the build needs are there." ] ||
    fail "everything there, no apt-get: status $status, printed: $out"

tools no-apt-no-clang $ALL user
run no-apt-no-clang
[ "$status" != 0 ] || fail "clang missing, no apt-get: status 0"
case "$out" in
    *apt-get*) fail "clang missing, no apt-get: an apt-get command: $out" ;;
    *"Missing:"*"clang and clang++"*) ;;
    *) fail "clang missing, no apt-get: clang is not named: $out" ;;
esac

tools install-leaves-it-missing $ALL clang-no-windres apt-get root
run install-leaves-it-missing
calls=$(cat "$scratch/install-leaves-it-missing/apt-get.calls" 2>/dev/null)
[ "$calls" = "update
install -y --no-install-recommends llvm-19" ] || fail "llvm-windres missing, as root: apt-get called as: $calls"
[ "$status" != 0 ] || fail "llvm-windres still missing after the install: status 0"
case "$out" in
    *"Still missing after the install:"*"LLVM 19"*) ;;
    *) fail "llvm-windres still missing after the install: not said: $out" ;;
esac

[ "$failures" = 0 ] || exit 1
echo "PASS: silent when complete, one command as a normal user, words without apt-get, a failure when an install falls short"
