#pragma once

// The fixture of a test on the road: the programs' paths come from the test's target
// (quor_add_app_road_test), screenshots and logs go to the folder QUOR_E2E_OUT names (default: a
// temporary folder, kept when the test fails).

#include "tests/app/support/app_road.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace quor::testing {

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temporary.isValid());
    out = qEnvironmentVariable("QUOR_E2E_OUT", temporary.path());
    std::printf("screenshots and logs: %s\n", qPrintable(out));
    std::fflush(stdout);
    road = std::make_unique<AppRoad>(
        AppRoad::Programs{QStringLiteral(QUOR_E2E_APP), QStringLiteral(QUOR_E2E_STACK),
                          QStringLiteral(QUOR_E2E_FIREBASE)},
        out);
  }

  void TearDown() override {
    road.reset();
    if (HasFailure() && qEnvironmentVariableIsEmpty("QUOR_E2E_OUT")) temporary.setAutoRemove(false);
  }

  // A conversation between English and Vietnamese, so that the service translates every line of
  // its recording (the wrappers give the test a configuration folder of its own).
  static void readEnglishAndVietnamese() {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    const QString suite =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/io.quortech.translate");
    ASSERT_TRUE(QDir().mkpath(suite));
    QFile settings(suite + QStringLiteral("/io.quortech.translate.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"([General]
settings.v2="{\"pair\":{\"source\":{\"specific\":{\"_0\":\"en\"}},\"target\":\"vi\"}}"
)");
  }

  QTemporaryDir temporary;
  QString out;
  std::unique_ptr<AppRoad> road;
};

}  // namespace quor::testing
