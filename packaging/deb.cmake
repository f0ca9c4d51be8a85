# `make package`: a Debian package of the install tree above, under /usr.
set(QRV_PACKAGE_MAINTAINER "QRVColorPicker maintainers <qrvcolorpicker@quorvia.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# The font packages the program links its fonts from, asked of dpkg for each copied font file.
set(_font_packages)
find_program(QRV_DPKG_QUERY dpkg-query)
get_property(_fonts GLOBAL PROPERTY QRV_FONT_FILES)
if(QRV_DPKG_QUERY)
    foreach(_font ${_fonts})
        execute_process(COMMAND "${QRV_DPKG_QUERY}" -S "${_font}"
            OUTPUT_VARIABLE _owner RESULT_VARIABLE _rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(_rc EQUAL 0 AND _owner MATCHES "^([^:, ]+)")
            list(APPEND _font_packages "${CMAKE_MATCH_1}")
        else()
            message(WARNING "No Debian package owns ${_font}; the package will not depend on it")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _font_packages)
elseif(_fonts)
    message(WARNING "dpkg-query not found: the package will not depend on the font packages")
endif()

# Linked libraries (Qt 6, QScintilla, Lua 5.1, PCRE2) come from dpkg-shlibdeps. Plugins and fonts are
# loaded at run time, so they are named here: the SVG icon engine and image plugin (icons are SVG
# files), the image formats plugins (WebP drops), Qt's Chinese translations (standard buttons and
# dialogs), a CJK font for the Chinese interface and the colour emoji font that labels toolbar and
# panel buttons.
set(_depends ${_font_packages}
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei"
    "fonts-noto-color-emoji"
    "libqt6svg6"
    "qt6-image-formats-plugins"
    "qt6-translations-l10n")
list(JOIN _depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# The node debugger reads the device's node tree through the debug bridge client.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "adb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qrvcolorpicker)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Quorvia)
set(CPACK_PACKAGE_CONTACT "${QRV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour picker and Lua workbench for phone-automation scripts")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QRVColorPicker opens screenshots in zoomable image tabs, picks pixels and
rectangles into registers and turns them into Lua code through format
scripts. It embeds a Lua 5.1 host, talks to device agents on the local
network, and has a Lua editor and a UI node-tree inspector.
.
The package also holds qrv-agent-sim, a simulated device agent, and
qrv-adb-sim, a stand-in for the debug bridge client, for trying scripts
without a phone.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Menus, icon caches and MIME associations are refreshed by the triggers of desktop-file-utils,
# hicolor-icon-theme and shared-mime-info: no maintainer scripts.

include(CPack)
