// Where the keyboard lands when the control that had it goes away, on the application as it ships
// its window (tests/app/support/app_road.h), driven by the keyboard and read as a screen reader
// reads it: Later on the virtual-microphone prompt, hiding the assistant, opening a chat and
// deleting them all, deleting fast actions, signing out and signing in again. Each time the
// keyboard is on the control that follows, never on nothing.
//
// The programs' paths are compiled in (tests/app/CMakeLists.txt); screenshots and logs go to the
// folder QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::AppRoad;
using testing::pressKey;
using testing::pumpUntil;
using testing::ScreenReader;
using testing::settleFor;

class WindowFocusRoad : public testing::ScreenReaderRoadTest {
 protected:
  // Tabs from a confirmation's Cancel to its confirm button and presses it.
  ::testing::AssertionResult confirm(const QString& label) const {
    for (int i = 0; i < 4; ++i) {
      const auto now = reader.focused();
      if (now && now->name == label) {
        pressKey(QStringLiteral("space"));
        return ::testing::AssertionSuccess();
      }
      pressKey(QStringLiteral("Tab"));
    }
    return ::testing::AssertionFailure() << "no \"" << label.toStdString() << "\" among:\n"
                                         << reader.describeShowing().toStdString();
  }

  // The showing nodes named by the text `key` with its one placeholder filled, in the tree's order.
  QStringList named(const char* key) const {
    const QStringList parts = text(key).split(QRegularExpression(QStringLiteral("%(@|1)")));
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(parts.value(0)) + QStringLiteral(".+") +
        QRegularExpression::escape(parts.value(1))));
    QStringList found;
    for (const ScreenReader::Node& node : reader.showing()) {
      if (pattern.match(node.name).hasMatch() && !found.contains(node.name)) found << node.name;
    }
    return found;
  }
};

TEST_F(WindowFocusRoad, TheKeyboardGoesToTheControlThatFollowsWhenItsOwnGoesAway) {
  // Signed in, the first launch asks to install the virtual microphone, raised by no control;
  // Escape answers Later and leaves the keyboard on the workspace's first control.
  ASSERT_NO_FATAL_FAILURE(openWorkspace());
  const QString sourceLanguage = text("desktop.theySpeak");
  EXPECT_TRUE(keyboardOn(sourceLanguage));

  // Hiding the assistant: the rail's button that shows it again.
  const QString collapse = text("desktop.assistant.collapse");
  const QString expand = text("desktop.assistant.expand");
  ASSERT_TRUE(tabTo(collapse));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(gone(collapse));
  EXPECT_TRUE(keyboardOn(expand));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(collapse));

  // A chat, asked from the composer; then opened from the list with Space: its composer.
  const QString ask = text("desktop.assistant.ask");
  ASSERT_TRUE(tabTo(ask));
  const QString question = QStringLiteral("Hello there");
  testing::typeText(question);
  pressKey(QStringLiteral("Return"));
  const QString chats = text("desktop.assistant.chatsOpen");
  const auto openChats = [&] {
    if (auto on = tabTo(chats, true); !on) return on;
    pressKey(QStringLiteral("space"));
    return shows(text("desktop.assistant.newChat"));
  };
  ASSERT_TRUE(openChats());
  const auto row = [&] {
    for (const ScreenReader::Node& node : reader.showing()) {
      if (node.name.startsWith(question + QStringLiteral(", "))) return node.name;
    }
    return QString();
  };
  ASSERT_TRUE(pumpUntil([&] { return !row().isEmpty(); }, testing::within(kShown)))
      << reader.describeShowing().toStdString();
  ASSERT_TRUE(tabTo(row()));
  pressKey(QStringLiteral("space"));
  EXPECT_TRUE(keyboardOn(ask));

  // Delete all, confirmed: the list's first control, as no chat is left.
  ASSERT_TRUE(openChats());
  ASSERT_TRUE(tabTo(text("desktop.assistant.deleteAll")));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(confirm(text("desktop.assistant.deleteAllConfirm")));
  ASSERT_TRUE(gone(text("desktop.assistant.deleteAll")));
  EXPECT_TRUE(keyboardOn(text("desktop.assistant.newChat")));
  road->shoot(road->mainWindow(), QStringLiteral("01-chats-deleted.png"));

  // The assistant's settings page: deleting the first fast action leaves the keyboard on the
  // next one's delete button, deleting the last on the one before it.
  pressKey(QStringLiteral("ctrl+comma"));
  ASSERT_TRUE(tabTo(text("desktop.settings.page.assistant")));
  pressKey(QStringLiteral("space"));
  QStringList deletes;
  ASSERT_TRUE(pumpUntil(
      [&] {
        deletes = named("desktop.ai.deleteAction %@");
        return deletes.size() >= 3;
      },
      testing::within(kShown)))
      << reader.describeShowing().toStdString();
  const QString confirmDelete = text("desktop.ai.delete.confirm");
  const auto deleteAction = [&](const QString& button) {
    if (auto on = tabTo(button); !on) return on;
    pressKey(QStringLiteral("space"));
    if (auto on = confirm(confirmDelete); !on) return on;
    return gone(button);
  };
  ASSERT_TRUE(deleteAction(deletes.first()));
  EXPECT_TRUE(keyboardOn(deletes.at(1)));
  ASSERT_TRUE(deleteAction(deletes.last()));
  EXPECT_TRUE(keyboardOn(deletes.at(deletes.size() - 2)));
  road->shoot(road->mainWindow(), QStringLiteral("02-fast-action-deleted.png"));

  // Signing out from the account page: the sign-in screen's first field; signing in there: the
  // workspace's first control.
  ASSERT_TRUE(tabTo(text("desktop.settings.page.account"), true));
  pressKey(QStringLiteral("space"));
  const QString signOut = text("desktop.account.signOut");
  ASSERT_TRUE(shows(signOut));
  ASSERT_TRUE(tabTo(signOut));
  pressKey(QStringLiteral("space"));
  EXPECT_TRUE(keyboardOn(text("desktop.auth.email")));
  road->shoot(road->mainWindow(), QStringLiteral("03-signed-out.png"));
  ASSERT_EQ(road->signInAgain(), QString());
  EXPECT_TRUE(keyboardOn(sourceLanguage));
  road->shoot(road->mainWindow(), QStringLiteral("04-signed-in-again.png"));
}

}  // namespace
}  // namespace quor
