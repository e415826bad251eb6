#!/bin/sh
# The set-up finds the tools by what they are and says the one thing to do:
# nothing at all when everything is there, the one install command for a
# normal user (sudo, or su -c where sudo is missing or does not let the user
# in), the missing tools in words where there is no apt-get, a failing
# status when an install left something missing, and Wine's 32-bit part
# missing unless both its ntdll.dll and its 32-bit loader are there. Every
# tool is a stand-in in a folder of its own, the system's folders a tree of
# its own; the stand-in apt-get only writes down how it was called.
#   setup_test.sh SOURCE_DIR
set -u
source=$1
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-setup-test.XXXXXX")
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
# a clang 19 without one), and the few real commands the set-up uses; and a
# system tree with GoogleTest's sources and Wine's 32-bit part as Debian has
# it: ntdll.dll and the loader /usr/lib/wine/wine (no-ntdll, no-loader: one
# of them missing; loader-64: a 64-bit loader there instead).
tools() {
    dir="$scratch/$1"
    shift
    mkdir -p "$dir/bin" "$dir/llvm-19/bin" "$dir/root/usr/src/googletest" "$dir/root/usr/lib/wine" \
        "$dir/root/usr/lib/i386-linux-gnu/wine/i386-windows"
    for real in sh sed readlink grep od tr tail mkdir dirname; do
        ln -s "$(command -v "$real")" "$dir/bin/$real"
    done
    : >"$dir/root/usr/src/googletest/CMakeLists.txt"
    wine32=i386
    for tool; do
        case "$tool" in
            no-ntdll | no-loader | loader-64) wine32=$tool ;;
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
            # A sudo that does not let this user in.
            sudo-denied) printf '#!/bin/sh\nexit 1\n' >"$dir/bin/sudo" && chmod +x "$dir/bin/sudo" ;;
            root) printf '#!/bin/sh\necho 0\n' >"$dir/bin/id" && chmod +x "$dir/bin/id" ;;
            apt-get) printf '#!/bin/sh\necho "$*" >>"%s/apt-get.calls"\n' "$dir" >"$dir/bin/apt-get" &&
                chmod +x "$dir/bin/apt-get" ;;
            *) printf '#!/bin/sh\nexit 0\n' >"$dir/bin/$tool" && chmod +x "$dir/bin/$tool" ;;
        esac
    done
    # The ELF header of the loader, up to its machine: 32-bit for i386, or
    # 64-bit for x86-64.
    [ "$wine32" = no-ntdll ] || : >"$dir/root/usr/lib/i386-linux-gnu/wine/i386-windows/ntdll.dll"
    case "$wine32" in
        i386 | no-ntdll) elf='\177ELF\001\001\001\0\0\0\0\0\0\0\0\0\002\0\003\0\001\0\0\0' ;;
        loader-64) elf='\177ELF\002\001\001\0\0\0\0\0\0\0\0\0\002\0\076\0\001\0\0\0' ;;
        *) elf="" ;;
    esac
    if [ -n "$elf" ]; then
        printf "$elf" >"$dir/root/usr/lib/wine/wine"
        chmod +x "$dir/root/usr/lib/wine/wine"
    fi
}
ALL="cmake make i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-windres Xvfb wine"

# run CASE: the set-up with only the stand-ins of CASE; its status in
# $status, what it printed in $out.
run() {
    status=0
    out=$(PATH="$scratch/$1/bin" TARVIMOTOR_SETUP_ROOT="$scratch/$1/root" /bin/sh "$source/scripts/setup.sh" 2>&1) ||
        status=$?
}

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

tools no-windres-no-rights $ALL clang-no-windres apt-get user sudo-denied
run no-windres-no-rights
case "$out" in
    *"$expected"*) ;;
    *) fail "llvm-windres missing, as a normal user whom sudo does not let in: not the su -c command: $out" ;;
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
install -y --no-install-recommends --download-only llvm-19
install -y --no-install-recommends llvm-19" ] || fail "llvm-windres missing, as root: apt-get called as: $calls"
[ "$status" != 0 ] || fail "llvm-windres still missing after the install: status 0"
case "$out" in
    *"Still missing after the install:"*"LLVM 19"*) ;;
    *) fail "llvm-windres still missing after the install: not said: $out" ;;
esac

# Wine's 32-bit part: its ntdll.dll alone, or with a 64-bit loader, is not
# enough; the Wine of the stand-ins is not one.
for part in no-ntdll no-loader loader-64; do
    tools "$part" $ALL clang apt-get user "$part"
    run "$part"
    case "$status:$out" in
        0:*) fail "Wine's 32-bit part with $part: status 0, printed: $out" ;;
        *"Wine's 32-bit part"*"install -y --no-install-recommends wine32:i386'"*) ;;
        *) fail "Wine's 32-bit part with $part: not the command that installs wine32:i386: $out" ;;
    esac
done

[ "$failures" = 0 ] || exit 1
echo "PASS: silent when complete, one command as a normal user, words without apt-get, a failure when an install falls short, Wine's 32-bit part only with its loader"
