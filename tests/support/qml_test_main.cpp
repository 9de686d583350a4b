// The one Qt Quick Test runner of every QML test. The QML modules come in as static plug-ins
// through the libraries the test links; a test's own context objects come from its setup
// (tests/support/qml_test_setup.h).

#include "tests/support/qml_test_setup.h"

#include <QtQuickTest/quicktest.h>

#ifndef QUOR_QML_TEST_HAS_SETUP
std::unique_ptr<QObject> quor::testing::makeQmlTestSetup() { return nullptr; }
#endif

int main(int argc, char** argv) {
  QTEST_SET_MAIN_SOURCE_PATH
  const std::unique_ptr<QObject> setup = quor::testing::makeQmlTestSetup();
  return quick_test_main_with_setup(argc, argv, QUOR_QML_TEST_NAME, QUICK_TEST_SOURCE_DIR,
                                    setup.get());
}
