// The workspace's two drawers and the share sheet on the application as it ships its window
// (tests/app/support/app_road.h), driven by the keyboard and read as a screen reader reads it:
// each opens from its button, takes a change, closes by Escape and by its close button, and
// gives the keyboard back to the button that opened it, from where Tab moves on.
//
// The programs' paths are compiled in (tests/app/CMakeLists.txt); screenshots and logs go to the
// folder QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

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

class DrawersRoad : public testing::ScreenReaderRoadTest {
 protected:
  ::testing::AssertionResult selected(const QString& name) const {
    if (pumpUntil(
            [&] {
              const auto node = reader.find(name);
              return node && node->has(ScreenReader::kSelected);
            },
            testing::within(kShown))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" is not selected in:\n"
                                         << reader.describeShowing().toStdString();
  }

  // The keyboard is back on `opener` and the workspace takes it: Tab moves it to another control.
  ::testing::AssertionResult usableFrom(const QString& opener) const {
    if (auto on = keyboardOn(opener); !on) return on;
    const auto before = reader.focused();
    pressKey(QStringLiteral("Tab"));
    std::optional<ScreenReader::Node> after;
    if (pumpUntil(
            [&] {
              after = reader.focused();
              return after && before && !(*after == *before);
            },
            testing::within(kShown))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "Tab from \"" << opener.toStdString() << "\" left the keyboard on "
           << (after ? after->describe().toStdString() : "nothing");
  }
};

TEST_F(DrawersRoad, ContextAndDisplayDrawersAndTheShareSheetTakeAChangeAndClose) {
  // A build that offers sharing; its viewers' page is only named, never reached.
  road->setInfo(QStringLiteral("QUOR_SHARE_JOIN_BASE_URL"),
                QStringLiteral("https://join.quor.test/"));
  ASSERT_NO_FATAL_FAILURE(openWorkspace());
  const testing::TrayMenu& menu = road->menu();
  ASSERT_TRUE(
      pumpUntil([&] { return menu.isEnabled(text("menu.start")); }, testing::within(kShown)))
      << menu.describe().toStdString();

  const QString close = text("desktop.drawer.close");
  const QString contextButton = text("desktop.context");
  const QString contextTitle = text("desktop.context.title");
  const QString displayButton = text("desktop.display");
  const QString displayTitle = text("desktop.display.title");

  // The context drawer from the rail of the hidden assistant: the keyboard starts on its close
  // button; a built-in topic of the server's catalogue chosen and applied.
  ASSERT_TRUE(tabTo(text("desktop.assistant.collapse")));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(tabTo(contextButton));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(contextTitle));
  EXPECT_TRUE(keyboardOn(close));
  const QString topic = QStringLiteral("Logistics call");
  ASSERT_TRUE(shows(topic));
  settleFor(500ms);
  road->shoot(road->mainWindow(), QStringLiteral("01-context-drawer.png"));
  ASSERT_TRUE(tabTo(topic));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(selected(topic));
  ASSERT_TRUE(tabTo(text("desktop.context.apply")));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(gone(contextTitle));
  EXPECT_TRUE(usableFrom(contextButton));

  // Again: the applied topic is kept; Escape closes.
  ASSERT_TRUE(tabTo(contextButton, true));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(contextTitle));
  EXPECT_TRUE(selected(topic));
  pressKey(QStringLiteral("Escape"));
  ASSERT_TRUE(gone(contextTitle));
  EXPECT_TRUE(usableFrom(contextButton));

  // And its close button.
  ASSERT_TRUE(tabTo(contextButton, true));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(contextTitle));
  ASSERT_TRUE(keyboardOn(close));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(gone(contextTitle));
  EXPECT_TRUE(usableFrom(contextButton));

  // The display drawer: another font, kept; closed by Escape, then by its close button.
  const QString serif = text("desktop.display.font.serif");
  ASSERT_TRUE(tabTo(displayButton, true));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(displayTitle));
  EXPECT_TRUE(keyboardOn(close));
  ASSERT_TRUE(tabTo(serif));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(selected(serif));
  road->shoot(road->mainWindow(), QStringLiteral("02-display-drawer.png"));
  pressKey(QStringLiteral("Escape"));
  ASSERT_TRUE(gone(displayTitle));
  EXPECT_TRUE(usableFrom(displayButton));
  ASSERT_TRUE(tabTo(displayButton, true));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(displayTitle));
  EXPECT_TRUE(selected(serif));
  ASSERT_TRUE(keyboardOn(close));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(gone(displayTitle));
  EXPECT_TRUE(usableFrom(displayButton));

  // The share sheet of a running session: a viewer language added and applied; closed by Escape,
  // then, the language still there, by its close button.
  const QString pause = text("menu.pause");
  ASSERT_TRUE(menu.clickUntil(
      text("menu.start"), [&] { return menu.isEnabled(pause); }, 20s))
      << "the session did not go live; the menu: " << menu.describe().toStdString();
  const QString shareButton = text("share.button");
  const QString shareTitle = text("desktop.share.title");
  const QString add = text("shareLanguages.add");
  const auto french = [&] {
    for (const ScreenReader::Node& node : reader.showing()) {
      if (node.name.startsWith(QStringLiteral("French, "))) return true;
    }
    return false;
  };
  ASSERT_TRUE(tabTo(shareButton));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(shareTitle));
  ASSERT_TRUE(shows(add));
  ASSERT_TRUE(tabTo(add));
  pressKey(QStringLiteral("space"));
  testing::typeText(QStringLiteral("French"));
  // From the search to its one answer.
  pressKey(QStringLiteral("Tab"));
  pressKey(QStringLiteral("Return"));
  ASSERT_TRUE(pumpUntil(french, testing::within(kShown))) << reader.describeShowing().toStdString();
  road->shoot(road->mainWindow(), QStringLiteral("03-share-sheet.png"));
  ASSERT_TRUE(tabTo(text("shareLanguages.apply")));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(pumpUntil(
      [&] {
        return road->log(QStringLiteral("stack.log"))
            .contains(u"POST /api/v2/session/share/languages -> 200");
      },
      testing::within(kShown)))
      << road->log(QStringLiteral("stack.log")).toStdString();
  pressKey(QStringLiteral("Escape"));
  ASSERT_TRUE(gone(shareTitle));
  EXPECT_TRUE(usableFrom(shareButton));
  ASSERT_TRUE(tabTo(shareButton, true));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(shows(shareTitle));
  EXPECT_TRUE(pumpUntil(french, testing::within(kShown))) << reader.describeShowing().toStdString();
  ASSERT_TRUE(tabTo(text("common.close")));
  pressKey(QStringLiteral("space"));
  ASSERT_TRUE(gone(shareTitle));
  EXPECT_TRUE(usableFrom(shareButton));
}

}  // namespace
}  // namespace quor
