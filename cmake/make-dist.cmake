# Writes OUT/NAME.zip from FILES (cmake -P). The archive is the same for the
# same files: one folder NAME, the files in the order given, then
# SHA256SUMS, every entry with the same time, mode and owner (ZIP_TIMES, the
# command that fixes what cmake -E tar takes from the files).
set(stage "${OUT}/${NAME}")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
set(names "")
set(sums "")
foreach(path IN LISTS FILES)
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
set(archive "${OUT}/${NAME}.zip")
file(REMOVE "${archive}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf "${archive}" --format=zip "--mtime=2026-12-23 00:00:00 UTC" ${names}
    WORKING_DIRECTORY "${OUT}"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the archive ${archive} could not be written")
endif()
execute_process(COMMAND ${ZIP_TIMES} "${archive}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the times in ${archive} could not be fixed")
endif()
message(STATUS "Release archive: ${archive}")
