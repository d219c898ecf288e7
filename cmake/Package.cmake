# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder (scripts/package)
# makes brisklet-converter_VERSION_ARCH.deb of what `cmake --install` puts in
# place, under /usr. dpkg-shlibdeps works out the libraries it depends on;
# Debian's triggers then register the file type, the entries and the icons.
set(BRISKLET_PACKAGE_MAINTAINER "Brisklet Converter maintainers <maintainers@brisklet.example>"
    CACHE STRING "The Maintainer field of the Debian package")

# The licence and the release history go with every install, where Debian
# keeps them: the copyright file in its machine-readable form, the changelog
# compressed (-n: the same bytes from build to build).
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/brisklet-converter)
configure_file(desktop/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(desktop/debian/changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
          ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(brisklet_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
              ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${doc_dir})

set(CPACK_PACKAGE_NAME brisklet-converter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brisklet Converter")
set(CPACK_PACKAGE_CONTACT ${BRISKLET_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${BRISKLET_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video to movies for the Siemens SL45i phone")
set(CPACK_PACKAGE_DESCRIPTION
    "Brisklet Converter turns video into movies for the monochrome display of\n"
    "the Siemens SL45i phone, where the Brisklet player shows them. The window\n"
    "records whatever a video player shows under its frame window, with a live\n"
    "preview. brisklet-convert converts a video file faster than real time, and\n"
    "brisklet-mvi describes, checks, renders, plays and thumbnails the movies.")
# (No semicolons in the text: CMake would read them as list separators.)
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A stripped install (the package's, or `cmake --install --strip`) also drops
# the compiler's version note, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program brisklet brisklet-convert brisklet-mvi)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\")
      endif()
    endforeach()
  endif()")
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BRISKLET_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window shows its icons through Qt's SVG plugin, which no library links,
# and is laid out for the metrics of Liberation Sans; DejaVu carries the
# Cyrillic of the help text and the status line's fixed-pitch font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-liberation2, fonts-dejavu-core")
# The file type and the entries are registered by these packages' triggers;
# on Wayland the window reads the screen through the portal's screen cast.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "shared-mime-info, desktop-file-utils, xdg-desktop-portal, pipewire")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")

include(CPack)

# Everything `cmake --install` puts in place, and nothing else: what
# scripts/run builds, so that an install works after it as after a full build.
add_custom_target(brisklet_installed)
foreach(target brisklet brisklet-convert brisklet-mvi brisklet_man_pages brisklet_changelog)
  if(TARGET ${target})
    add_dependencies(brisklet_installed ${target})
  endif()
endforeach()
