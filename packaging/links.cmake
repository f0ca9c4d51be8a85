# Runs at install time with QRV_PROGRAM_DIR, QRV_PROGRAM_NAMES and QRV_FONT_FILES set.
# The commands in bin/ are links to the programs, which find their scripts, data and assets
# beside their resolved path; the fonts are links into Debian's font packages.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(_root "$ENV{DESTDIR}${_prefix}")

macro(_qrv_link target link)
    get_filename_component(_link_dir "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${_link_dir}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${target}" "${link}" SYMBOLIC RESULT _link_result)
    if(NOT _link_result EQUAL 0)
        message(FATAL_ERROR "Cannot link ${link} to ${target}: ${_link_result}")
    endif()
    message(STATUS "Installing: ${link} -> ${target}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endmacro()

foreach(_name ${QRV_PROGRAM_NAMES})
    file(RELATIVE_PATH _target "${_prefix}/bin" "${_prefix}/${QRV_PROGRAM_DIR}/${_name}")
    _qrv_link("${_target}" "${_root}/bin/${_name}")
endforeach()

# Relative where the font lies under the same prefix (the package's case: /usr), so the link
# also holds inside a chroot or a staging folder.
set(_font_dir "${_prefix}/${QRV_PROGRAM_DIR}/assets/fonts")
foreach(_font ${QRV_FONT_FILES})
    get_filename_component(_font_name "${_font}" NAME)
    string(FIND "${_font}" "${_prefix}/" _under_prefix)
    if(_under_prefix EQUAL 0)
        file(RELATIVE_PATH _target "${_font_dir}" "${_font}")
    else()
        set(_target "${_font}")
    endif()
    _qrv_link("${_target}" "${_root}/${QRV_PROGRAM_DIR}/assets/fonts/${_font_name}")
endforeach()
