# Icons: PNG button icons rendered from the SVG sources at build time; the spin-box arrows, the
# add-folder icon and the file-type icons are used as SVG and copied.
set(_icon_dir "${CMAKE_CURRENT_SOURCE_DIR}/icons")
set(_icon_out "${QRV_RUNTIME_DIR}/assets/icons")

file(GLOB _icon_sources CONFIGURE_DEPENDS "${_icon_dir}/src/*.svg")
file(GLOB _icon_plain CONFIGURE_DEPENDS "${_icon_dir}/*.svg")
file(GLOB _icon_files CONFIGURE_DEPENDS "${_icon_dir}/file_icons/*.svg")
# The window icon.
file(GLOB _icon_app CONFIGURE_DEPENDS "${_icon_dir}/app/*.svg")

set(_icon_pngs)
foreach(_svg ${_icon_sources})
    get_filename_component(_name "${_svg}" NAME_WE)
    list(APPEND _icon_pngs "${_icon_out}/${_name}_512px.png")
endforeach()
add_custom_command(
    OUTPUT ${_icon_pngs}
    COMMAND qrv_icon_render 512 "${_icon_out}" _512px.png ${_icon_sources}
    DEPENDS qrv_icon_render ${_icon_sources}
    COMMENT "Rendering icons"
    VERBATIM)

set(_icon_copies)
# Each PNG's vector source travels beside it: buttons draw it at their own size, which is cheaper
# at start-up than decoding 512-pixel PNGs and stays sharp on high-density screens.
foreach(_svg ${_icon_sources})
    get_filename_component(_name "${_svg}" NAME_WE)
    set(_dest "${_icon_out}/${_name}_512px.svg")
    add_custom_command(
        OUTPUT "${_dest}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_svg}" "${_dest}"
        DEPENDS "${_svg}"
        VERBATIM)
    list(APPEND _icon_copies "${_dest}")
endforeach()
foreach(_svg ${_icon_plain} ${_icon_files} ${_icon_app})
    file(RELATIVE_PATH _rel "${_icon_dir}" "${_svg}")
    set(_dest "${_icon_out}/${_rel}")
    add_custom_command(
        OUTPUT "${_dest}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_svg}" "${_dest}"
        DEPENDS "${_svg}"
        VERBATIM)
    list(APPEND _icon_copies "${_dest}")
endforeach()

add_custom_target(qrv_icons ALL DEPENDS ${_icon_pngs} ${_icon_copies})
add_dependencies(qrv_runtime_files qrv_icons)
