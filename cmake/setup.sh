#!/bin/sh
# Installs what building and testing the plug-in needs, when it is missing.
# Everything present: installs nothing, returns at once.
# Not root and something missing: prints the install command and fails.
set -eu

missing=""
need() { missing="$missing $1"; }

command -v cmake >/dev/null 2>&1 || need cmake
command -v make >/dev/null 2>&1 || need make
command -v i686-w64-mingw32-gcc-posix >/dev/null 2>&1 || need gcc-mingw-w64-i686-posix
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need g++-mingw-w64-i686-posix
command -v i686-w64-mingw32-windres >/dev/null 2>&1 || need binutils-mingw-w64-i686
# The second toolchain: clang compiles, llvm-windres the resources (it links
# with GNU ld from the MinGW-w64 binutils above).
command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 || need clang
command -v llvm-windres >/dev/null 2>&1 || command -v llvm-windres-14 >/dev/null 2>&1 ||
    command -v llvm-windres-15 >/dev/null 2>&1 || command -v llvm-windres-16 >/dev/null 2>&1 || need llvm
[ -f /usr/src/googletest/CMakeLists.txt ] || need googletest
command -v Xvfb >/dev/null 2>&1 || need xvfb
command -v wine >/dev/null 2>&1 || need wine
# The 32-bit half of Wine runs the i386 DLL and the test programs.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed'; then
    need wine32:i386
fi

[ -z "$missing" ] && exit 0

cmd="dpkg --add-architecture i386 && apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing:$missing" >&2
    echo "Install them as root with:" >&2
    echo "  sudo sh -c '$cmd'" >&2
    exit 1
fi

echo "Installing:$missing"
sh -c "$cmd"
