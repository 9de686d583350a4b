#pragma once

// A QML test's setup for the shared Qt Quick Test runner (tests/support/qml_test_main.cpp): an
// object whose slots Qt Quick Test calls by their Qt names (`applicationAvailable()`,
// `qmlEngineAvailable(QQmlEngine*)` once per test file, `cleanupTestCase()`). A test names its
// class once with QUOR_QML_TEST_SETUP in the file it gives quor_add_qml_test as SETUP.

#include <QObject>

#include <memory>

namespace quor::testing {

// Made in main before the application exists, as Qt Quick Test expects; null for none.
std::unique_ptr<QObject> makeQmlTestSetup();

}  // namespace quor::testing

#define QUOR_QML_TEST_SETUP(SetupClass)                        \
  std::unique_ptr<QObject> quor::testing::makeQmlTestSetup() { \
    return std::make_unique<SetupClass>();                     \
  }
