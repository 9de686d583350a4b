// Signing out on the application as it ships its window (tests/app/support/app_road.h): a session
// runs and its transcript shows; the account signs out from the account page and signs in again,
// and the transcript it left is gone, so another account never sees it. The workspace opens as on a
// fresh launch (no word of the last account's session, no settings page), a click on the title
// bar's account button leaves the keys in the settings it opens, and a quit keeps the transcript
// the ended session exported.

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QFile>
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
  const QString exported = road->file(QStringLiteral("transcript.txt"));
  const auto readExported = [&] {
    QFile f(exported);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->prepareSpeech(), QString());
  ASSERT_EQ(road->startApp({QStringLiteral("--export-transcript"), exported}), QString());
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
  ASSERT_TRUE(shows(text("desktop.dock.ended")));
  const QString transcript = readExported();
  ASSERT_FALSE(transcript.isEmpty()) << "the ended session exported nothing";

  // Signed out from the account page, and in again.
  ASSERT_TRUE(signOutFromAccountPage());
  ASSERT_EQ(road->signInAgain(), QString());
  ASSERT_TRUE(pumpUntil([&] { return road->screen() == u"ready"; }, kShown))
      << road->screen().toStdString();
  settleFor(2s);
  road->shoot(road->mainWindow(), QStringLiteral("02-signed-in-again.png"));
  EXPECT_EQ(rows(), 0) << "the last session's transcript still shows";
  EXPECT_FALSE(road->shows(QStringLiteral("desktop.settings")))
      << "the sign-in reopened the settings the sign-out was made from";
  EXPECT_TRUE(shows(text("desktop.dock.ready")));
  EXPECT_TRUE(gone(text("desktop.dock.ended")));

  // A click on the title bar's account button opens the account page with the keys in the
  // settings: Tab goes on inside them, not back to the title bar.
  const QRect avatar = road->rect(QStringLiteral("desktop.avatar"));
  ASSERT_FALSE(avatar.isEmpty());
  testing::runQuietly(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"), road->mainWindow(),
                       QString::number(avatar.center().x()), QString::number(avatar.center().y()),
                       QStringLiteral("click"), QStringLiteral("1")});
  ASSERT_TRUE(shows(text("desktop.account.signOut")));
  pressKey(QStringLiteral("Tab"));
  EXPECT_TRUE(keyboardOn(text("desktop.settings.page.general")));

  // The quit writes the emptied transcript over nothing the ended session exported.
  const QString quit = text("menu.quit");
  QProcess& app = road->app();
  ASSERT_TRUE(menu.clickUntil(
      quit, [&] { return app.state() == QProcess::NotRunning; }, 20s))
      << "the application did not end after quit";
  EXPECT_EQ(readExported(), transcript);
}

}  // namespace
}  // namespace quor
