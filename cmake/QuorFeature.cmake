# quor_add_feature(<target>
#                  [URI <uri>] [IMPORTS <qml module> ...]
#                  [SOURCES <file> ...] [QML <file> ...] [STRINGS <table> ...]
#                  [LINKS <target> ...] [PRIVATE_LINKS <target> ...])
#   One feature area: a static library, and with URI also the QML module <uri>, its views found
#   on the engine's default import path under :/qt-project.org/imports.
#   SOURCES   the C++ files, relative to the feature's folder (models/, views/ ...).
#   QML       the QML files; each is served under its own file name. A generated file (marked
#             GENERATED before the call) is taken as it is.
#   STRINGS   text tables: localization/<language>/<table>.json for every language, served as
#             :/quor/localization/<language>/<table>.json.
#   LINKS     what the feature's headers include (PUBLIC); PRIVATE_LINKS what only its sources
#             include, and the libraries of the QML modules its views import.
#   Every listed file must exist, so a rename fails the configure and not the run.
#
#   quor_add_feature(QuorExample URI QuorFeatures.Example IMPORTS QuorDesign
#     SOURCES models/example_model.h models/example_model.cpp
#     QML qml/ExampleView.qml
#     STRINGS example
#     LINKS QuorSettings Qt6::Qml
#     PRIVATE_LINKS QuorDesign)

# The languages every text table exists in.
set(QUOR_LANGUAGES en vi)

function(quor_add_feature name)
  cmake_parse_arguments(ARG "" "URI" "IMPORTS;SOURCES;QML;STRINGS;LINKS;PRIVATE_LINKS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quor_add_feature(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_URI AND (ARG_QML OR ARG_IMPORTS))
    message(FATAL_ERROR "quor_add_feature(${name}): QML and IMPORTS need a URI")
  endif()

  set(strings "")
  foreach(table IN LISTS ARG_STRINGS)
    foreach(language IN LISTS QUOR_LANGUAGES)
      list(APPEND strings localization/${language}/${table}.json)
    endforeach()
  endforeach()
  foreach(file IN LISTS ARG_SOURCES ARG_QML strings)
    get_source_file_property(generated ${file} GENERATED)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    if(NOT generated AND NOT EXISTS ${path})
      message(FATAL_ERROR "${name} lists ${file}, which is missing")
    endif()
  endforeach()

  if(ARG_URI)
    qt_add_library(${name} STATIC)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC QuorSourceRoot ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})

  if(ARG_URI)
    # The generated type registrations include the headers by file name.
    set(header_dirs "")
    foreach(file IN LISTS ARG_SOURCES)
      if(file MATCHES "\\.h$")
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                   OUTPUT_VARIABLE path)
        cmake_path(GET path PARENT_PATH dir)
        list(APPEND header_dirs ${dir})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES header_dirs)
    target_include_directories(${name} PRIVATE ${header_dirs})

    foreach(file IN LISTS ARG_QML)
      get_filename_component(alias ${file} NAME)
      set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    endforeach()
    string(REPLACE "." "/" uri_path ${ARG_URI})
    set(imports "")
    if(ARG_IMPORTS)
      set(imports IMPORTS ${ARG_IMPORTS})
    endif()
    set(qml_files "")
    if(ARG_QML)
      set(qml_files QML_FILES ${ARG_QML})
    endif()
    qt_add_qml_module(${name}
      URI ${ARG_URI}
      VERSION 1.0
      RESOURCE_PREFIX /qt-project.org/imports
      # The module's build folder must end in its URI's path for QML tooling to find it.
      OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
      # Declared so qmllint resolves the C++ items' QtQuick base types.
      DEPENDENCIES QtQuick
      ${imports}
      ${qml_files}
      SOURCES ${ARG_SOURCES})
  endif()

  if(strings)
    qt_add_resources(${name} ${name}_strings
      PREFIX /quor/localization
      BASE localization
      FILES ${strings})
  endif()
endfunction()
