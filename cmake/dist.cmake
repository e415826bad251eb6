# make dist: the release archive build/dist/Tarvimotor-VERSION-win32.zip with
# the DLL, the simulator and its demo, the README, the licence, the change
# log and the SHA-256 sums of them all.
set(TARVIMOTOR_DIST_NAME "Tarvimotor-${PROJECT_VERSION}-win32")
add_custom_target(dist
    COMMAND ${CMAKE_COMMAND}
        -D NAME=${TARVIMOTOR_DIST_NAME}
        -D OUT=${CMAKE_BINARY_DIR}/dist
        "-D ZIP_TIMES=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:zip_times>"
        "-D FILES=$<TARGET_FILE:Tarvimotor>;$<TARGET_FILE:simhost>;${PROJECT_SOURCE_DIR}/tools/simhost/demo.txt;${PROJECT_SOURCE_DIR}/README.md;${PROJECT_SOURCE_DIR}/LICENSE;${PROJECT_SOURCE_DIR}/CHANGELOG.md"
        -P ${PROJECT_SOURCE_DIR}/cmake/make-dist.cmake
    DEPENDS Tarvimotor simhost zip_times
    VERBATIM
)
