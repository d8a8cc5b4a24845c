# Installation in the delivered layout and a Debian package.
#   <prefix>/lib/brimlo-zelk/bin/brimlo_zelk (with the back end's libbrimlo_<folder>.so, mysound/ and qss/
#                                             beside it)
#   <prefix>/lib/brimlo-zelk/Resources/qml/   the front end, read from ../Resources/qml/main.qml
#   <prefix>/bin/brimlo-zelk                   a link to the program
#   <prefix>/share/applications/brimlo-zelk.desktop and the icon
# The organisation's deployment settings go beside the program as brimlo.ini (not part of the package).
include(GNUInstallDirs)

set(BRIMLO_INSTALL_ROOT ${CMAKE_INSTALL_LIBDIR}/brimlo-zelk)
set(BRIMLO_INSTALL_BIN ${BRIMLO_INSTALL_ROOT}/bin)

get_property(backend_libraries GLOBAL PROPERTY BRIMLO_BACKEND_LIBRARIES)
set_target_properties(brimlo_zelk PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS brimlo_zelk RUNTIME DESTINATION ${BRIMLO_INSTALL_BIN})
install(TARGETS ${backend_libraries} LIBRARY DESTINATION ${BRIMLO_INSTALL_BIN})
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/mysound DESTINATION ${BRIMLO_INSTALL_BIN} OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/qss DESTINATION ${BRIMLO_INSTALL_BIN} OPTIONAL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/qml/ DESTINATION ${BRIMLO_INSTALL_ROOT}/Resources/qml)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brimlo-zelk\")
  get_filename_component(link_dir \"\${link}\" DIRECTORY)
  file(MAKE_DIRECTORY \"\${link_dir}\")
  file(CREATE_LINK \"../${BRIMLO_INSTALL_BIN}/brimlo_zelk\" \"\${link}\" SYMBOLIC)
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/brimlo-zelk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resource/window_logo.png.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME brimlo-zelk.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimlo-zelk)
set(CPACK_PACKAGE_VENDOR Brimlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brimlo desktop client: office chat and OA pages")
set(CPACK_PACKAGE_CONTACT "Brimlo desktop team <desktop@brimlo.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# QML modules, the SVG image plugin (the front end's icons) and fonts are loaded at run time, so the library
# scan cannot find them. Chinese text needs a CJK font; emoji in messages show in colour with an emoji font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-wqy-microhei, libqt5svg5, qml-module-qtquick2, qml-module-qtquick-window2, qml-module-qtquick-controls2, qml-module-qtquick-templates2, qml-module-qtquick-layouts, qml-module-qtquick-dialogs, qml-module-qt-labs-platform, qml-module-qtwebengine, qml-module-qtwebchannel, qml-module-qtmultimedia, libqt5multimedia5-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, qttranslations5-l10n")
include(CPack)
