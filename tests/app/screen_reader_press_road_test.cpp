// A screen reader's Press on the application as it ships its window (tests/app/support/app_road.h),
// read and driven over AT-SPI as a reader (and voice control) drives it: the dock's subtitles
// toggle turns on, the display drawer opens, takes a colour and closes, the title bar's Settings
// opens the settings, and a button drawn dimmed is heard as disabled.
//
// The programs' paths are compiled in (tests/app/CMakeLists.txt); screenshots and logs go to the
// folder QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using testing::pumpUntil;
using testing::ScreenReader;

class ScreenReaderPressRoad : public testing::ScreenReaderRoadTest {
 protected:
  // The showing node named `name`, once it shows.
  std::optional<ScreenReader::Node> node(const QString& name) const {
    std::optional<ScreenReader::Node> found;
    pumpUntil([&] { return (found = reader.find(name)).has_value(); }, kShown);
    return found;
  }

  // Presses the showing node named `name` over AT-SPI, once it shows.
  ::testing::AssertionResult press(const QString& name) const {
    const auto found = node(name);
    if (!found) {
      return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" never showed in:\n"
                                           << reader.describeShowing().toStdString();
    }
    return press(*found);
  }

  ::testing::AssertionResult press(const ScreenReader::Node& found) const {
    if (const QString error = reader.press(found); !error.isEmpty()) {
      return ::testing::AssertionFailure() << error.toStdString();
    }
    return ::testing::AssertionSuccess();
  }

  // The node comes to have the AT-SPI state `state` (checked, selected).
  ::testing::AssertionResult comesTo(const ScreenReader::Node& node, int state) const {
    if (pumpUntil(
            [&] {
              const auto now = reader.reread(node);
              return now && now->has(state);
            },
            kShown)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << node.describe().toStdString() << " never came to state " << state;
  }
};

TEST_F(ScreenReaderPressRoad, PressActsAndADimmedButtonIsHeardDisabled) {
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->startApp({}), QString());
  ASSERT_EQ(reader.attach(road->app().processId()), QString());
  ASSERT_EQ(road->signIn(), QString());
  const testing::TrayMenu& menu = road->menu();
  ASSERT_TRUE(pumpUntil([&] { return menu.isEnabled(text("menu.start")); }, kShown))
      << menu.describe().toStdString();

  // Nothing typed yet, and the spoken language detected: Send and Swap are drawn dimmed, and
  // heard so.
  for (const char* dimmed : {"desktop.assistant.send", "desktop.swap"}) {
    const auto button = node(text(dimmed));
    ASSERT_TRUE(button) << dimmed << " among\n" << reader.describeShowing().toStdString();
    EXPECT_FALSE(button->has(ScreenReader::kEnabled)) << button->describe().toStdString();
  }

  const auto subtitles = node(text("desktop.floatingSubtitles"));
  ASSERT_TRUE(subtitles) << reader.describeShowing().toStdString();
  EXPECT_TRUE(subtitles->has(ScreenReader::kEnabled));
  EXPECT_FALSE(subtitles->has(ScreenReader::kChecked));
  ASSERT_TRUE(press(*subtitles));
  EXPECT_TRUE(comesTo(*subtitles, ScreenReader::kChecked));
  road->shoot(road->mainWindow(), QStringLiteral("01-subtitles-pressed.png"));

  // The display drawer, from the rail of the assistant hidden by Press: opened, a colour chosen
  // and the drawer closed, each by Press; a swatch the keyboard is on is not heard, nor drawn, as
  // chosen.
  ASSERT_TRUE(press(text("desktop.assistant.collapse")));
  ASSERT_TRUE(press(text("desktop.display")));
  ASSERT_TRUE(shows(text("desktop.display.title")));
  const auto teal = node(text("desktop.display.colour.teal"));
  ASSERT_TRUE(teal) << reader.describeShowing().toStdString();
  ASSERT_TRUE(press(*teal));
  EXPECT_TRUE(comesTo(*teal, ScreenReader::kSelected));
  ASSERT_TRUE(tabTo(text("desktop.display.colour.blue")));
  const auto blue = reader.focused();
  ASSERT_TRUE(blue);
  EXPECT_FALSE(blue->has(ScreenReader::kSelected));
  road->shoot(road->mainWindow(), QStringLiteral("02-display-swatch-focused.png"));
  ASSERT_TRUE(press(text("desktop.drawer.close")));
  EXPECT_TRUE(gone(text("desktop.display.title")));

  ASSERT_TRUE(press(text("desktop.settings")));
  EXPECT_TRUE(shows(text("desktop.settings.back")));
  road->shoot(road->mainWindow(), QStringLiteral("03-settings-pressed.png"));
}

}  // namespace
}  // namespace quor
