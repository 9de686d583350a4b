# quor_add_identity_options(<target> NAME <name>)
#   Embeds the identity service's options into <target> as the resource
#   ":/quor/firebase/<name>.json", which FirebaseBootstrap::configure(<name>, kBundle) reads. The
#   values come from the cache variables QUOR_FIREBASE_API_KEY, QUOR_FIREBASE_PROJECT_ID,
#   QUOR_GOOGLE_CLIENT_ID and QUOR_GOOGLE_CLIENT_SECRET (the installed-app OAuth client), and, for
#   test builds only, QUOR_AUTH_EMULATOR_HOST (host:port on loopback). Without an API key and a
#   project id nothing is embedded and the application runs with sign-in off. The key and the
#   client are public by the providers' design; restrict them in the providers' consoles.
function(quor_add_identity_options target)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  if(NOT QUOR_FIREBASE_API_KEY OR NOT QUOR_FIREBASE_PROJECT_ID)
    message(STATUS "${target}: no identity-service options; sign-in is off in this build")
    return()
  endif()
  set(doc "{}")
  foreach(pair "API_KEY;QUOR_FIREBASE_API_KEY" "PROJECT_ID;QUOR_FIREBASE_PROJECT_ID"
               "CLIENT_ID;QUOR_GOOGLE_CLIENT_ID" "CLIENT_SECRET;QUOR_GOOGLE_CLIENT_SECRET"
               "AUTH_EMULATOR_HOST;QUOR_AUTH_EMULATOR_HOST")
    list(GET pair 0 key)
    list(GET pair 1 variable)
    if(DEFINED ${variable} AND NOT "${${variable}}" STREQUAL "")
      string(REPLACE "\\" "\\\\" value "${${variable}}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(JSON doc SET "${doc}" "${key}" "\"${value}\"")
    endif()
  endforeach()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/identity-options/${ARG_NAME}.json")
  file(GENERATE OUTPUT "${file}" CONTENT "${doc}\n")
  qt_add_resources(${target} quor_identity_options_${target}
    PREFIX /quor/firebase
    BASE "${CMAKE_CURRENT_BINARY_DIR}/identity-options"
    FILES "${file}")
endfunction()
