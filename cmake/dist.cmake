# make dist: the release archive build/dist/Tarvimotor-VERSION-win32.zip with
# the DLL, the simulator and its demo (the script and the batch file that
# runs it in a folder of its own), the README for users with the picture of
# the dialog, the licence, the change log for users and the SHA-256 sums of
# them all. Only a DLL that the last test run passed goes in: the run writes
# the SHA-256 of each DLL it passed into passed-dlls.sha256
# (scripts/run-tests.sh), and make-dist.sh checks it. The Makefile's make dist
# runs make-dist.sh itself, with the same files, so that a refusal is its one
# line alone.
set(TARVIMOTOR_DIST_NAME "Tarvimotor-${PROJECT_VERSION}-win32")
# The change log for users: each version's changes without the part for
# those who build it (from its line "For those who build" to the next
# version), and without the line that names the users' part. Made anew when
# CHANGELOG.md changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
file(READ "${PROJECT_SOURCE_DIR}/CHANGELOG.md" rest)
set(users_changelog "")
while(TRUE)
    string(FIND "${rest}" "\nFor those who build" at)
    if(at EQUAL -1)
        string(APPEND users_changelog "${rest}")
        break()
    endif()
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${rest}" 0 ${after} kept)
    string(APPEND users_changelog "${kept}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(FIND "${rest}" "\n## " next)
    if(next EQUAL -1)
        break()
    endif()
    math(EXPR next "${next} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    string(APPEND users_changelog "\n")
endwhile()
string(REGEX REPLACE "\nFor users of [^\n]*:\n\n" "\n" users_changelog "${users_changelog}")
file(WRITE "${CMAKE_BINARY_DIR}/users/CHANGELOG.md" "${users_changelog}")
# Everything of the archive but the DLL, in one file that the archive's test
# reads too, so that it packs the same files around the DLL of its own pass.
# (One such file per configuration where the generator has several.)
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(contents "${CMAKE_BINARY_DIR}/dist-contents$<$<BOOL:${multi_config}>:-$<CONFIG>>.cmake")
file(GENERATE OUTPUT "${contents}" CONTENT
"set(NAME [==[${TARVIMOTOR_DIST_NAME}]==])
set(ZIP_TIMES [==[${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:zip_times>]==])
set(FILES
    [==[$<TARGET_FILE:simhost>]==]
    [==[${PROJECT_SOURCE_DIR}/tools/simhost/demo.txt]==]
    [==[${PROJECT_SOURCE_DIR}/tools/simhost/demo.bat]==]
    [==[${PROJECT_SOURCE_DIR}/docs/README.md]==]
    [==[${PROJECT_SOURCE_DIR}/docs/dialog.png]==]
    [==[${PROJECT_SOURCE_DIR}/LICENSE]==]
    [==[${CMAKE_BINARY_DIR}/users/CHANGELOG.md]==])
")
add_custom_target(dist
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/make-dist.sh
        ${contents} $<TARGET_FILE:Tarvimotor> ${CMAKE_BINARY_DIR}/passed-dlls.sha256 ${CMAKE_BINARY_DIR}/dist
    DEPENDS Tarvimotor simhost zip_times
    VERBATIM
)
