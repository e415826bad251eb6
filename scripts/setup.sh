#!/bin/sh
# Installs what building and testing the plug-in needs, when it is missing.
# Everything present: installs nothing, prints nothing, returns at once (as
# root or not). Something missing: as root with apt-get, installs it; as
# another user, prints the one command that installs it and fails; without
# apt-get, says in words what is missing and fails. An install says each of
# its steps in a line; its whole output goes to LOG (with --verbose, to the
# terminal).
#   setup.sh [--verbose] [LOG]
set -eu
verbose=no
if [ "${1:-}" = --verbose ]; then
    verbose=yes
    shift
fi
log=${1:-}

# Each missing tool: its description in words, and its Debian package.
need() {
    missing_words="$missing_words
  $1"
    missing_packages="$missing_packages $2"
}
have() { command -v "$1" >/dev/null 2>&1; }

# The system's folders; the set-up's test puts a tree of its own there.
root=${TARVIMOTOR_SETUP_ROOT:-}
# Wine's 32-bit part runs the i386 DLL and the test programs: its 32-bit
# Windows-side ntdll.dll, and the 32-bit loader that runs them, an ELF
# executable for i386 named wine (Debian's wine command runs the one in
# /usr/lib/wine), in Wine's folders or beside the wine command.
wine32_there() {
    beside=""
    if wine=$(command -v wine 2>/dev/null) && wine=$(readlink -f "$wine" 2>/dev/null); then
        beside=${wine%/*}
    fi
    dll_there=no
    for dll in "$root"/usr/lib/wine/i386-windows/ntdll.dll "$root"/usr/lib32/wine/i386-windows/ntdll.dll \
        "$root"/usr/lib/*/wine/i386-windows/ntdll.dll "$root"/usr/local/lib*/wine/i386-windows/ntdll.dll \
        ${beside:+"$beside"/../lib*/wine/i386-windows/ntdll.dll}; do
        if [ -f "$dll" ]; then dll_there=yes; fi
    done
    [ "$dll_there" = yes ] || return 1
    for loader in ${wine:+"$wine"} "$root"/usr/lib/wine/wine "$root"/usr/lib32/wine/wine \
        "$root"/usr/lib/*/wine/wine "$root"/usr/local/lib*/wine/wine ${beside:+"$beside"/../lib*/wine/wine}; do
        if [ -f "$loader" ] && [ -x "$loader" ] && i386_elf "$loader"; then return 0; fi
    done
    return 1
}
# Whether file $1 is an ELF file of 32 bits for i386: its magic number,
# class 1 and machine 3, little-endian.
i386_elf() {
    header=$(od -An -tx1 -N20 "$1" 2>/dev/null | tr -d ' \n')
    case "$header" in
        7f454c460101*0300) [ "${#header}" -eq 40 ] ;;
        *) return 1 ;;
    esac
}
check() {
    missing_words=""
    missing_packages=""
    have cmake || need "CMake (cmake)" cmake
    have make || need "GNU make (make)" make
    have i686-w64-mingw32-gcc-posix ||
        need "the MinGW-w64 C compiler for i686, posix threads (i686-w64-mingw32-gcc-posix)" gcc-mingw-w64-i686-posix
    have i686-w64-mingw32-g++-posix ||
        need "the MinGW-w64 C++ compiler for i686, posix threads (i686-w64-mingw32-g++-posix)" g++-mingw-w64-i686-posix
    have i686-w64-mingw32-windres ||
        need "the MinGW-w64 binutils for i686 (i686-w64-mingw32-windres)" binutils-mingw-w64-i686

    # The second toolchain: clang compiles, and the llvm-windres of the same LLVM
    # compiles the resources (the link is GNU ld's, from the binutils above).
    # Debian installs it in clang's own folder, with a versioned name in PATH:
    # clang itself says where it is.
    if have clang && have clang++; then
        windres=$(clang -print-prog-name=llvm-windres 2>/dev/null || true)
        case "$windres" in
            /*) [ -x "$windres" ] ;;
            ?*) have "$windres" ;;
            *) false ;;
        esac || {
            major=$(clang -dumpversion 2>/dev/null | sed -n 's/^\([0-9][0-9]*\).*/\1/p')
            need "llvm-windres of clang's LLVM${major:+ $major}" "llvm${major:+-$major}"
        }
    else
        need "clang and clang++ with llvm-windres" "clang llvm"
    fi

    [ -f "$root"/usr/src/googletest/CMakeLists.txt ] ||
        need "GoogleTest's sources (/usr/src/googletest)" googletest
    have Xvfb || need "the X virtual frame buffer (Xvfb)" xvfb
    have wine || need "Wine (wine)" wine

    wine32_there || need "Wine's 32-bit part" wine32:i386
}
check

if ! have apt-get; then
    if [ -z "$missing_packages" ]; then
        echo "All the tools the build needs are there."
        exit 0
    fi
    echo "Missing:$missing_words" >&2
    echo "Install them with your system's package manager, then run make again." >&2
    exit 1
fi

[ -z "$missing_packages" ] && exit 0

cmd=""
case " $missing_packages " in
    *:i386\ *)
        dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 ||
            cmd="dpkg --add-architecture i386 && "
        ;;
esac
cmd="${cmd}apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing_packages"

if [ "$(id -u)" != 0 ]; then
    echo "Missing:$missing_words" >&2
    echo "Install them as root with:" >&2
    # sudo only for a user it lets in: one it already knows (sudo -n -l),
    # or one in the groups that Debian, Ubuntu and others give it to.
    if have sudo && { sudo -n -l >/dev/null 2>&1 ||
        id -Gn 2>/dev/null | tr ' ' '\n' | grep -qx -e sudo -e admin -e wheel; }; then
        echo "  sudo sh -c '$cmd'" >&2
    else
        echo "  su -c '$cmd'" >&2
    fi
    echo "then run make again." >&2
    exit 1
fi

# step WORDS COMMAND...: one step of the install, said in a line; its output
# goes to the log.
step() {
    echo "  $1"
    shift
    if [ "$verbose" = yes ] || [ -z "$log" ]; then
        "$@" && return
    else
        "$@" >>"$log" 2>&1 && return
        tail -n 20 "$log" >&2
    fi
    echo "The install failed${log:+ (its whole output is in $log)}." >&2
    exit 1
}
if [ -n "$log" ] && [ "$verbose" = no ]; then
    mkdir -p "$(dirname -- "$log")"
    : >"$log"
    echo "Installing what the build needs (the whole output goes to $log):"
else
    echo "Installing what the build needs:"
fi
case "$cmd" in
    "dpkg --add-architecture i386 && "*) step "adding the architecture i386" dpkg --add-architecture i386 ;;
esac
step "updating the package lists" apt-get update
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086 # the package names, one word each
step "downloading:$missing_packages" apt-get install -y --no-install-recommends --download-only $missing_packages
# shellcheck disable=SC2086
step "installing them" apt-get install -y --no-install-recommends $missing_packages
check
if [ -n "$missing_packages" ]; then
    echo "Still missing after the install:$missing_words" >&2
    exit 1
fi
echo "  done"
