#pragma once

// The fixture of a test on the road: the programs' paths come from the test's target
// (quor_add_app_road_test), screenshots and logs go to the folder QUOR_E2E_OUT names (default: a
// temporary folder, kept when the test fails). The road's waits end in time for a failure to be
// told before the test's CTest timeout (QUOR_ROAD_TIMEOUT, in seconds) ends it.

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace quor::testing {

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QUOR_ROAD_TIMEOUT
    startRoadClock(std::chrono::seconds(QUOR_ROAD_TIMEOUT));
#endif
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

// A road test that reads the window as a screen reader does (ScreenReader, over AT-SPI); the
// texts are the interface's own, in the language the application starts in.
class ScreenReaderRoadTest : public RoadTest {
 protected:
  static constexpr std::chrono::seconds kShown{20};

  void SetUp() override {
    // The application joins the accessibility bus without a reader having asked first.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    RoadTest::SetUp();
  }

  QString text(const char* key) const { return texts.text(QString::fromLatin1(key)); }

  // The road to the workspace: the local stack, the application, the reader on its
  // accessibility tree, and the demo account signed in.
  void openWorkspace() {
    ASSERT_EQ(road->startStack(), QString());
    ASSERT_EQ(road->startApp({}), QString());
    ASSERT_EQ(reader.attach(road->app().processId()), QString());
    ASSERT_EQ(road->signIn(), QString());
  }

  // A showing node named `name` turns up.
  ::testing::AssertionResult shows(const QString& name) const {
    if (pumpUntil([&] { return reader.find(name).has_value(); }, within(kShown))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" never showed in:\n"
                                         << reader.describeShowing().toStdString();
  }

  ::testing::AssertionResult gone(const QString& name) const {
    if (pumpUntil([&] { return !reader.find(name).has_value(); }, within(kShown))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" still shows";
  }

  ::testing::AssertionResult keyboardOn(const QString& name) const {
    std::optional<ScreenReader::Node> now;
    if (pumpUntil(
            [&] {
              now = reader.focused();
              return now && now->name == name;
            },
            within(kShown))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the keyboard is on " << (now ? now->describe().toStdString() : "nothing")
           << ", not on \"" << name.toStdString() << "\", among:\n"
           << reader.describeShowing().toStdString();
  }

  ::testing::AssertionResult tabTo(const QString& name, bool backwards = false) const {
    if (reader.tabTo(name, 60, backwards)) return ::testing::AssertionSuccess();
    const auto now = reader.focused();
    return ::testing::AssertionFailure()
           << "Tab never reached \"" << name.toStdString() << "\"; the keyboard is on "
           << (now ? now->describe().toStdString() : "nothing") << " among:\n"
           << reader.describeShowing().toStdString();
  }

  // Signs out from the settings' account page, by keyboard.
  ::testing::AssertionResult signOutFromAccountPage() const {
    pressKey(QStringLiteral("ctrl+comma"));
    if (auto on = tabTo(text("desktop.settings.page.account"), true); !on) return on;
    pressKey(QStringLiteral("space"));
    const QString signOut = text("desktop.account.signOut");
    if (auto shown = shows(signOut); !shown) return shown;
    if (auto on = tabTo(signOut); !on) return on;
    pressKey(QStringLiteral("space"));
    return ::testing::AssertionSuccess();
  }

  ScreenReader reader;
  Localizer texts;
};

}  // namespace quor::testing
