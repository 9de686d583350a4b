// What a screen reader reads over AT-SPI from the application as it ships its window
// (tests/app/support/app_road.h): a password field gives out only the bullets it draws, under
// its own name, while the e-mail field reads as typed; no label on the sign-in screen or the idle
// workspace is unnamed or named by icon glyphs; the workspace's parts are named; the pickers are
// combo boxes with their value and the dock's toggles check boxes with their state; and the
// menus hold nothing of no role. In English and in Vietnamese, as the desktop's language asks.
//
// The programs' paths are compiled in (tests/app/CMakeLists.txt); screenshots and logs go to the
// folder QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string_view>

namespace quor {
namespace {

using testing::pressKey;
using testing::pumpUntil;
using testing::ScreenReader;
using testing::settleFor;
using testing::typeText;

class ScreenReaderNamesRoad : public testing::ScreenReaderRoadTest,
                              public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // The application takes the desktop's language on its first start.
    qputenv("LANGUAGE", GetParam());
    texts.setLanguage(QString::fromLatin1(GetParam()));
    ScreenReaderRoadTest::SetUp();
  }
  void TearDown() override {
    ScreenReaderRoadTest::TearDown();
    qunsetenv("LANGUAGE");
  }

  std::optional<ScreenReader::Node> node(const QString& name, const QString& role = {}) const {
    std::optional<ScreenReader::Node> found;
    pumpUntil([&] { return (found = reader.find(name, role)).has_value(); }, kShown);
    return found;
  }

  // Every label showing says words (or figures, as a time): none is unnamed or named by icon
  // glyphs only.
  QStringList unnamedLabels(const QString& screen) const {
    static const QRegularExpression letters(QStringLiteral("[\\p{L}\\p{N}]"));
    static const QRegularExpression privateUse(QStringLiteral("\\p{Co}"));
    QStringList problems;
    for (const ScreenReader::Node& shown : reader.showing()) {
      if (shown.role != u"label") continue;
      if (!letters.match(shown.name).hasMatch() || privateUse.match(shown.name).hasMatch())
        problems << screen + QStringLiteral(": a label named '") + shown.name + u'\'';
    }
    return problems;
  }
};

TEST_P(ScreenReaderNamesRoad, SecretsStayUnreadAndEveryNodeSaysWhatItIs) {
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->startApp({}), QString());
  ASSERT_EQ(reader.attach(road->app().processId()), QString());
  QStringList problems;
  // The keyring keeps the account of the language before: signed out again first.
  pumpUntil(
      [&] {
        const QString shown = road->screen();
        return !shown.isEmpty() && shown != u"launching";
      },
      kShown);
  if (road->screen() == u"ready") {
    ASSERT_TRUE(signOutFromAccountPage());
  }

  // The sign-in screen: what is typed into the password field is not read, only its bullets.
  const QString email = text("desktop.auth.email");
  const QString password = text("desktop.auth.password");
  ASSERT_TRUE(shows(email));
  ASSERT_TRUE(keyboardOn(email));
  typeText(QStringLiteral("probe@example.com"));
  ASSERT_TRUE(tabTo(password));
  const QString secret = QStringLiteral("probe-Secret-42");
  typeText(secret);
  const auto emailField = node(email, QStringLiteral("text"));
  ASSERT_TRUE(emailField) << reader.describeShowing().toStdString();
  EXPECT_EQ(reader.text(*emailField), QStringLiteral("probe@example.com"));
  // Qt names a password edit's role "text" too (its role number says "password text").
  const auto passwordField = node(password, QStringLiteral("text"));
  ASSERT_TRUE(passwordField) << reader.describeShowing().toStdString();
  const QString heard = reader.text(*passwordField);
  EXPECT_FALSE(heard.contains(QStringLiteral("Secret"))) << heard.toStdString();
  EXPECT_EQ(heard.size(), secret.size()) << heard.toStdString();
  problems << unnamedLabels(QStringLiteral("sign-in"));
  road->shoot(road->mainWindow(), QStringLiteral("01-sign-in-typed.png"));
  // Cleared again, with the keys back on the e-mail field, for the sign-in.
  pressKey(QStringLiteral("ctrl+a"));
  pressKey(QStringLiteral("BackSpace"));
  ASSERT_TRUE(tabTo(email, true));
  pressKey(QStringLiteral("ctrl+a"));
  pressKey(QStringLiteral("BackSpace"));
  ASSERT_EQ(road->signIn(), QString());

  // The idle workspace.
  ASSERT_TRUE(shows(text("desktop.theySpeak")));
  problems << unnamedLabels(QStringLiteral("idle workspace"));
  for (const char* part : {"desktop.languageBar.label", "desktop.dock.label",
                           "desktop.conversation.label", "desktop.assistant.title"}) {
    if (!reader.find(text(part), QStringLiteral("panel")).has_value())
      problems << QStringLiteral("no part of the workspace is named '%1'").arg(text(part));
  }
  for (const char* picker : {"desktop.theySpeak", "desktop.youRead"}) {
    const auto select = node(text(picker));
    if (!select) {
      problems << QStringLiteral("no picker named '%1'").arg(text(picker));
    } else if (select->role != u"combo box" || reader.text(*select).isEmpty()) {
      problems << QStringLiteral("the picker '%1' is heard as %2 with the value '%3'")
                      .arg(text(picker), select->role, reader.text(*select));
    }
  }
  const auto subtitles = node(text("desktop.floatingSubtitles"));
  if (!subtitles || subtitles->role != u"check box") {
    problems << QStringLiteral("the subtitles toggle is heard as %1")
                    .arg(subtitles ? subtitles->role : QStringLiteral("nothing"));
  } else {
    EXPECT_FALSE(subtitles->has(ScreenReader::kChecked));
    EXPECT_EQ(reader.press(*subtitles), QString());
    EXPECT_TRUE(pumpUntil(
        [&] {
          const auto now = reader.reread(*subtitles);
          return now && now->has(ScreenReader::kChecked);
        },
        kShown))
        << "the subtitles toggle never said it is on";
  }
  road->shoot(road->mainWindow(), QStringLiteral("02-idle-workspace.png"));

  // The open menus, a picker's and the window's: every node in them says what it is (Qt gives a
  // scroll indicator no role AT-SPI knows: readers say "unknown").
  const auto menuProblems = [&](const QString& menu) {
    settleFor(std::chrono::milliseconds(500));
    for (const ScreenReader::Node& shown : reader.showing()) {
      if (shown.role == u"unknown" || shown.role == u"indicator")
        problems << QStringLiteral("%1 shows a node of no role named '%2'").arg(menu, shown.name);
    }
  };
  // A row of the picker's menu, by the name the interface language gives it.
  const QString vietnamese = GetParam() == std::string_view("vi") ? QStringLiteral("Tiếng Việt")
                                                                  : QStringLiteral("Vietnamese");
  if (const auto picker = node(text("desktop.youRead"))) {
    EXPECT_EQ(reader.press(*picker), QString());
    EXPECT_TRUE(shows(vietnamese));
    road->shoot(road->mainWindow(), QStringLiteral("03-picker-menu.png"));
    menuProblems(QStringLiteral("the picker's menu"));
    pressKey(QStringLiteral("Escape"));
    EXPECT_TRUE(gone(vietnamese));
  }
  pressKey(QStringLiteral("F10"));
  EXPECT_TRUE(shows(text("settings.menu")));
  road->shoot(road->mainWindow(), QStringLiteral("04-window-menu.png"));
  menuProblems(QStringLiteral("the window menu"));
  pressKey(QStringLiteral("Escape"));
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString() << "\namong:\n"
                                  << reader.describeShowing().toStdString();
}

INSTANTIATE_TEST_SUITE_P(InBothLanguages, ScreenReaderNamesRoad, ::testing::Values("en", "vi"));

}  // namespace
}  // namespace quor
