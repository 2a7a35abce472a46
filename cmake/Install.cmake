# Installation under a prefix (cmake --install), the Debian package
# (cpack -G DEB) and the check of an installed tree. Included last from the top
# CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

set(VARNEL_APP_ID example.varnel.Varnel)
set(VARNEL_DATA ${PROJECT_SOURCE_DIR}/data)

# varnel-convert --version
target_compile_definitions(varnel_convert_cli PRIVATE VARNEL_VERSION="${PROJECT_VERSION}")

install(TARGETS varnel-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VARNEL_DATA}/varnel-convert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(NOT VARNEL_CONVERTER_ONLY)
  install(TARGETS varnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VARNEL_DATA}/${VARNEL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VARNEL_DATA}/${VARNEL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${VARNEL_DATA}/icons/varnel.svg
          DESTINATION ${icons}/scalable/apps RENAME ${VARNEL_APP_ID}.svg)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${VARNEL_DATA}/icons/varnel-${size}.png
            DESTINATION ${icons}/${size}x${size}/apps RENAME ${VARNEL_APP_ID}.png)
  endforeach()
endif()

# The installed tree: files in place, the tool's --help and --version, and the
# desktop entry and metainfo accepted by their validators.
add_test(NAME install_tree
         COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
                 ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${VARNEL_APP_ID} ${PROJECT_VERSION}
                 $<IF:$<BOOL:${VARNEL_CONVERTER_ONLY}>,converter-only,full>)
set_tests_properties(install_tree PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# cpack -G DEB: a package for Debian 12 whose library dependencies are read
# from the binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR "Varnel软件工作室")
set(CPACK_PACKAGE_CONTACT "Varnel <support@varnel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch picture tool with a Chinese interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the pictures of a folder as a paged grid of thumbnails and renames, converts,\n\
resizes, copies, moves or deletes the chosen ones in one go. Includes varnel-convert,\n\
a command-line picture converter.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.varnel.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NOT VARNEL_CONVERTER_ONLY)
  # Qt's window-system plugins and its translations are loaded at run time, so
  # shlibdeps cannot see them; the interface needs a Chinese font and the web
  # links a browser opener.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
endif()
include(CPack)
