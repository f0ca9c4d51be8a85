# Runs at install time with QRV_RUNTIME_DIR and QRV_PROGRAM_DIR set: copies the runtime folder's
# folders whole and its loose files, but no executable, so programs come only through their
# install(TARGETS) rule and neither a test run from there nor a stale binary of a renamed target
# reaches the program folder.
set(_dest "${CMAKE_INSTALL_PREFIX}/${QRV_PROGRAM_DIR}")
file(GLOB _entries LIST_DIRECTORIES true "${QRV_RUNTIME_DIR}/*")
list(SORT _entries)
foreach(_entry ${_entries})
    if(IS_DIRECTORY "${_entry}")
        # Fonts are linked to Debian's font packages instead; see links.cmake.
        file(INSTALL "${_entry}" DESTINATION "${_dest}" USE_SOURCE_PERMISSIONS
            REGEX "/assets/fonts/[^/]+$" EXCLUDE)
        continue()
    endif()
    execute_process(COMMAND test -x "${_entry}" RESULT_VARIABLE _not_executable)
    if(NOT _not_executable EQUAL 0)
        file(INSTALL "${_entry}" DESTINATION "${_dest}")
    endif()
endforeach()
