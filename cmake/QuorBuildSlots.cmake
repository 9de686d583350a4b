# Every compile and link runs through scripts/build-slot, which holds it until the job's share of
# a memory budget is free. The budget is seven eighths of the machine's memory and every build of
# this project on the machine draws from it (lock files in QUOR_BUILD_SLOTS_FOLDER), so builds
# started side by side hold together what one alone holds, whatever the load and whatever their
# parallel jobs.
#
# A job's share is its peak: the most memory one job takes, measured in each build (GNU time's
# maximum resident set size, ccache bypassed), in MiB:  optimised  thread-sanitised  address-sanitised
#   the loopback speech server, Beast's websocket server   3409         3506              4950
#   the Beast websocket client                             2393         2519              4087
#   the heaviest other compile                             1216          999              1227
#   the heaviest link                                      1713    (less than the compiles)
# (tools/loopback-servers/speech_test_server.cpp and QuorRealtime/transport/
# beast_websocket_transport.cpp; the assistant panel's model test is the heaviest other compile in
# the optimised build, the engine tests' in the sanitised ones, and the application window tests'
# link the heaviest link; most compiles take a few hundred.) Each share below is the measured peak
# and a tenth.
set(QUOR_BUILD_SLOTS_FOLDER /tmp/quor-build-slots)
# The system's own interpreter: a version manager's shim would cost a shell for every job.
find_program(QUOR_BUILD_SLOT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# quor_build_slot_launcher(OUT STEP MEMORY_MIB): the launcher of each COMPILE or LINK (STEP) of a
# build of this type on a machine of MEMORY_MIB.
function(quor_build_slot_launcher out step memory)
  #                 compile  link  speech server  websocket client
  if(QUOR_ASAN)
    set(shares 1350 1350 5450 4500)
  elseif(QUOR_TSAN)
    set(shares 1100 1100 3860 2780)
  else()
    set(shares 1340 1885 3750 2640)
  endif()
  list(GET shares 0 compile)
  list(GET shares 1 link)
  list(GET shares 2 server)
  list(GET shares 3 client)
  math(EXPR budget "${memory} * 7 / 8")
  set(words ${QUOR_BUILD_SLOT_PYTHON} -S ${PROJECT_SOURCE_DIR}/scripts/build-slot
      ${QUOR_BUILD_SLOTS_FOLDER} ${budget})
  if(step STREQUAL "LINK")
    list(APPEND words ${link})
  else()
    list(APPEND words ${compile}
         ${PROJECT_SOURCE_DIR}/tools/loopback-servers/speech_test_server.cpp=${server}
         ${PROJECT_SOURCE_DIR}/QuorRealtime/transport/beast_websocket_transport.cpp=${client})
  endif()
  set(${out} ${words} -- PARENT_SCOPE)
endfunction()

cmake_host_system_information(RESULT quor_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
quor_build_slot_launcher(quor_compile_slot COMPILE ${quor_memory_mib})
quor_build_slot_launcher(quor_link_slot LINK ${quor_memory_mib})
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  list(APPEND quor_compile_slot ${CCACHE_PROGRAM})
endif()
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER ${quor_compile_slot})
  set(CMAKE_${lang}_LINKER_LAUNCHER ${quor_link_slot})
endforeach()
