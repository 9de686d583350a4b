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
using testing::pumpUntil;
using testing::ScreenReader;
using testing::settleFor;

constexpr auto kShown = 20s;

void key(const QString& name) {
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
  settleFor(300ms);
}

void type(const QString& text) {
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                  QStringLiteral("20"), text});
  settleFor(300ms);
}

class WindowFocusRoad : public testing::RoadTest {
 protected:
  void SetUp() override {
    // The application joins the accessibility bus without a reader having asked first.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    RoadTest::SetUp();
  }

  QString text(const char* key) const { return texts.text(QString::fromLatin1(key)); }

  ::testing::AssertionResult shows(const QString& name) const {
    if (pumpUntil([&] { return reader.find(name).has_value(); }, kShown)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" never showed in:\n"
                                         << reader.describeShowing().toStdString();
  }

  ::testing::AssertionResult gone(const QString& name) const {
    if (pumpUntil([&] { return !reader.find(name).has_value(); }, kShown)) {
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
            kShown)) {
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

  // Tabs from a confirmation's Cancel to its confirm button (read by its label, or by its
  // identifier while it has no label) and presses it.
  ::testing::AssertionResult confirm(const QString& label) const {
    for (int i = 0; i < 4; ++i) {
      const auto now = reader.focused();
      if (now && (now->name == label || now->name == QStringLiteral("dialog.confirm"))) {
        key(QStringLiteral("space"));
        return ::testing::AssertionSuccess();
      }
      key(QStringLiteral("Tab"));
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

  ScreenReader reader;
  Localizer texts;
};

TEST_F(WindowFocusRoad, TheKeyboardGoesToTheControlThatFollowsWhenItsOwnGoesAway) {
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->startApp({}), QString());
  ASSERT_EQ(reader.attach(road->app().processId()), QString());
  // Signed in, the first launch asks to install the virtual microphone, raised by no control;
  // Escape answers Later and leaves the keyboard on the workspace's first control.
  ASSERT_EQ(road->signIn(), QString());
  const QString sourceLanguage = text("desktop.theySpeak");
  EXPECT_TRUE(keyboardOn(sourceLanguage));

  // Hiding the assistant: the rail's button that shows it again.
  const QString collapse = text("desktop.assistant.collapse");
  const QString expand = text("desktop.assistant.expand");
  ASSERT_TRUE(tabTo(collapse));
  key(QStringLiteral("space"));
  ASSERT_TRUE(gone(collapse));
  EXPECT_TRUE(keyboardOn(expand));
  key(QStringLiteral("space"));
  ASSERT_TRUE(shows(collapse));

  // A chat, asked from the composer; then opened from the list with Space: its composer.
  const QString ask = text("desktop.assistant.ask");
  ASSERT_TRUE(tabTo(ask));
  const QString question = QStringLiteral("Hello there");
  type(question);
  key(QStringLiteral("Return"));
  const QString chats = text("desktop.assistant.chatsOpen");
  const auto openChats = [&] {
    if (auto on = tabTo(chats, true); !on) return on;
    key(QStringLiteral("space"));
    return shows(text("desktop.assistant.newChat"));
  };
  ASSERT_TRUE(openChats());
  const auto row = [&] {
    for (const ScreenReader::Node& node : reader.showing()) {
      if (node.name.startsWith(question + QStringLiteral(", "))) return node.name;
    }
    return QString();
  };
  ASSERT_TRUE(pumpUntil([&] { return !row().isEmpty(); }, kShown))
      << reader.describeShowing().toStdString();
  ASSERT_TRUE(tabTo(row()));
  key(QStringLiteral("space"));
  EXPECT_TRUE(keyboardOn(ask));

  // Delete all, confirmed: the list's first control, as no chat is left.
  ASSERT_TRUE(openChats());
  ASSERT_TRUE(tabTo(text("desktop.assistant.deleteAll")));
  key(QStringLiteral("space"));
  ASSERT_TRUE(confirm(text("desktop.assistant.deleteAllConfirm")));
  ASSERT_TRUE(gone(text("desktop.assistant.deleteAll")));
  EXPECT_TRUE(keyboardOn(text("desktop.assistant.newChat")));
  road->shoot(road->mainWindow(), QStringLiteral("01-chats-deleted.png"));

  // The assistant's settings page: deleting the first fast action leaves the keyboard on the
  // next one's delete button, deleting the last on the one before it.
  key(QStringLiteral("ctrl+comma"));
  ASSERT_TRUE(tabTo(text("desktop.settings.page.assistant")));
  key(QStringLiteral("space"));
  QStringList deletes;
  ASSERT_TRUE(pumpUntil(
      [&] {
        deletes = named("desktop.ai.deleteAction %@");
        return deletes.size() >= 3;
      },
      kShown))
      << reader.describeShowing().toStdString();
  const QString confirmDelete = text("desktop.ai.delete.confirm");
  const auto deleteAction = [&](const QString& button) {
    if (auto on = tabTo(button); !on) return on;
    key(QStringLiteral("space"));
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
  key(QStringLiteral("space"));
  // Read by its label, or by its identifier while it has no label.
  const QString signOut = text("desktop.account.signOut");
  const QString signOutID = QStringLiteral("desktop.account.signOut");
  ASSERT_TRUE(pumpUntil([&] { return reader.find(signOut) || reader.find(signOutID); }, kShown))
      << reader.describeShowing().toStdString();
  ASSERT_TRUE(tabTo(reader.find(signOut) ? signOut : signOutID));
  key(QStringLiteral("space"));
  EXPECT_TRUE(keyboardOn(text("desktop.auth.email")));
  road->shoot(road->mainWindow(), QStringLiteral("03-signed-out.png"));
  ASSERT_EQ(road->signInAgain(), QString());
  EXPECT_TRUE(keyboardOn(sourceLanguage));
  road->shoot(road->mainWindow(), QStringLiteral("04-signed-in-again.png"));
}

}  // namespace
}  // namespace quor
