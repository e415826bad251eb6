# Builds the 32-bit Windows DLL with LLVM from Debian's packages: clang for
# C and C++ against the MinGW-w64 headers and libraries (the C++ headers and
# libgcc of the MinGW-w64 GCC: clang does not find them in Debian's
# "N-posix" folder by itself), llvm-windres for the resource script. The link
# is GNU ld's, through clang's driver: lld writes the export table from an
# ordinal base of its own (0 in lld 14, 1 in lld 16, with empty slots up to
# ordinal 2), not the base 2 of the module-definition file, which the host's
# table of entry points must have.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TARVIMOTOR_TARGET i686-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${TARVIMOTOR_TARGET})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${TARVIMOTOR_TARGET})
# The llvm-windres of clang's own LLVM: Debian keeps it in clang's folder
# (/usr/lib/llvm-N/bin), with only a versioned name in PATH; clang says where.
if(NOT TARVIMOTOR_LLVM_WINDRES)
    execute_process(COMMAND clang -print-prog-name=llvm-windres
                    OUTPUT_VARIABLE windres OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND IS_ABSOLUTE "${windres}" AND EXISTS "${windres}")
        set(TARVIMOTOR_LLVM_WINDRES "${windres}" CACHE FILEPATH "llvm-windres of clang's LLVM" FORCE)
    endif()
endif()
find_program(TARVIMOTOR_LLVM_WINDRES NAMES llvm-windres REQUIRED)
set(CMAKE_RC_COMPILER ${TARVIMOTOR_LLVM_WINDRES})
set(CMAKE_RC_FLAGS_INIT "--target=pe-i386")

execute_process(COMMAND i686-w64-mingw32-gcc-posix -print-libgcc-file-name
                OUTPUT_VARIABLE TARVIMOTOR_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found)
if(NOT found EQUAL 0 OR NOT EXISTS "${TARVIMOTOR_LIBGCC}")
    message(FATAL_ERROR "The LLVM build needs the MinGW-w64 GCC (i686-w64-mingw32-gcc-posix) for its libraries.")
endif()
get_filename_component(TARVIMOTOR_GCC_DIR "${TARVIMOTOR_LIBGCC}" DIRECTORY)

set(TARVIMOTOR_SYSROOT /usr/${TARVIMOTOR_TARGET})
set(CMAKE_C_FLAGS_INIT "--sysroot=${TARVIMOTOR_SYSROOT}")
set(CMAKE_CXX_FLAGS_INIT "--sysroot=${TARVIMOTOR_SYSROOT} -isystem ${TARVIMOTOR_GCC_DIR}/include/c++ -isystem ${TARVIMOTOR_GCC_DIR}/include/c++/${TARVIMOTOR_TARGET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${TARVIMOTOR_GCC_DIR}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${TARVIMOTOR_GCC_DIR}")

set(CMAKE_FIND_ROOT_PATH ${TARVIMOTOR_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(WINE_PROGRAM wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
