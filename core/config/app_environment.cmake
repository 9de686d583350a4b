# quor_add_app_environment(<target> [KEYS <key>...])
#   Embeds the build's info dictionary into <target> as the resource ":/quor/Info.json", which
#   AppEnvironment reads at start-up. Every key is taken from the variable of the same name (a -D
#   cache value, or a variable set in the caller's scope); an undefined variable leaves its key
#   out, so a build configured without its required keys refuses to start. Values are written as
#   JSON strings, the only type the reader counts as present (a port too: "443"). KEYS adds keys
#   beyond the standard ones. The version keys come from QUOR_APP_VERSION (default: the project
#   version) and QUOR_BUILD_NUMBER.
set(QUOR_APP_ENVIRONMENT_KEYS
    QUOR_ENV QUOR_API_BASE_URL QUOR_PROXY_WS_URL QUOR_FIREBASE_PLIST QUOR_PRIVACY_POLICY_URL
    QUOR_SHARE_JOIN_BASE_URL QUOR_REVERB_HOST QUOR_REVERB_PORT QUOR_REVERB_KEY QUOR_APP_GROUP
    QUORVirtualMicVersion QUOR_ASSISTANT_MODELS
    CACHE INTERNAL "Keys of the generated info dictionary")

function(_quor_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(quor_add_app_environment target)
  cmake_parse_arguments(ARG "" "" "KEYS" ${ARGN})
  set(doc "{}")
  foreach(key IN LISTS QUOR_APP_ENVIRONMENT_KEYS ARG_KEYS)
    if(DEFINED ${key})
      _quor_json_string(value "${${key}}")
      string(JSON doc SET "${doc}" "${key}" "${value}")
    endif()
  endforeach()
  if(DEFINED QUOR_APP_VERSION)
    set(version "${QUOR_APP_VERSION}")
  else()
    set(version "${PROJECT_VERSION}")
  endif()
  if(NOT version STREQUAL "")
    _quor_json_string(value "${version}")
    string(JSON doc SET "${doc}" "CFBundleShortVersionString" "${value}")
  endif()
  if(DEFINED QUOR_BUILD_NUMBER)
    _quor_json_string(value "${QUOR_BUILD_NUMBER}")
    string(JSON doc SET "${doc}" "CFBundleVersion" "${value}")
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_info")
  # Written through a copy so that an unchanged dictionary does not rebuild the resource.
  file(WRITE "${dir}/Info.json.in" "${doc}\n")
  configure_file("${dir}/Info.json.in" "${dir}/Info.json" COPYONLY)
  qt_add_resources(${target} "${target}_info_dictionary"
    PREFIX /quor
    BASE "${dir}"
    FILES "${dir}/Info.json")
endfunction()
