# The Debian package's control data for `make package` (build-deb.sh): debian/control and
# debian/changelog in this folder's build folder, read by dpkg-shlibdeps and dpkg-gencontrol.
# The font packages the program's font links lead into, asked of dpkg for each linked file.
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
            message(WARNING "No Debian package owns ${_font}; the package will not recommend it")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _font_packages)
    list(SORT _font_packages)
elseif(_fonts)
    message(WARNING "dpkg-query not found: the package will not recommend the font packages")
endif()

# Linked libraries (Qt 6, QScintilla, Lua 5.1, PCRE2, and OpenCV for the image search module in
# lib/qrvcolorpicker/plugins, which dpkg-shlibdeps scans like the programs) come from dpkg-shlibdeps. What is loaded
# at run time is named here: the SVG icon engine and image plugin (icons are SVG files;
# dpkg-gencontrol folds this into the linked library's entry), the image format plugins (WebP
# drops), Qt's Chinese translations (standard buttons and dialogs), a CJK font for the Chinese
# interface and the colour emoji font that labels toolbar and panel buttons.
set(_depends
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei"
    "fonts-noto-color-emoji"
    "libqt6svg6"
    "qt6-image-formats-plugins"
    "qt6-translations-l10n")
# The programming fonts the editor offers; the node debugger reads the device's node tree
# through adb; the help pages open through the desktop's opener; Wayland sessions.
set(_recommends ${_font_packages} "adb" "xdg-utils" "qt6-wayland")
list(JOIN _depends ", " QRV_DEB_DEPENDS)
list(JOIN _recommends ", " QRV_DEB_RECOMMENDS)
configure_file(deb/control.in "${CMAKE_CURRENT_BINARY_DIR}/debian/control" @ONLY)
list(JOIN _font_packages ", " QRV_FONT_PACKAGE_NAMES)
configure_file(deb/copyright.in "${CMAKE_CURRENT_BINARY_DIR}/copyright" @ONLY)
