#pragma once

// The menu-bar item's menu: the session's state line, start, pause or resume, stop, the
// subtitles, click-through off, the main window and quit. Titles and enabling follow from state
// (menuEntries, a pure rule); the tray and the main window's fallback menu both draw it.

#include "QuorTranslate/live_session_controls.h"
#include "core/session/session_types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace quor {

class Localizer;
class SubtitlePresenterProxy;

enum class MenuAction {
  none,
  start,
  pause,
  resume,
  stop,
  showSubtitles,
  hideSubtitles,
  clickThroughOff,
  openWindow,
  quit,
};

struct MenuBarInputs {
  // None in a build without the live-session feature: its entries are left out.
  std::optional<SessionState> session;
  QString stateText;
  bool canStart = false;
  // Signed in and not blocked: the start cannot succeed on any other route.
  bool routeReady = false;
  bool verificationPending = false;
  bool panelIsTarget = false;
  bool panelVisible = false;
  bool clickThrough = false;
};

struct MenuEntry {
  enum class Kind { status, separator, button };
  Kind kind = Kind::button;
  // A localisation key for buttons; the state text itself for the status line.
  QString title;
  bool enabled = true;
  MenuAction action = MenuAction::none;
  bool operator==(const MenuEntry&) const = default;
};

QList<MenuEntry> menuEntries(const MenuBarInputs& inputs);

class MenuBarContent : public QObject {
  Q_OBJECT
  // [{kind: "status"|"separator"|"button", title, enabled, action}], titles localised.
  Q_PROPERTY(QVariantList entries READ entryItems NOTIFY entriesChanged)

 public:
  MenuBarContent(SubtitlePresenterProxy* presenter, const Localizer* localizer,
                 std::function<void()> openWindow, std::function<void()> quit,
                 QObject* parent = nullptr);

  // Set once, when the live-session feature exists.
  void setSession(LiveSessionControls* session);
  void setVerificationPending(bool pending);
  void setRouteReady(bool ready);
  // Follows the panel controller behind the presenter.
  void watchPanel();

  MenuBarInputs inputs() const;
  QList<MenuEntry> entries() const { return menuEntries(inputs()); }
  QVariantList entryItems() const;
  QString title(const MenuEntry& entry) const;

  Q_INVOKABLE void trigger(int action);
  void perform(MenuAction action);

 signals:
  void entriesChanged();

 private:
  SubtitlePresenterProxy* presenter_;
  const Localizer* localizer_;
  std::function<void()> openWindow_;
  std::function<void()> quit_;
  QPointer<LiveSessionControls> session_;
  bool verificationPending_ = false;
  bool routeReady_ = false;
};

}  // namespace quor
