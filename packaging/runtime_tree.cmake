# Runs at install time with QRV_RUNTIME_DIR and QRV_DATA_DIR set: copies the runtime folder's
# folders whole into the data folder, but no executable, so programs come only through their
# install(TARGETS) rule and neither a test run from there nor a stale binary of a renamed target
# is installed. Loose files in the runtime folder are build leftovers and stay behind.
set(_dest "${CMAKE_INSTALL_PREFIX}/${QRV_DATA_DIR}")
file(GLOB _entries LIST_DIRECTORIES true "${QRV_RUNTIME_DIR}/*")
list(SORT _entries)
foreach(_entry ${_entries})
    # Modules are code, installed below lib/ by their own rule.
    if(NOT IS_DIRECTORY "${_entry}" OR _entry MATCHES "/plugins$")
        continue()
    endif()
    # Fonts are linked to Debian's font packages instead; see links.cmake. Data files are
    # read, never run.
    file(INSTALL "${_entry}" DESTINATION "${_dest}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE
        REGEX "/assets/fonts/[^/]+$" EXCLUDE)
endforeach()
