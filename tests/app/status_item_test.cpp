// The tray's menu items over a session whose state the test sets: a click on an item acts only
// as the item said when it was clicked, whatever the menu has become since.

#include "QuorTranslate/status_item.h"
#include "QuorTranslate/menu_bar_content.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace quor {
namespace {

// Records the commands it gets instead of running them: start, pause, resume and stop leave
// `current` alone, so `commands` shows exactly which clicks got through and the test alone moves
// the state.
class ScriptedSession final : public LiveSessionControls {
 public:
  SessionState current{SessionState::Live{}};
  QString text = QStringLiteral("Live");
  QStringList commands;

  SessionState state() const override { return current; }
  bool canStart() const override {
    return current.is<SessionState::Idle>() || current.is<SessionState::Ended>();
  }
  QString stateText() const override { return text; }
  QList<design::SubtitleLine> subtitleLines() const override { return {}; }
  std::optional<QString> subtitleNotice() const override { return std::nullopt; }
  void start() override { commands << QStringLiteral("start"); }
  void pause() override { commands << QStringLiteral("pause"); }
  void resume() override { commands << QStringLiteral("resume"); }
  void stop() override { commands << QStringLiteral("stop"); }
  // State and text are both replaced before the signal, so a listener that reads them back on
  // stateChanged finds the new pair.
  void become(SessionState next, QString line) {
    current = std::move(next);
    text = std::move(line);
    emit stateChanged();
  }
};

// Without a localiser an item's text is its key.
QAction* item(const StatusItem& tray, const QString& key) {
  // Takes the first exact match, or null. The state line is found this way too, by its own words,
  // such as "Changed".
  for (QAction* action : tray.menu()->actions()) {
    if (action->text() == key) return action;
  }
  return nullptr;
}

// Each case takes an item while the session is in `before`, moves the session to `after`, then
// triggers the item taken earlier. For example, Resume is read while paused, the session goes
// live, and the late click must run nothing, so `ran` is empty.
TEST(StatusItem, AClickActsOnlyAsTheItemSaidWhenTheUserSawIt) {
  struct Case {
    const char* name;
    SessionState before;
    const char* clicked;
    SessionState after;
    QStringList ran;
  };
  const SessionState live{SessionState::Live{}};
  const SessionState paused{SessionState::Paused{PauseReason::user}};
  const SessionState ended{SessionState::Ended{EndReason::user}};
  const QList<Case> cases{
      {"pause, the session paused meanwhile", live, "menu.pause", paused, {}},
      {"resume, the session resumed meanwhile", paused, "menu.resume", live, {}},
      {"pause, the session ended meanwhile", live, "menu.pause", ended, {}},
      {"stop, the session ended meanwhile", live, "menu.stop", ended, {}},
      {"start, the session started meanwhile", ended, "menu.start", live, {}},
      // Only the state line changed: the item is the one the host knows, and still acts.
      {"pause, the state line retitled", live, "menu.pause", live, {QStringLiteral("pause")}},
      {"stop, the session paused meanwhile", live, "menu.stop", paused, {QStringLiteral("stop")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSession session;
    session.current = c.before;
    MenuBarContent content(nullptr, nullptr, {}, {});
    content.setSession(&session);
    content.setRouteReady(true);
    StatusItem tray(&content, QStringLiteral("Quor"));
    // Becomes null if the menu deletes the action, which makes the late click below a click on
    // nothing.
    QPointer<QAction> seen = item(tray, QString::fromLatin1(c.clicked));
    ASSERT_TRUE(seen);
    ASSERT_TRUE(seen->isEnabled());

    session.become(c.after, QStringLiteral("Changed"));
    // Proves that the menu has followed the change before the click; otherwise the click could
    // still meet the old menu and the case would show nothing.
    ASSERT_TRUE(item(tray, QStringLiteral("Changed")));
    // The host's click, by the item it read before the change.
    if (seen) seen->trigger();
    EXPECT_EQ(session.commands.join(u' ').toStdString(), c.ran.join(u' ').toStdString());
  }
}

TEST(StatusItem, AnEntryThatNowDoesSomethingElseIsANewItemThatDoesIt) {
  ScriptedSession session;
  MenuBarContent content(nullptr, nullptr, {}, {});
  content.setSession(&session);
  content.setRouteReady(true);
  StatusItem tray(&content, QStringLiteral("Quor"));
  const qsizetype count = tray.menu()->actions().size();
  QPointer<QAction> pause = item(tray, QStringLiteral("menu.pause"));
  // Remembered so that Resume can be looked for in the very slot that Pause had.
  const qsizetype place = tray.menu()->actions().indexOf(pause.data());
  QPointer<QAction> quit = item(tray, QStringLiteral("menu.quit"));

  session.become(SessionState{SessionState::Paused{PauseReason::user}}, QStringLiteral("Paused"));
  // Null means the Pause action was destroyed, not retitled, so a host still holding it cannot
  // resume by it. Quit, whose meaning did not change, stays the same object.
  EXPECT_FALSE(pause);
  EXPECT_EQ(item(tray, QStringLiteral("menu.quit")), quit.data());
  ASSERT_EQ(tray.menu()->actions().size(), count);
  QAction* resume = tray.menu()->actions().at(place);
  ASSERT_EQ(resume, item(tray, QStringLiteral("menu.resume")));
  resume->trigger();
  EXPECT_EQ(session.commands.join(u' ').toStdString(), "resume");
}

}  // namespace
}  // namespace quor
