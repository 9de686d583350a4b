# quor_add_area_folders([EXCEPT name ...] [ONLY name ...]): adds every sub-folder of the current
# folder that has a CMakeLists.txt, in name order, so a new area needs no edit of its parent. ONLY
# (when given) keeps to the folders it names.
function(quor_add_area_folders)
  cmake_parse_arguments(ARG "" "" "EXCEPT;ONLY" ${ARGN})
  file(GLOB areas LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT areas)
  foreach(area IN LISTS areas)
    if(area IN_LIST ARG_EXCEPT)
      continue()
    endif()
    if(DEFINED ARG_ONLY AND NOT area IN_LIST ARG_ONLY)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${area} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
      add_subdirectory(${area})
    endif()
  endforeach()
endfunction()

# Our includes are written from the repository's root ("core/async/task.h"); every module links
# this instead of naming the root as an include folder of its own.
add_library(QuorSourceRoot INTERFACE)
target_include_directories(QuorSourceRoot INTERFACE ${PROJECT_SOURCE_DIR})
