# SPDX-License-Identifier: GPL-3.0-or-later
# Headers are included by their path from the top of the tree
# ("moviefile/movie_format.h"), yet a library exports only its own folder:
# for each folder the build tree holds a tree of its own with a link to it,
# and a target that includes a folder it does not link fails to build.
#
#   brisklet_export_headers(target)   exports the folder of the calling CMakeLists.txt
function(brisklet_export_headers target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
