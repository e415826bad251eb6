#!/bin/sh
# Installs what building and testing the plug-in needs, when it is missing.
# Everything present: installs nothing, prints nothing, returns at once (as
# root or not). Something missing: as root with apt-get, installs it; as
# another user, prints the one command that installs it and fails; without
# apt-get, says in words what is missing and fails.
set -eu

# Each missing tool: its description in words, and its Debian package.
need() {
    missing_words="$missing_words
  $1"
    missing_packages="$missing_packages $2"
}
have() { command -v "$1" >/dev/null 2>&1; }

# Wine's 32-bit part runs the i386 DLL and the test programs: its 32-bit
# Windows-side ntdll.dll, and where Debian's layout is there, the 32-bit loader
# that Debian's wine command runs them with.
wine32_there() {
    set -- /usr/lib/wine/i386-windows/ntdll.dll /usr/lib32/wine/i386-windows/ntdll.dll \
        /usr/lib/*/wine/i386-windows/ntdll.dll /usr/local/lib*/wine/i386-windows/ntdll.dll
    if wine=$(command -v wine 2>/dev/null) && wine=$(readlink -f "$wine" 2>/dev/null); then
        set -- "$@" "${wine%/*}"/../lib*/wine/i386-windows/ntdll.dll
    fi
    for dll; do
        [ -f "$dll" ] || continue
        if [ -e /usr/lib/wine/wineapploader ] || [ -e /usr/lib/wine/wine64 ]; then
            [ -x /usr/lib/wine/wine ] && return 0
            return 1
        fi
        return 0
    done
    return 1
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

    [ -f /usr/src/googletest/CMakeLists.txt ] ||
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
    if have sudo; then
        echo "  sudo sh -c '$cmd'" >&2
    else
        echo "  su -c '$cmd'" >&2
    fi
    echo "then run make again." >&2
    exit 1
fi

echo "Installing:$missing_packages"
sh -c "$cmd"
check
if [ -n "$missing_packages" ]; then
    echo "Still missing after the install:$missing_words" >&2
    exit 1
fi
