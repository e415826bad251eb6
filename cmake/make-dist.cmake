# Writes OUT/NAME.zip (cmake -P) with DLL and the files that CONTENTS names;
# scripts/make-dist.sh runs it once it has found DLL in the record of passed DLLs.
# With REMOVE_ONLY, only removes what an earlier run wrote.
#   cmake -D CONTENTS=FILE -D DLL=FILE -D OUT=DIR [-D REMOVE_ONLY=ON] -P make-dist.cmake
# CONTENTS sets NAME, FILES and ZIP_TIMES (the command that fixes what
# cmake -E tar takes from the files). The archive is the same for the same
# files: one folder NAME, the DLL, the files in the order given, then
# SHA256SUMS, every entry with the same time, mode and owner.
include("${CONTENTS}")
# (The archive is written from inside OUT.)
get_filename_component(OUT "${OUT}" ABSOLUTE)
set(stage "${OUT}/${NAME}")
set(archive "${OUT}/${NAME}.zip")
# No archive of an earlier DLL is left to be taken for this one's.
file(REMOVE_RECURSE "${stage}")
file(REMOVE "${archive}")

if(REMOVE_ONLY)
    return()
endif()

file(MAKE_DIRECTORY "${stage}")
set(names "")
set(sums "")
set(paths "${DLL}")
list(APPEND paths ${FILES})
foreach(path IN LISTS paths)
    get_filename_component(name "${path}" NAME)
    file(COPY_FILE "${path}" "${stage}/${name}")
    file(SHA256 "${stage}/${name}" hash)
    string(APPEND sums "${hash}  ${name}\n")
    list(APPEND names "${NAME}/${name}")
endforeach()
file(WRITE "${stage}/SHA256SUMS" "${sums}")
list(APPEND names "${NAME}/SHA256SUMS")
foreach(name IN LISTS names)
    file(CHMOD "${OUT}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(CHMOD "${stage}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf "${archive}" --format=zip "--mtime=2026-12-23 00:00:00 UTC" ${names}
    WORKING_DIRECTORY "${OUT}"
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE "${archive}")
    message(FATAL_ERROR "The archive ${archive} could not be written.")
endif()
execute_process(COMMAND ${ZIP_TIMES} "${archive}" RESULT_VARIABLE failed)
if(failed)
    file(REMOVE "${archive}")
    message(FATAL_ERROR "The times in ${archive} could not be fixed, so it is not kept.")
endif()
message(STATUS "Release archive: ${archive}")
