# Installation under a prefix (cmake --install), the Debian package
# (cpack -G DEB) and the check of an installed tree. Included last from the top
# CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

set(VARNEL_APP_ID example.varnel.Varnel)
set(VARNEL_DATA ${PROJECT_SOURCE_DIR}/data)

# varnel-convert --version
target_compile_definitions(varnel_convert_cli PRIVATE VARNEL_VERSION="${PROJECT_VERSION}")

# Manual pages and the changelog are installed compressed with gzip -9n (no
# name or time stamp inside), as Debian's policy asks; the copyright file and
# the changelog go where Debian looks for them.
find_program(VARNEL_GZIP gzip REQUIRED)
set(VARNEL_DOC_BUILD ${PROJECT_BINARY_DIR}/doc)
set(VARNEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/varnel)
configure_file(${VARNEL_DATA}/changelog.in ${VARNEL_DOC_BUILD}/changelog @ONLY)
set(VARNEL_COMPRESSED "")
function(varnel_compressed source name)
  set(output ${VARNEL_DOC_BUILD}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${VARNEL_DOC_BUILD}/gzip/${name}
                     COMMAND ${VARNEL_GZIP} -9nf ${VARNEL_DOC_BUILD}/gzip/${name}
                     COMMAND ${CMAKE_COMMAND} -E rename ${VARNEL_DOC_BUILD}/gzip/${name}.gz ${output}
                     DEPENDS ${source} VERBATIM)
  set(VARNEL_COMPRESSED ${VARNEL_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
varnel_compressed(${VARNEL_DATA}/varnel-convert.1 varnel-convert.1)
varnel_compressed(${VARNEL_DOC_BUILD}/changelog changelog)
if(NOT VARNEL_CONVERTER_ONLY)
  varnel_compressed(${VARNEL_DATA}/varnel.1 varnel.1)
endif()
add_custom_target(varnel_docs ALL DEPENDS ${VARNEL_COMPRESSED})

install(TARGETS varnel-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VARNEL_DOC_BUILD}/varnel-convert.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VARNEL_DATA}/copyright ${VARNEL_DOC_BUILD}/changelog.gz
        DESTINATION ${VARNEL_DOC_DIR})

if(NOT VARNEL_CONVERTER_ONLY)
  install(TARGETS varnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VARNEL_DOC_BUILD}/varnel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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

if(BUILD_TESTING)
  # The installed tree: files in place, the tool's --help and --version, and the
  # desktop entry and metainfo accepted by their validators.
  add_test(NAME install_tree
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${VARNEL_APP_ID} ${PROJECT_VERSION}
                   $<IF:$<BOOL:${VARNEL_CONVERTER_ONLY}>,converter-only,full>)
  set_tests_properties(install_tree PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

  # The Debian package: its contents, and lintian's verdict where it is installed
  # (packages come from ordinary builds, so sanitizer builds leave it out). A build
  # with Debian's hardening flags (scripts/package) must leave lintian no hardening
  # tag to report.
  if("${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE" AND "${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-z,now")
    set(hardening hardened)
  else()
    set(hardening plain)
  endif()
  if(NOT VARNEL_SANITIZE AND NOT VARNEL_TSAN)
    add_test(NAME debian_package
             COMMAND ${PROJECT_SOURCE_DIR}/tests/install/package_test.sh
                     ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}
                     $<IF:$<BOOL:${VARNEL_CONVERTER_ONLY}>,converter-only,full> ${hardening})
    set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endif()
endif()

# cpack -G DEB: a package for Debian 12 whose library dependencies are read
# from the binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR "Varnel软件工作室")
set(CPACK_PACKAGE_CONTACT "Varnel <support@varnel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch picture tool with a Chinese interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the pictures of a folder as a paged grid of thumbnails and renames,\n\
converts, resizes, copies, moves or deletes the chosen ones in one go.\n\
Includes varnel-convert, a command-line picture converter.")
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
