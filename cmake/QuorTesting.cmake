# quor_add_gtest(<name> SOURCES ... [LIBS ...] [TSAN] [NO_SANITIZER] [QT_MAIN] [ENVIRONMENT ...]
#                [LABELS ...] [WRAPPER command ...] [ARGS ...])
#   One GoogleTest executable. QT_MAIN gives it a QCoreApplication (tests/support/qt_test_main.cpp)
#   so that coroutines and event loops run (GUI_MAIN a QGuiApplication, WIDGETS_MAIN a
#   QApplication); WRAPPER runs the test through a command that starts what it needs (a private
#   bus, a virtual display) and stops it again; TSAN also builds it in the thread-sanitised build;
#   NO_SANITIZER keeps it out of the address-sanitised one (for tests that replace the allocator);
#   ARGS follow the test's own command line.
#   LABELS name the test's group for `ctest -L` / `-LE` (unit, network, keyring, pipewire, gui); a
#   test that names none is a unit test. A test that skips a case (GTEST_SKIP) and fails none is
#   reported as skipped (tests/support/skip_report.cpp prints the skip line); label it `security`
#   as well when that case checks a protection: scripts/test then fails, unless the case needs a
#   peer of another user (QUOR_SKIP_UNLESS_ROOT, tests/support/privileged.h) and the run is not
#   root.
#   Every test runs through quor_test_launcher (tests/support/test_launcher.cpp): a private HOME,
#   XDG and runtime folders, a session bus address that refuses and no display (the wrappers that
#   give a test a bus or a display set their own), what the test leaves running stopped and
#   counted a failure, and a skip reported only for a run that printed the skip line and exited
#   0 (SKIP_RETURN_CODE), so that a leak or a crash found at exit is not taken for a skip.
if(NOT TARGET quor_test_launcher)
  add_executable(quor_test_launcher ${CMAKE_CURRENT_LIST_DIR}/../tests/support/test_launcher.cpp)
endif()
set(QUOR_TEST_SKIPPED 77)
# The line a run prints only when some cases skipped and none failed.
set(QUOR_GTEST_SKIP_PATTERN "QUOR_SKIPPED [0-9]+:")
# Qt Test's totals of such a run; each skipped case has a "SKIP   :" line above them.
set(QUOR_QTEST_SKIP_PATTERN "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped")
function(quor_add_gtest name)
  cmake_parse_arguments(ARG "TSAN;QT_MAIN;GUI_MAIN;WIDGETS_MAIN;NO_SANITIZER" "TIMEOUT"
                        "SOURCES;LIBS;ENVIRONMENT;LABELS;WRAPPER;ARGS" ${ARGN})
  if(QUOR_TSAN AND NOT ARG_TSAN)
    return()
  endif()
  if(QUOR_ASAN AND ARG_NO_SANITIZER)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/skip_report.cpp)
  if(ARG_WIDGETS_MAIN)
    target_link_libraries(${name} PRIVATE quor_test_support_widgets)
  elseif(ARG_GUI_MAIN)
    target_link_libraries(${name} PRIVATE quor_test_support_gui)
  elseif(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE quor_test_support)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  if(ARG_TSAN)
    list(APPEND labels tsan)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${name}
           COMMAND quor_test_launcher --skip-line "${QUOR_GTEST_SKIP_PATTERN}" --
                   ${ARG_WRAPPER} $<TARGET_FILE:${name}> ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}"
                       SKIP_RETURN_CODE ${QUOR_TEST_SKIPPED})
endfunction()

# quor_add_command_test(<name> COMMAND command ... [SKIP_LINE regex] [TIMEOUT seconds]
#                       [LABELS ...] [ENVIRONMENT ...])
#   A test that is a command (a script, a tool), through the same launcher; SKIP_LINE is the line
#   its run prints when it skipped.
function(quor_add_command_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SKIP_LINE" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(skip "")
  if(ARG_SKIP_LINE)
    set(skip --skip-line "${ARG_SKIP_LINE}")
  endif()
  add_test(NAME ${name} COMMAND quor_test_launcher ${skip} -- ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}"
                       SKIP_RETURN_CODE ${QUOR_TEST_SKIPPED})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# quor_add_qml_test(<name> DIRECTORY <dir with tst_*.qml> [SETUP <file>] [SOURCES ...] [LIBS ...]
#                   [IMPORT_PATHS ...])
#   A Qt Quick Test run on the offscreen platform, through the one runner in
#   tests/support/qml_test_main.cpp. LIBS are linked into the runner so that their QML modules
#   (static plug-ins) are available. SETUP is the file that names the test's setup object with
#   QUOR_QML_TEST_SETUP (tests/support/qml_test_setup.h), for tests that put objects of their own
#   in the engine's context; SOURCES are further files it needs.
function(quor_add_qml_test name)
  cmake_parse_arguments(ARG "" "DIRECTORY;SETUP" "LIBS;IMPORT_PATHS;SOURCES" ${ARGN})
  if(QUOR_SANITIZED_SUBSET)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/support/qml_test_main.cpp
                         ${PROJECT_SOURCE_DIR}/tests/support/qml_test_setup.h ${ARG_SETUP}
                         ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE QuorSourceRoot Qt6::QuickTest Qt6::Quick Qt6::Qml
                        ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${ARG_DIRECTORY}"
                             QUOR_QML_TEST_NAME="${name}")
  if(ARG_SETUP)
    target_compile_definitions(${name} PRIVATE QUOR_QML_TEST_HAS_SETUP)
  endif()
  set(imports "")
  foreach(path IN LISTS ARG_IMPORT_PATHS)
    list(APPEND imports -import ${path})
  endforeach()
  add_test(NAME ${name}
           COMMAND quor_test_launcher --skip-line "${QUOR_QTEST_SKIP_PATTERN}" --
                   $<TARGET_FILE:${name}> -input ${ARG_DIRECTORY} ${imports})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 LABELS qml
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software"
                       SKIP_RETURN_CODE ${QUOR_TEST_SKIPPED})
endfunction()
