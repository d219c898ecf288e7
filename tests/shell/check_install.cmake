# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icon land where freedesktop desktops look for them.
# Run as: cmake -DBUILD=dir -DPREFIX=dir -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/brisklet share/applications/brisklet.desktop
             share/icons/hicolor/scalable/apps/brisklet.svg)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/brisklet.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=brisklet %f" "Icon=brisklet")
  list(FIND entry "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "brisklet.desktop lacks '${line}'")
  endif()
endforeach()
file(READ "${PREFIX}/share/icons/hicolor/scalable/apps/brisklet.svg" icon)
if(NOT icon MATCHES "<svg")
  message(FATAL_ERROR "brisklet.svg is no SVG picture")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed as expected")
