// A kill switch on the application as it ships its window (tests/app/support/app_road.h), read
// as a screen reader reads it over AT-SPI: the blocked screen says why and has the keyboard on
// that; once the switch is lifted, the block ends when the window comes to the front again (the
// configuration is asked again) and a user can sign in.

#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using testing::settleFor;

using BlockedRoad = testing::ScreenReaderRoadTest;

TEST_F(BlockedRoad, ALiftedKillSwitchEndsWhenTheWindowComesBack) {
  const QString message = QStringLiteral("Paused for the road test.");
  ASSERT_EQ(road->startStack({QStringLiteral("--kill-switch"), message}), QString());
  ASSERT_EQ(road->startApp({}), QString());
  ASSERT_EQ(reader.attach(road->app().processId()), QString());
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                  QStringLiteral("--sync"), road->mainWindow()});
  ASSERT_TRUE(pumpUntil([&] { return road->screen() == u"blocked"; }, kShown))
      << road->screen().toStdString();
  // The screen says why, and the keyboard is on that.
  EXPECT_TRUE(shows(text("blocked.killSwitch.title")));
  EXPECT_TRUE(keyboardOn(message));
  road->shoot(road->mainWindow(), QStringLiteral("01-blocked.png"));
  // The window's menu offers only what works while blocked: it opens on its first entry that
  // can be used, never on Settings, and has no session or subtitle entries.
  testing::pressKey(QStringLiteral("F10"));
  EXPECT_TRUE(shows(text("update.menu")));
  road->shoot(road->mainWindow(), QStringLiteral("01-blocked-menu.png"));
  const auto focused = reader.focused();
  EXPECT_TRUE(focused && focused->name != text("settings.menu"))
      << "the menu opens on " << (focused ? focused->describe().toStdString() : "nothing");
  for (const char* key : {"menu.start", "menu.subtitles.show"}) {
    EXPECT_FALSE(reader.find(text(key)).has_value()) << key;
  }
  testing::pressKey(QStringLiteral("Escape"));
  EXPECT_TRUE(keyboardOn(message));

  // Lifted: nothing changes while the window stays in front.
  ASSERT_EQ(road->restartStack(), QString());
  settleFor(2s);
  EXPECT_EQ(road->screen(), QStringLiteral("blocked"));
  EXPECT_FALSE(road->log(QStringLiteral("stack.log")).contains(u"GET /api/v2/app-config"));

  // Another window in front, then this one again.
  QProcess other;
  other.start(
      QStringLiteral("xmessage"),
      {QStringLiteral("-title"), QStringLiteral("quor-road-other"), QStringLiteral("other")});
  QString otherWindow;
  ASSERT_TRUE(pumpUntil(
      [&] {
        otherWindow = testing::findWindow(QStringLiteral("quor-road-other"));
        return !otherWindow.isEmpty();
      },
      kShown));
  testing::runQuietly(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow});
  settleFor(500ms);
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                  QStringLiteral("--sync"), road->mainWindow()});
  EXPECT_TRUE(pumpUntil([&] { return road->screen() == u"signedOut"; }, kShown))
      << road->screen().toStdString();
  EXPECT_TRUE(road->log(QStringLiteral("stack.log")).contains(u"GET /api/v2/app-config -> 200"));
  testing::stopProcess(other);
  ASSERT_EQ(road->signIn(), QString());
  road->shoot(road->mainWindow(), QStringLiteral("02-let-in.png"));
}

}  // namespace
}  // namespace quor
