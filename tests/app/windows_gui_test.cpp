// Under a real X server with a window manager (with_window_manager.sh): the subtitle panel's
// window-manager state, click-through, its saved frame across a restart, and the main window's
// sizes. With QUOR_SCREENSHOT_DIR set, the windows are saved there as PNG.

#include "QuorDesign/text/texts.h"
#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/interpreter/models/microphone_switch_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/live/status_badge.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorTranslate/live_session_controls.h"
#include "QuorTranslate/mac_container.h"
#include "QuorTranslate/menu_bar_content.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/wiring/model_bridges.h"
#include "QuorTranslate/wiring/subtitle_wiring.h"
#include "api/auth/identity_functions.h"
#include "api/http_transport.h"
#include "core/defaults/defaults_suite.h"
#include "core/defaults/user_defaults.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_provider.h"
#include "tests/support/window_system.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::runTool;
using testing::waitFor;

QString run(const QString& program, const QStringList& args) { return runTool(program, args); }

QString xprop(QWindow* window, const QString& property) {
  return run(QStringLiteral("xprop"),
             {QStringLiteral("-id"), QString::number(window->winId()), property});
}

// Handles what the X server sent before now first: a time-boxed pump alone may end before a
// starved process got to its events at all. Only for what may not happen, or before a look; what
// must happen is awaited.
void settle(std::chrono::milliseconds time = 300ms) {
  testing::syncWithServer();
  testing::pumpUntil([] { return false; }, time);
}

void screenshot(QQuickWindow* window, const QString& name) {
  const QByteArray dir = qgetenv("QUOR_SCREENSHOT_DIR");
  if (dir.isEmpty() || !window) return;
  window->grabWindow().save(QString::fromUtf8(dir) + QLatin1Char('/') + name +
                            QStringLiteral(".png"));
}

// The main window of Main.qml over the given models; null when it did not load.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, const QVariantMap& models) {
  engine.setInitialProperties(models);
  engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/QuorTranslate/Main.qml")));
  if (engine.rootObjects().isEmpty()) return nullptr;
  return qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
}

// A window below the panel that counts the presses it gets.
// A shell whose window, restart and quit these tests do not reach.
class NoShell final : public AppShell {
 public:
  void openMainWindow() override {}
  void restart() override {}
  void quit() override {}
};

class Target : public QRasterWindow {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void paintEvent(QPaintEvent*) override {}
};

// Captions as a running session would give them.
class FakeSession final : public LiveSessionControls {
 public:
  SessionState current{SessionState::Live{}};
  int stops = 0;
  // Nothing said yet.
  bool silent = false;
  SessionState state() const override { return current; }
  bool canStart() const override { return false; }
  QString stateText() const override { return QStringLiteral("Live"); }
  QList<design::SubtitleLine> subtitleLines() const override {
    if (silent) return {};
    design::SubtitleLine first;
    first.id = QStringLiteral("1");
    first.original = {QStringLiteral("Chào mọi người, hôm nay chúng ta bàn về kế hoạch quý tới."),
                      LanguageCode("vi")};
    first.translation = {QStringLiteral("Hello everyone, today we discuss next quarter's plan."),
                         LanguageCode("en")};
    design::SubtitleLine live = first;
    live.id = QStringLiteral("live");
    live.isLive = true;
    live.original = {QStringLiteral("Trước hết là ngân sách"), LanguageCode("vi")};
    live.translation = {QStringLiteral("First, the budget"), LanguageCode("en")};
    return {first, live};
  }
  std::optional<QString> subtitleNotice() const override { return std::nullopt; }
  void start() override {}
  void pause() override {}
  void resume() override {}
  void stop() override { ++stops; }
  void end() {
    current = {SessionState::Ended{EndReason::user}};
    emit stateChanged();
  }
};

class PanelUnderAWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run through with_window_manager.sh";
  }
  // Shows the panel and waits until the window manager has framed it.
  static bool showManaged(SubtitlePanelController& panel) {
    panel.show();
    if (!waitFor([&] { return panel.window()->isExposed(); })) return false;
    if (!waitFor([&] {
          return xprop(panel.window(), QStringLiteral("_NET_FRAME_EXTENTS")).contains(u" = ");
        }))
      return false;
    settle();
    return true;
  }
  InMemoryDefaults defaults;
  QQmlEngine engine;
};

TEST_F(PanelUnderAWindowManager, FloatsOnEveryDesktopWithoutDecorationsOrTaskBarEntry) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  ASSERT_TRUE(panel.window());
  EXPECT_FALSE(panel.isVisible());
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  // The window manager sets its part once it manages the window, in its own time.
  EXPECT_TRUE(waitFor([&] {
    const QString s = xprop(panel.window(), QStringLiteral("_NET_WM_STATE"));
    return s.contains(QStringLiteral("_NET_WM_STATE_ABOVE")) &&
           s.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
           xprop(panel.window(), QStringLiteral("_NET_FRAME_EXTENTS")).contains(u" = ");
  }));
  settle();
  EXPECT_TRUE(panel.isVisible());
  const QString state = xprop(panel.window(), QStringLiteral("_NET_WM_STATE"));
  EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << qPrintable(state);
  // On every desktop: openbox keeps that as the desktop "all" rather than the sticky state.
  const QString desktop = xprop(panel.window(), QStringLiteral("_NET_WM_DESKTOP"));
  EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_STICKY")) ||
              desktop.contains(QStringLiteral("= 4294967295")))
      << qPrintable(state) << qPrintable(desktop);
  EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << qPrintable(state);
  const QString extents = xprop(panel.window(), QStringLiteral("_NET_FRAME_EXTENTS"));
  EXPECT_TRUE(extents.contains(QStringLiteral("= 0, 0, 0, 0"))) << qPrintable(extents);
  const QString hints = xprop(panel.window(), QStringLiteral("WM_NORMAL_HINTS"));
  EXPECT_TRUE(hints.contains(QStringLiteral("minimum size: 320 by 96"))) << qPrintable(hints);
  // The first frame: 900 x 160, centred, 80 above the bottom of the usable area.
  const QRect frame = panel.window()->geometry();
  const QRect screen = panel.window()->screen()->availableGeometry();
  EXPECT_EQ(frame.size(), QSize(900, 160));
  EXPECT_EQ(frame.x(), screen.x() + screen.width() / 2 - 450);
  EXPECT_EQ(frame.bottom() + 1, screen.bottom() + 1 - 80);
  FakeSession session;
  Localizer localizer;
  panel.setLocalizer(&localizer);
  panel.setSession(&session);
  EXPECT_TRUE(waitFor([&] { return panel.lines().size() >= 2; }));
  EXPECT_EQ(panel.lines().size(), 2);
  screenshot(panel.window(), QStringLiteral("subtitle-panel"));
  // The context menu opens on a right click, its check mark showing click-through.
  const QPoint inside = panel.window()->geometry().topLeft() + QPoint(60, 40);
  run(QStringLiteral("xdotool"),
      {QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
       QStringLiteral("click"), QStringLiteral("3")});
  auto* clickThroughItem =
      panel.window()->findChild<QObject*>(QStringLiteral("subtitlePanelClickThrough"));
  ASSERT_TRUE(clickThroughItem);
  auto* menu = clickThroughItem->property("menu").value<QObject*>();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
  EXPECT_FALSE(clickThroughItem->property("checked").toBool());
  screenshot(panel.window(), QStringLiteral("subtitle-panel-menu"));
  panel.setSession(nullptr);
  panel.hide();
  EXPECT_FALSE(panel.isVisible());
}

// The panel's text size is the desktop's subtitle size, its style the settings' subtitle style,
// each followed while the panel is up.
TEST_F(PanelUnderAWindowManager, FollowsTheSubtitleSettingsLive) {
  SettingsStore settings{defaults, "settings.v2", "linux", {"en"}};
  DesktopSettingsStore desktop{defaults, "desktop.v1", settings.settings()};
  SubtitlePanelController panel(engine, defaults, &settings, &desktop);
  FakeSession session;
  panel.setSession(&session);
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  const std::function<QQuickItem*(QQuickItem*, const QString&)> find =
      [&](QQuickItem* item, const QString& text) -> QQuickItem* {
    if (item->property("text").toString() == text) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = find(child, text)) return found;
    }
    return nullptr;
  };
  const auto translation = [&] {
    return find(panel.window()->contentItem(), QStringLiteral("First, the budget"));
  };
  ASSERT_TRUE(waitFor([&] { return translation() != nullptr; }));
  auto* content = panel.window()->findChild<QQuickItem*>(QStringLiteral("subtitleContent"));
  ASSERT_TRUE(content);
  QQuickItem* view = content->parentItem();
  const auto pixelSize = [&] { return translation()->property("font").value<QFont>().pixelSize(); };
  const auto styleSize = [&] {
    return view->property("style").toMap().value(QStringLiteral("fontSize")).toString();
  };
  EXPECT_EQ(pixelSize(), 24);
  EXPECT_EQ(styleSize(), QStringLiteral("small"));

  desktop.update([](DesktopSettings& d) { d.subtitleSize = DesktopSubtitleSize::large; });
  EXPECT_TRUE(waitFor([&] { return pixelSize() == 32; }));
  settle();
  screenshot(panel.window(), QStringLiteral("subtitle-panel-large"));
  settings.update([](AppSettings& s) { s.subtitle.fontSize = design::SubtitleFontSize::large; });
  EXPECT_TRUE(waitFor([&] { return styleSize() == QStringLiteral("large"); }));
  desktop.update([](DesktopSettings& d) { d.subtitleSize = DesktopSubtitleSize::medium; });
  EXPECT_TRUE(waitFor([&] { return pixelSize() == 24; }));
  screenshot(panel.window(), QStringLiteral("subtitle-panel-medium"));
  panel.setSession(nullptr);
  panel.hide();
}

TEST_F(PanelUnderAWindowManager, ClicksReachTheWindowBelowOnlyWhenClickThrough) {
  Target below;
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  below.setGeometry(panel.window()->geometry().adjusted(-20, -20, 20, 20));
  below.show();
  ASSERT_TRUE(waitFor([&] { return below.isExposed(); }));
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  // Above the other window once the window manager has taken it on.
  ASSERT_TRUE(waitFor([&] {
    return xprop(panel.window(), QStringLiteral("_NET_WM_STATE"))
        .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
  }));
  settle();
  const QPoint centre = panel.window()->geometry().center();
  // The X server routes the click before xdotool returns, and a settle takes what it sent, so a
  // press that did not arrive by then was not made.
  auto clickAtCentre = [&] {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
         QStringLiteral("click"), QStringLiteral("1")});
  };
  clickAtCentre();
  settle();
  EXPECT_EQ(below.presses, 0);

  panel.setClickThrough(true);
  EXPECT_TRUE(panel.isClickThrough());
  settle();
  clickAtCentre();
  EXPECT_TRUE(waitFor([&] { return below.presses >= 1; }));
  EXPECT_EQ(below.presses, 1);

  panel.setClickThrough(false);
  settle();
  clickAtCentre();
  settle();
  EXPECT_EQ(below.presses, 1);
}

void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }

QStringList pointerAt(const QPoint& p) {
  return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// A press, a move of the pointer by `by` in a few steps, and the release.
void dragBy(const QPoint& from, const QPoint& by) {
  xdotool(pointerAt(from) << QStringLiteral("mousedown") << QStringLiteral("1"));
  settle(100ms);
  for (int step = 1; step <= 4; ++step) {
    xdotool(pointerAt(from + by * step / 4));
    settle(50ms);
  }
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  settle();
}

// The panel follows the pointer while its background is held and stops at the release; later
// clicks and pointer moves leave it where it is; its edges resize it. Under openbox, which keeps
// a system move's release to itself.
TEST_F(PanelUnderAWindowManager, AMoveEndsOnReleaseAndAnEdgeResizes) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  ASSERT_TRUE(showManaged(panel));
  const QRect start = panel.window()->geometry();
  dragBy(start.topLeft() + QPoint(200, 60), QPoint(120, -50));
  ASSERT_TRUE(waitFor([&] {
    return panel.window()->position() == start.topLeft() + QPoint(120, -50);
  })) << panel.window()->position().x()
      << "," << panel.window()->position().y();
  const QRect moved = panel.window()->geometry();
  // The pointer travels on, then clicks inside the panel and beside it.
  xdotool(pointerAt(moved.topLeft() + QPoint(400, 80)));
  settle();
  xdotool(pointerAt(moved.topLeft() + QPoint(300, 40))
          << QStringLiteral("click") << QStringLiteral("1"));
  settle();
  xdotool(pointerAt(moved.topLeft() + QPoint(-60, -30))
          << QStringLiteral("click") << QStringLiteral("1"));
  settle();
  EXPECT_EQ(panel.window()->geometry(), moved);
  // The right edge and the bottom-left corner resize; the other sides stay.
  dragBy(QPoint(moved.right() - 2, moved.center().y()), QPoint(80, 0));
  EXPECT_TRUE(waitFor([&] { return panel.window()->width() == moved.width() + 80; }));
  EXPECT_EQ(panel.window()->position(), moved.topLeft());
  const QRect wider = panel.window()->geometry();
  dragBy(QPoint(wider.left() + 2, wider.bottom() - 2), QPoint(-40, 30));
  EXPECT_TRUE(waitFor([&] { return panel.window()->height() == wider.height() + 30; }));
  EXPECT_EQ(panel.window()->geometry(), wider.adjusted(-40, 0, 0, 30));
  EXPECT_EQ(panel.userHeight(), wider.height() + 30);
}

// A press and release on the panel without moving saves nothing: a panel still at its first frame
// keeps leaving the dock free. A move saves.
TEST_F(PanelUnderAWindowManager, APlainClickIsNoMove) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  const QString key =
      QStringLiteral("windowFrame.") + QString::fromLatin1(SubtitlePanelController::kFrameName);
  ASSERT_TRUE(showManaged(panel));
  const QRect start = panel.window()->geometry();
  xdotool(pointerAt(start.topLeft() + QPoint(200, 60))
          << QStringLiteral("click") << QStringLiteral("1"));
  settle();
  EXPECT_EQ(panel.window()->geometry(), start);
  EXPECT_FALSE(defaults.data(key).has_value()) << "a click saved the frame";
  // Still at its first frame: shown again, it keeps clear of a dock in its way.
  const QRect dock(start.x(), start.bottom() - 40, start.width(), 60);
  panel.setKeepClearOf([dock] { return dock; });
  panel.hide();
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  ASSERT_TRUE(waitFor([&] { return !panel.window()->geometry().intersects(dock); }));
  settle();
  dragBy(panel.window()->geometry().topLeft() + QPoint(200, 60), QPoint(60, -40));
  EXPECT_TRUE(waitFor([&] { return defaults.data(key).has_value(); }));
  panel.hide();
}

// A dialog or popover under the panel pushes it out of its way, above it where there is room,
// else off the screen until it closes; then it comes back. None of it is the user's move.
TEST_F(PanelUnderAWindowManager, ItStepsOutOfADialogsWayAndBack) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  const QString key =
      QStringLiteral("windowFrame.") + QString::fromLatin1(SubtitlePanelController::kFrameName);
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  settle();
  const QRect home = panel.window()->geometry();
  const QRect screen = panel.window()->screen()->availableGeometry();
  const QRect dialog(home.x() + 200, home.y() - 300, 400, 380);
  panel.giveWayTo({dialog});
  ASSERT_TRUE(waitFor([&] { return !panel.window()->geometry().intersects(dialog); }));
  EXPECT_EQ(panel.window()->geometry().bottom(), dialog.top() - 1 - 16);
  EXPECT_EQ(panel.window()->x(), home.x());
  // A frame drawn again with the same dialog changes nothing.
  panel.giveWayTo({dialog});
  settle();
  EXPECT_FALSE(panel.window()->geometry().intersects(dialog));
  panel.giveWayTo({});
  ASSERT_TRUE(waitFor([&] { return panel.window()->geometry() == home; }));
  // With room neither above nor below, it leaves the screen for the dialog's time, still shown.
  const QRect tall(home.x(), screen.top() + 100, 500, screen.height() - 120);
  panel.giveWayTo({tall});
  ASSERT_TRUE(waitFor([&] { return !panel.window()->isVisible(); }));
  EXPECT_TRUE(panel.isVisible());
  panel.giveWayTo({});
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  EXPECT_EQ(panel.window()->geometry(), home);
  settle();
  EXPECT_FALSE(defaults.data(key).has_value()) << "the panel's own steps saved its frame";
  panel.hide();
}

// The main window's open modals and popovers, as their focus traps tell them, are what the panel
// keeps clear of.
TEST_F(PanelUnderAWindowManager, TheWindowsOpenDialogsAreKeptClear) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  settle();
  const QRect home = panel.window()->geometry();
  QQmlComponent component(&engine);
  component.setData(R"(
    import QtQuick
    import QuorDesign
    Window {
      property alias open: trap.active
      flags: Qt.FramelessWindowHint
      width: 700; height: 360
      Item { id: backdrop; anchors.fill: parent
        Rectangle { id: card; objectName: "card"; x: 150; y: 120; width: 400; height: 200 } }
      IceFocusTrap { id: trap; scope: backdrop; area: card }
    })",
                    QUrl(QStringLiteral("qrc:/windows_gui_test/dialog.qml")));
  std::unique_ptr<QObject> made(component.create());
  auto* window = qobject_cast<QQuickWindow*>(made.get());
  ASSERT_TRUE(window) << component.errorString().toStdString();
  keepPanelClearOfDialogs(panel, *window);
  // The card lies over the panel's middle.
  window->setPosition(home.center() - QPoint(350, 220));
  window->show();
  ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
  settle();
  auto* card = window->findChild<QQuickItem*>(QStringLiteral("card"));
  ASSERT_TRUE(card);
  const auto cardOnScreen = [&] {
    return QRectF(card->mapToGlobal(QPointF()), card->size()).toAlignedRect();
  };
  ASSERT_TRUE(cardOnScreen().intersects(home));
  EXPECT_EQ(panel.window()->geometry(), home) << "nothing is open yet";
  window->setProperty("open", true);
  ASSERT_TRUE(waitFor([&] { return !panel.window()->geometry().intersects(cardOnScreen()); }));
  // Only the card counts, not the backdrop around it.
  EXPECT_EQ(panel.window()->geometry().bottom(), cardOnScreen().top() - 1 - 16);
  window->setProperty("open", false);
  EXPECT_TRUE(waitFor([&] { return panel.window()->geometry() == home; }));
  window->hide();
  panel.hide();
}

// The menu opens on a right click, and Escape or a press outside the panel closes it, though the
// panel never has the keyboard focus.
TEST_F(PanelUnderAWindowManager, TheMenuClosesOnEscapeAndOnAPressOutside) {
  Target beside;
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  beside.setGeometry(panel.window()->geometry().translated(0, -300));
  beside.show();
  ASSERT_TRUE(waitFor([&] { return beside.isExposed(); }));
  ASSERT_TRUE(testing::activate(&beside));
  settle();
  auto* menu = panel.window()->property("contextMenu").value<QObject*>();
  ASSERT_TRUE(menu);
  const QPoint inside = panel.window()->geometry().topLeft() + QPoint(60, 40);
  const auto openMenu = [&] {
    xdotool(pointerAt(inside) << QStringLiteral("click") << QStringLiteral("3"));
    return waitFor([&] { return menu->property("opened").toBool(); });
  };
  ASSERT_TRUE(openMenu());
  screenshot(panel.window(), QStringLiteral("subtitle-panel-menu-open"));
  xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
  ASSERT_TRUE(openMenu());
  xdotool(pointerAt(beside.geometry().center()) << QStringLiteral("click") << QStringLiteral("1"));
  EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
  // The panel let go of the pointer: the next click reaches the window beside it.
  settle();
  const int presses = beside.presses;
  xdotool({QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(waitFor([&] { return beside.presses > presses; }));
  EXPECT_TRUE(openMenu()) << "the menu opens again";
  panel.hide();
}

// A panel at its first frame leaves the main window's dock free; one the user placed stays.
TEST_F(PanelUnderAWindowManager, TheFirstPlaceLeavesTheDockFree) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  const QRect first = SubtitlePanelController::defaultFrame();
  const QRect dock(first.x() - 100, first.bottom() - 40, first.width() + 200, 70);
  panel.setKeepClearOf([dock] { return dock; });
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  settle();
  const QRect placed = panel.window()->geometry();
  EXPECT_FALSE(placed.intersects(dock)) << placed.y() << " " << placed.height();
  EXPECT_EQ(placed.size(), first.size());
  EXPECT_EQ(placed.x(), first.x());
  EXPECT_GE(placed.top(), panel.window()->screen()->availableGeometry().top());
  // Where above has no room, below; where neither has, it stays.
  const QRect screen(0, 0, 1400, 1000);
  EXPECT_EQ(SubtitlePanelController::placedClear(QRect(250, 100, 900, 160), QRect(0, 80, 1400, 60),
                                                 screen)
                .top(),
            80 + 60 + 16);
  EXPECT_EQ(SubtitlePanelController::placedClear(QRect(250, 100, 900, 160), QRect(0, 50, 1400, 900),
                                                 screen),
            QRect(250, 100, 900, 160));
  // Moved by the user, it is where the user left it next time too, over the dock or not.
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowmove"), QString::number(panel.window()->winId()),
       QString::number(first.x()), QString::number(first.y())});
  ASSERT_TRUE(waitFor([&] { return panel.window()->position() == first.topLeft(); }));
  ASSERT_TRUE(waitFor([&] {
    return defaults
        .data(QStringLiteral("windowFrame.") +
              QString::fromLatin1(SubtitlePanelController::kFrameName))
        .has_value();
  }));
  panel.hide();
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  settle();
  EXPECT_EQ(panel.window()->position(), first.topLeft());
  panel.hide();
}

// Shown with nothing said yet, the panel draws the preview's sample captions; a running session
// draws its own.
TEST_F(PanelUnderAWindowManager, SampleCaptionsUntilASessionSpeaks) {
  SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
  Localizer localizer;
  panel.setLocalizer(&localizer);
  ASSERT_EQ(panel.lines().size(), 1);
  const QVariantMap sample = panel.lines().constFirst().toMap();
  EXPECT_FALSE(sample.value(QStringLiteral("translation"))
                   .toMap()
                   .value(QStringLiteral("text"))
                   .toString()
                   .isEmpty());
  panel.show();
  ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
  settle();
  screenshot(panel.window(), QStringLiteral("subtitle-panel-sample"));
  // Heard by a person's name for it, not the identifier.
  auto* content = panel.window()->findChild<QQuickItem*>(QStringLiteral("mac.subtitlePanel"));
  ASSERT_TRUE(content);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(content);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Subtitles"));
  FakeSession live;
  live.silent = true;
  panel.setSession(&live);
  EXPECT_TRUE(panel.lines().isEmpty()) << "a live session that has said nothing yet";
  live.end();
  EXPECT_EQ(panel.lines().size(), 1) << "the session is over";
  panel.setSession(nullptr);
  panel.hide();
}

TEST_F(PanelUnderAWindowManager, TheSavedFrameCarriesTheUsersHeightAcrossARestart) {
  QRect moved;
  {
    SubtitlePanelController panel(engine, defaults, nullptr, nullptr);
    panel.show();
    ASSERT_TRUE(waitFor([&] { return panel.window()->isExposed(); }));
    // The captions grow the panel above the user's height, then the user moves it.
    const int grown = int(SubtitlePanelHeightPolicy{160, 160, 0, {24, false}}.maximum()) - 2;
    ASSERT_GT(grown, 160);
    panel.contentHeightChanged(grown);
    ASSERT_TRUE(waitFor([&] { return panel.window()->height() == grown; }));
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QString::number(panel.window()->winId()),
         QStringLiteral("300"), QStringLiteral("200")});
    ASSERT_TRUE(waitFor([&] { return panel.window()->x() == 300; }));
    // The frame is saved a moment after the window stops moving.
    const auto movedFrameSaved = [&] {
      const auto text = defaults.data(QStringLiteral("windowFrame.") +
                                      QString::fromLatin1(SubtitlePanelController::kFrameName));
      const auto saved =
          text ? SubtitlePanelController::frameFromText(QString::fromUtf8(*text)) : std::nullopt;
      return saved && saved->x() == 300 && saved->bottom() == panel.window()->geometry().bottom();
    };
    ASSERT_TRUE(waitFor(movedFrameSaved));
    settle();
    moved = panel.window()->geometry();
    EXPECT_EQ(panel.userHeight(), 160);
  }
  SubtitlePanelController again(engine, defaults, nullptr, nullptr);
  const QRect frame = again.window()->geometry();
  EXPECT_EQ(frame.height(), 160);
  EXPECT_EQ(frame.x(), moved.x());
  // The bottom edge stays where the grown panel's was.
  EXPECT_EQ(frame.bottom(), moved.bottom());

  // A resize by the user makes its height the floor and the saved height.
  again.beginUserResize();
  again.resizeTo(frame.x(), frame.y() - 40, frame.width(), 200);
  again.endUserResize();
  EXPECT_EQ(again.userHeight(), 200);
  again.contentHeightChanged(50);
  settle();
  EXPECT_EQ(again.window()->height(), 200);
}

TEST(MainWindowUnderAWindowManager, OpensAt1360By880AndStaysAtLeast1024By700) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  auto engineOwner = std::make_unique<QQmlApplicationEngine>();
  QQmlApplicationEngine& engine = *engineOwner;
  MacContainer container(engine);
  // The window and the engine go before the container whose models they read, as in main().
  const auto windowFirst = qScopeGuard([&] { engineOwner.reset(); });
  auto* window = loadMainWindow(
      engine,
      {
          {QStringLiteral("app"), QVariant::fromValue<QObject*>(container.app())},
          {QStringLiteral("commands"), QVariant::fromValue<QObject*>(container.commands())},
          {QStringLiteral("localizer"), QVariant::fromValue<QObject*>(&container.localizer())},
          {QStringLiteral("auth"), QVariant::fromValue<QObject*>(container.auth())},
          {QStringLiteral("account"), QVariant::fromValue<QObject*>(container.account())},
      });
  ASSERT_TRUE(window);
  container.setMainWindow(window);
  container.openMainWindow();
  ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
  settle();
  EXPECT_EQ(window->size(), QSize(1360, 880));
  const QString hints = xprop(window, QStringLiteral("WM_NORMAL_HINTS"));
  EXPECT_TRUE(hints.contains(QStringLiteral("minimum size: 1024 by 700"))) << qPrintable(hints);
  // Decorated by the window manager, once it manages the window.
  QString extents;
  EXPECT_TRUE(waitFor([&] {
    extents = xprop(window, QStringLiteral("_NET_FRAME_EXTENTS"));
    return extents.contains(u" = ") && !extents.contains(QStringLiteral("= 0, 0, 0, 0"));
  })) << qPrintable(extents);
  // The launch reached a route (no sign-in in this build: signed out) and shows the sign-in
  // screen, its e-mail field ready for the keyboard.
  ASSERT_TRUE(waitFor([&] { return container.app()->routeName() != QStringLiteral("launching"); }));
  EXPECT_EQ(container.app()->routeName(), QStringLiteral("signedOut"));
  auto* signedOut = window->findChild<QObject*>(QStringLiteral("signedOut"));
  ASSERT_TRUE(signedOut);
  ASSERT_TRUE(waitFor([&] { return signedOut->property("item").value<QObject*>() != nullptr; }));
  auto* pendingDeletion = window->findChild<QObject*>(QStringLiteral("pendingDeletion"));
  ASSERT_TRUE(pendingDeletion);
  EXPECT_FALSE(pendingDeletion->property("active").toBool());
  settle();
  screenshot(window, QStringLiteral("signed-out"));
  // The e-mail field has the keyboard, and what is typed lands in it.
  ASSERT_TRUE(testing::activate(window)) << qPrintable(
      run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW"),
                                    QStringLiteral("_NET_SUPPORTING_WM_CHECK")}));
  ASSERT_TRUE(waitFor([&] {
    return window->activeFocusItem() &&
           window->activeFocusItem()->objectName() == QStringLiteral("login.email");
  }));
  for (const char c : std::string_view("ann@example.com")) QTest::keyClick(window, c);
  auto* flow = window->findChild<QObject*>(QStringLiteral("authFlow"));
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->property("current").value<QObject*>()->property("email").toString(),
            QStringLiteral("ann@example.com"));

  // With a tray, closing hides it; the application keeps running and opens it again.
  int terminations = 0;
  container.terminate = [&] { ++terminations; };
  container.commands()->setTrayAvailable(true);
  window->close();
  EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
  settle();
  EXPECT_EQ(terminations, 0);
  container.openMainWindow();
  ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
  // Without one nothing could open it again: closing quits.
  container.commands()->setTrayAvailable(false);
  window->close();
  EXPECT_TRUE(waitFor([&] { return terminations == 1; }));
}

class ContainerUnderAWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    container = std::make_unique<MacContainer>(engine);
    container->terminate = [this] { ++terminations; };
  }
  QTemporaryDir home;
  QQmlApplicationEngine engine;
  std::unique_ptr<MacContainer> container;
  int terminations = 0;
};

TEST_F(ContainerUnderAWindowManager, QuitWithoutASessionEndsAtOnce) {
  container->quit();
  EXPECT_EQ(terminations, 1);
  container->quit();
  EXPECT_EQ(terminations, 1);
}

TEST_F(ContainerUnderAWindowManager, TheTrayMenuFollowsTheLiveSession) {
  const QList<MenuEntry> entries = container->menu()->entries();
  ASSERT_FALSE(entries.isEmpty());
  // The status line is the session's own wording of its state.
  EXPECT_EQ(entries.front().kind, MenuEntry::Kind::status);
  EXPECT_EQ(entries.front().title,
            StatusBadge::stateText(container->session()->state(), &container->localizer()));
  EXPECT_EQ(container->session()->stateName(), QStringLiteral("idle"));
  auto enabled = [&](MenuAction action) {
    for (const MenuEntry& entry : container->menu()->entries()) {
      if (entry.action == action) return entry.enabled;
    }
    ADD_FAILURE() << "no entry for the action";
    return false;
  };
  // Nobody is signed in here, so the start waits for the ready route.
  EXPECT_FALSE(enabled(MenuAction::start));
  container->menu()->setRouteReady(true);
  EXPECT_TRUE(enabled(MenuAction::start));
  EXPECT_FALSE(enabled(MenuAction::stop));
  // A pending e-mail verification holds the start back.
  container->auth()->setVerification(EmailVerification{QStringLiteral("ann@example.com"), {}});
  EXPECT_FALSE(enabled(MenuAction::start));
  EXPECT_FALSE(container->commands()->settingsEnabled());
  container->auth()->setVerification(std::nullopt);
  EXPECT_TRUE(enabled(MenuAction::start));
}

TEST_F(ContainerUnderAWindowManager, QuitStopsARunningSessionAndWaitsForItsEnd) {
  FakeSession session;
  container->setSession(&session);
  container->quit();
  EXPECT_EQ(session.stops, 1);
  settle(200ms);
  EXPECT_EQ(terminations, 0);
  session.end();
  EXPECT_EQ(terminations, 1);
  settle(100ms);
  EXPECT_EQ(terminations, 1);
  container->setSession(nullptr);
}

TEST_F(ContainerUnderAWindowManager, QuitGivesUpOnASessionThatDoesNotEnd) {
  FakeSession session;
  container->setSession(&session);
  container->quit();
  // The session gets five seconds; only a hung machine takes the whole wait.
  EXPECT_TRUE(waitFor([&] { return terminations == 1; }));
  container->setSession(nullptr);
}

// Interpreter mode saved as on with a pair it can speak, and no virtual microphone in this
// session: the tray's start asks to install it, then, once answered, opens the interpreter's
// popover instead of starting; with the mode off the same entry starts the session. QML reaches
// both interpreter models by name.
TEST(InterpreterInTheContainer, TheTrayStartGoesThroughTheInterpretersGate) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  {
    auto saved = DefaultsSuite::standard();
    SettingsStore settings(*saved, QString::fromLatin1(SettingsStore::kDefaultsKey),
                           QStringLiteral("macos"));
    settings.update([](AppSettings& s) {
      s.pair = LanguagePair{SourceLanguage::specific("en"), LanguageCode("vi")};
    });
    DesktopSettingsStore desktop(*saved, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                                 settings.settings());
    desktop.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
    saved->flush();
  }
  QQmlApplicationEngine engine;
  MacContainer container(engine);
  InterpreterModel* interpreter = container.interpreter();
  ASSERT_TRUE(interpreter);
  EXPECT_EQ(engine.rootContext()->contextProperty(QStringLiteral("interpreter")).value<QObject*>(),
            interpreter);
  EXPECT_EQ(engine.rootContext()->contextProperty(QStringLiteral("microphone")).value<QObject*>(),
            container.microphone());
  EXPECT_TRUE(interpreter->isEnabled());
  EXPECT_EQ(interpreter->blockedReason(), InterpreterBlock::virtualMicMissing);

  container.menu()->perform(MenuAction::start);
  ASSERT_TRUE(waitFor([&] { return container.virtualMic()->promptKind() == u"install"; }));
  settle(200ms);
  EXPECT_FALSE(interpreter->isConfigPresented()) << "one question at a time";
  container.virtualMic()->dismissPrompt();
  EXPECT_TRUE(interpreter->isConfigPresented());
  EXPECT_EQ(container.session()->stateName(), QStringLiteral("idle"));

  interpreter->setConfigPresented(false);
  QCoro::waitFor(interpreter->stop());
  container.menu()->perform(MenuAction::start);
  EXPECT_TRUE(waitFor([&] { return container.session()->stateName() != QStringLiteral("idle"); }));
  EXPECT_FALSE(interpreter->isConfigPresented());
  QCoro::waitFor(container.session()->stop());
}

// A signed-in user whose account the backend reports as scheduled for deletion: the launch's
// refresh moves the route, and the window shows the pending-deletion screen.
TEST(PendingDeletionUnderAWindowManager, TheRefreshAtLaunchShowsThePendingDeletionScreen) {
  Localizer localizer;
  auto provider = std::make_shared<test::FakeAuthProvider>();
  AuthUser user;
  user.uid = QStringLiteral("u1");
  user.email = QStringLiteral("ann@example.com");
  user.providers = {SignInMethod::google};
  provider->user = user;
  test::BackendTestServer backend;
  backend.enqueue(
      "GET", "/api/v2/me",
      test::ScriptedAnswer::json(
          409,
          R"({"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"2027-01-30T14:30:00Z"})"));
  AuthHeaders headers{bearerFunction(provider),
                      []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
  APIClient api(backend.baseURL(), APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                headers);
  AccountModel account(AccountServices{provider, api, nullptr, {}}, &localizer,
                       [] { return QStringLiteral("UTC"); });
  AuthModel auth(provider, &localizer);
  AppModel::Services services;
  services.platform = QStringLiteral("macos");
  services.appVersion = QStringLiteral("1.0");
  services.refreshConfig = []() -> QCoro::Task<AppConfig> { co_return AppConfig::defaults(); };
  services.ensureDeviceToken = []() -> QCoro::Task<void> { co_return; };
  services.signIn = provider;
  AppModel app(std::move(services));
  app.setAccount(std::make_shared<AccountBridge>(&account));
  NoShell shell;
  AppCommands commands(shell);

  QQmlApplicationEngine engine;
  auto* window = loadMainWindow(
      engine, {
                  {QStringLiteral("app"), QVariant::fromValue<QObject*>(&app)},
                  {QStringLiteral("commands"), QVariant::fromValue<QObject*>(&commands)},
                  {QStringLiteral("localizer"), QVariant::fromValue<QObject*>(&localizer)},
                  {QStringLiteral("auth"), QVariant::fromValue<QObject*>(&auth)},
                  {QStringLiteral("account"), QVariant::fromValue<QObject*>(&account)},
              });
  ASSERT_TRUE(window);
  window->show();
  QCoro::waitFor(app.launch());
  EXPECT_EQ(app.routeName(), QStringLiteral("pendingDeletion"));
  auto* screen = window->findChild<QObject*>(QStringLiteral("pendingDeletion"));
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] { return screen->property("item").value<QObject*>() != nullptr; }));
  EXPECT_FALSE(
      window->findChild<QObject*>(QStringLiteral("signedOut"))->property("active").toBool());
  ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
  settle();
  screenshot(window, QStringLiteral("pending-deletion"));
}

// The virtual microphone's first-launch prompt belongs to the workspace: raised at launch, it
// waits while the window shows the launching, blocked or sign-in screens.
TEST(VirtualMicPromptUnderAWindowManager, WaitsForTheReadyRoute) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  struct Case {
    const char* name;
    bool killSwitch;
    bool signedIn;
    QString route;
    bool prompted;
  };
  const Case cases[] = {
      {"blocked", true, true, QStringLiteral("blocked"), false},
      {"signed-out", false, false, QStringLiteral("signedOut"), false},
      {"ready", false, true, QStringLiteral("ready"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Localizer localizer;
    auto provider = std::make_shared<test::FakeAuthProvider>();
    if (c.signedIn) {
      AuthUser user;
      user.uid = QStringLiteral("u1");
      user.email = QStringLiteral("ann@example.com");
      user.providers = {SignInMethod::google};
      provider->user = user;
    }
    AuthModel auth(provider, &localizer);
    AppModel::Services services;
    services.platform = QStringLiteral("macos");
    services.appVersion = QStringLiteral("1.0");
    const bool blocks = c.killSwitch;
    services.refreshConfig = [blocks]() -> QCoro::Task<AppConfig> {
      AppConfig config = AppConfig::defaults();
      config.killSwitch.enabled = blocks;
      co_return config;
    };
    services.ensureDeviceToken = []() -> QCoro::Task<void> { co_return; };
    services.signIn = provider;
    AppModel app(std::move(services));
    NoShell shell;
    AppCommands commands(shell);
    auto saved = DefaultsSuite::standard();
    DesktopSettingsStore desktop(*saved, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                                 AppSettings{});
    VirtualMicModel::Seams seams;
    seams.installedVersion = [] { return std::optional<std::int64_t>(); };
    seams.openPackage = [](VirtualMicPackage, auto) { return true; };
    seams.playTest = []() -> QCoro::Task<void> { co_return; };
    seams.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    VirtualMicModel virtualMic(1, QStringLiteral("1.0"), desktop, std::move(seams));
    virtualMic.appLaunched();
    ASSERT_EQ(virtualMic.promptKind(), QStringLiteral("install"));

    QQmlApplicationEngine engine;
    auto* window = loadMainWindow(
        engine, {
                    {QStringLiteral("app"), QVariant::fromValue<QObject*>(&app)},
                    {QStringLiteral("commands"), QVariant::fromValue<QObject*>(&commands)},
                    {QStringLiteral("localizer"), QVariant::fromValue<QObject*>(&localizer)},
                    {QStringLiteral("auth"), QVariant::fromValue<QObject*>(&auth)},
                    {QStringLiteral("virtualMic"), QVariant::fromValue<QObject*>(&virtualMic)},
                });
    ASSERT_TRUE(window);
    auto* prompt = window->findChild<QObject*>(QStringLiteral("virtualMicPrompt"));
    ASSERT_TRUE(prompt);
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
    EXPECT_EQ(app.routeName(), QStringLiteral("launching"));
    EXPECT_FALSE(prompt->property("active").toBool()) << "not over the launching screen";
    QCoro::waitFor(app.launch());
    EXPECT_EQ(app.routeName(), c.route);
    EXPECT_FALSE(prompt->property("active").toBool()) << "not before the first screen is drawn";
    commands.setFirstScreenDrawn();
    const auto presented = [&] {
      const auto* shown = prompt->property("item").value<QObject*>();
      return prompt->property("active").toBool() && shown &&
             shown->property("isPresented").toBool();
    };
    if (c.prompted) {
      EXPECT_TRUE(waitFor(presented));
    }
    settle();
    EXPECT_EQ(prompt->property("active").toBool(), c.prompted);
    const auto* dialog = prompt->property("item").value<QObject*>();
    EXPECT_EQ(dialog && dialog->property("isPresented").toBool(), c.prompted);
    // Waiting is not answering: the prompt is still there for the workspace.
    EXPECT_EQ(virtualMic.promptKind(), QStringLiteral("install"));
    screenshot(window, QStringLiteral("virtual-mic-prompt-") + QString::fromLatin1(c.name));
  }
}

TEST(BlockedScreenUnderAWindowManager, Screenshot) {
  Localizer localizer;
  QQuickView view;
  ASSERT_TRUE(design::useLocalizer(*view.engine(), &localizer));
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setInitialProperties(
      {{QStringLiteral("kind"), QStringLiteral("forceUpdate")},
       {QStringLiteral("payload"), QStringLiteral("https://quortech.io/download")}});
  view.setSource(
      QUrl(QStringLiteral("qrc:/qt-project.org/imports/QuorFeatures/App/BlockedView.qml")));
  ASSERT_EQ(view.status(), QQuickView::Ready);
  view.resize(1360, 880);
  view.show();
  ASSERT_TRUE(waitFor([&] { return view.isExposed(); }));
  settle();
  screenshot(&view, QStringLiteral("blocked-update"));
}

}  // namespace
}  // namespace quor
