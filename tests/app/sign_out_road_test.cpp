// Signing out on the application as it ships its window (tests/app/support/app_road.h): a session
// runs and its transcript shows; the account signs out from the account page and signs in again,
// and the transcript it left is gone, so another account never sees it.

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pressKey;
using testing::pumpUntil;
using testing::settleFor;

class SignOutRoad : public testing::ScreenReaderRoadTest {
 protected:
  // The transcript's rows a reader hears: "speaker, language: line".
  qsizetype rows() const {
    static const QRegularExpression row(QStringLiteral("^[^,:]+, [^,:]+: .+$"));
    qsizetype found = 0;
    for (const testing::ScreenReader::Node& node : reader.showing()) {
      if (node.role == QStringLiteral("panel") && row.match(node.name).hasMatch()) ++found;
    }
    return found;
  }
};

TEST_F(SignOutRoad, TheNextSignInStartsOnAnEmptyTranscript) {
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->prepareSpeech(), QString());
  ASSERT_EQ(road->startApp({}), QString());
  ASSERT_EQ(reader.attach(road->app().processId()), QString());
  ASSERT_EQ(road->signIn(), QString());
  const testing::TrayMenu& menu = road->menu();
  const QString start = text("menu.start");
  const QString stop = text("menu.stop");
  ASSERT_TRUE(pumpUntil([&] { return menu.isEnabled(start); }, kShown))
      << menu.describe().toStdString();
  // Signed in, the first launch asks to install the virtual microphone; Escape answers Later.
  pressKey(QStringLiteral("Escape"));

  // A session whose transcript shows.
  ASSERT_TRUE(menu.clickUntil(
      start, [&] { return menu.isEnabled(text("menu.pause")); }, 20s))
      << menu.describe().toStdString();
  road->playSpeech();
  ASSERT_TRUE(pumpUntil([&] { return rows() > 0; }, 30s)) << reader.describeShowing().toStdString();
  road->stopSpeech();
  ASSERT_TRUE(menu.clickUntil(
      stop, [&] { return !menu.isEnabled(stop) && menu.isEnabled(start); }, 20s))
      << menu.describe().toStdString();
  settleFor(2s);
  road->shoot(road->mainWindow(), QStringLiteral("01-transcript.png"));
  ASSERT_GT(rows(), 0);

  // Signed out from the account page, and in again.
  ASSERT_TRUE(signOutFromAccountPage());
  ASSERT_EQ(road->signInAgain(), QString());
  ASSERT_TRUE(pumpUntil([&] { return road->screen() == u"ready"; }, kShown))
      << road->screen().toStdString();
  settleFor(2s);
  road->shoot(road->mainWindow(), QStringLiteral("02-signed-in-again.png"));
  EXPECT_EQ(rows(), 0) << "the last session's transcript still shows";
}

}  // namespace
}  // namespace quor
