# The local stack's update key (tools/quor-local-stack/update-test-key) is a test key whose secret
# half anyone can read, so anyone could sign a feed that a build trusting it accepts.
#   QUOR_LOCAL_UPDATE_PUBLIC_KEY       its public half (base64)
#   quor_guard_update_key(ENV KEY)     fails the configure when a build of an environment other
#                                      than "local" trusts it, and makes `cmake --install` (and so
#                                      the Debian package) fail for a build that trusts it
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../tools/quor-local-stack/update-test-key"
     quor_local_update_key_line REGEX "^public=")
string(REGEX REPLACE "^public=" "" QUOR_LOCAL_UPDATE_PUBLIC_KEY "${quor_local_update_key_line}")

function(quor_guard_update_key env key)
  string(STRIP "${key}" key)
  if(NOT key STREQUAL QUOR_LOCAL_UPDATE_PUBLIC_KEY)
    return()
  endif()
  if(NOT env STREQUAL "local")
    message(FATAL_ERROR
      "QUOR_UPDATE_PUBLIC_KEY is the local stack's test key, which a build of the \"${env}\" "
      "environment must not trust: give the build its environment's update key (or none).")
  endif()
  install(CODE "message(FATAL_ERROR \"This build trusts the local stack's test update key \
(QUOR_UPDATE_PUBLIC_KEY) and is not installed: configure it with its environment's key.\")")
endfunction()
