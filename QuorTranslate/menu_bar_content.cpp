/*
 * Turns the session, the panel and two flags into a flat list of menu entries, and a chosen entry
 * back into a call on the session, the presenter or a callback. No list is cached: a read gathers
 * a fresh MenuBarInputs and passes it through menuEntries, and entriesChanged merely tells a view
 * to read again. Choosing runs the other way, from the number entryItems put in a row, through
 * trigger, to perform, which looks at the session and the panel as they are at that moment.
 */
#include "QuorTranslate/menu_bar_content.h"

#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"
#include "core/localization/localizer.h"

#include <QVariantMap>

namespace quor {

namespace {

// A pause for another reason yields false, so the menu then shows a disabled "menu.pause" rather
// than a resume.
bool pausedByUser(const SessionState& state) {
  const auto* paused = std::get_if<SessionState::Paused>(&state.value);
  return paused && paused->reason == PauseReason::user;
}

bool isFinished(const SessionState& state) {
  return state.is<SessionState::Idle>() || state.is<SessionState::Ended>() ||
         state.is<SessionState::Failed>();
}

MenuEntry separator() { return {MenuEntry::Kind::separator, {}, false, MenuAction::none}; }

MenuEntry button(const char* key, bool enabled, MenuAction action) {
  return {MenuEntry::Kind::button, QString::fromLatin1(key), enabled, action};
}

QString kindName(MenuEntry::Kind kind) {
  switch (kind) {
    case MenuEntry::Kind::status:
      return QStringLiteral("status");
    case MenuEntry::Kind::separator:
      return QStringLiteral("separator");
    case MenuEntry::Kind::button:
      return QStringLiteral("button");
  }
  return {};
}

}  // namespace

// Without a session the list has five entries, with one it has eleven. The kinds and their order
// depend on nothing else, which lets a view update its items in place while the session stays set.
QList<MenuEntry> menuEntries(const MenuBarInputs& in) {
  QList<MenuEntry> entries;
  if (in.session) {
    const SessionState& state = *in.session;
    entries.append({MenuEntry::Kind::status, in.stateText, false, MenuAction::none});
    entries.append(separator());
    entries.append(button("menu.start", in.canStart && in.routeReady && !in.verificationPending,
                          MenuAction::start));
    const bool resumes = pausedByUser(state);
    // One slot serves both commands: a live session gives an enabled pause, a pause by the user an
    // enabled resume, and the remaining states a disabled pause.
    entries.append(button(resumes ? "menu.resume" : "menu.pause",
                          state.is<SessionState::Live>() || resumes,
                          resumes ? MenuAction::resume : MenuAction::pause));
    entries.append(button("menu.stop", !isFinished(state), MenuAction::stop));
    entries.append(separator());
  }
  const bool hides = in.panelIsTarget && in.panelVisible;
  entries.append(button(hides ? "subtitle.hide" : "menu.subtitles.show", true,
                        hides ? MenuAction::hideSubtitles : MenuAction::showSubtitles));
  // The entry works in one direction, so it is disabled when click-through is already off.
  entries.append(button("menu.clickThrough.off", in.panelIsTarget && in.clickThrough,
                        MenuAction::clickThroughOff));
  entries.append(separator());
  entries.append(button("menu.openWindow", true, MenuAction::openWindow));
  entries.append(button("menu.quit", true, MenuAction::quit));
  return entries;
}

MenuBarContent::MenuBarContent(SubtitlePresenterProxy* presenter, const Localizer* localizer,
                               std::function<void()> openWindow, std::function<void()> quit,
                               QObject* parent)
    : QObject(parent),
      presenter_(presenter),
      localizer_(localizer),
      openWindow_(std::move(openWindow)),
      quit_(std::move(quit)) {
  if (localizer_) {
    connect(localizer_, &Localizer::languageChanged, this, &MenuBarContent::entriesChanged);
  }
}

// The QPointer empties itself when the session is destroyed, and inputs() then leaves the session
// entries out. The signal is sent for null too, since the number of entries may have changed.
void MenuBarContent::setSession(LiveSessionControls* session) {
  session_ = session;
  if (session) {
    connect(session, &LiveSessionControls::stateChanged, this, &MenuBarContent::entriesChanged);
  }
  emit entriesChanged();
}

void MenuBarContent::setVerificationPending(bool pending) {
  if (pending == verificationPending_) return;
  verificationPending_ = pending;
  emit entriesChanged();
}

void MenuBarContent::setRouteReady(bool ready) {
  if (ready == routeReady_) return;
  routeReady_ = ready;
  emit entriesChanged();
}

// Needs a panel behind the presenter: without one it returns with nothing connected and nothing
// announced. The closing signal lets views pick up what the panel did before the connections
// existed.
void MenuBarContent::watchPanel() {
  SubtitlePanelController* panel = presenter_ ? presenter_->panel() : nullptr;
  if (!panel) return;
  connect(panel, &SubtitlePanelController::isVisibleChanged, this, &MenuBarContent::entriesChanged);
  connect(panel, &SubtitlePanelController::isClickThroughChanged, this,
          &MenuBarContent::entriesChanged);
  emit entriesChanged();
}

MenuBarInputs MenuBarContent::inputs() const {
  MenuBarInputs in;
  if (session_) {
    in.session = session_->state();
    in.stateText = session_->stateText();
    in.canStart = session_->canStart();
  }
  in.routeReady = routeReady_;
  in.verificationPending = verificationPending_;
  SubtitlePanelController* panel = presenter_ ? presenter_->panel() : nullptr;
  // Means no more than that the presenter has a panel at this moment; the pointer is fetched anew
  // on each call.
  in.panelIsTarget = panel != nullptr;
  in.panelVisible = panel && panel->isVisible();
  in.clickThrough = panel && panel->isClickThrough();
  return in;
}

// A status title is already display text and a separator's is empty, so just buttons are looked
// up. Without a localizer the key itself is shown.
QString MenuBarContent::title(const MenuEntry& entry) const {
  if (entry.kind != MenuEntry::Kind::button) return entry.title;
  return localizer_ ? localizer_->text(entry.title) : entry.title;
}

QVariantList MenuBarContent::entryItems() const {
  QVariantList items;
  for (const MenuEntry& entry : entries()) {
    items.append(QVariantMap{{QStringLiteral("kind"), kindName(entry.kind)},
                             {QStringLiteral("title"), title(entry)},
                             {QStringLiteral("key"), entry.title},
                             {QStringLiteral("enabled"), entry.enabled},
                             {QStringLiteral("action"), int(entry.action)}});
  }
  return items;
}

// The number is not range-checked here; one that matches no enumerator falls through the switch in
// perform and does nothing.
void MenuBarContent::trigger(int action) { perform(static_cast<MenuAction>(action)); }

void MenuBarContent::perform(MenuAction action) {
  SubtitlePanelController* panel = presenter_ ? presenter_->panel() : nullptr;
  switch (action) {
    case MenuAction::none:
      return;
    case MenuAction::start:
      if (session_) session_->start();
      return;
    // Both actions share one branch, so a "pause" chosen from a menu drawn before the user paused
    // will resume.
    case MenuAction::pause:
    case MenuAction::resume:
      // The state is read when the item is chosen.
      if (session_) {
        if (pausedByUser(session_->state())) {
          session_->resume();
        } else {
          session_->pause();
        }
      }
      return;
    case MenuAction::stop:
      if (session_) session_->stop();
      return;
    // Visibility now, not the action's name, picks the direction. A presenter that has no panel
    // yet gets show().
    case MenuAction::showSubtitles:
    case MenuAction::hideSubtitles:
      if (!presenter_) return;
      if (panel && panel->isVisible()) {
        presenter_->hide();
      } else {
        presenter_->show();
      }
      return;
    case MenuAction::clickThroughOff:
      if (panel) panel->setClickThrough(false);
      return;
    case MenuAction::openWindow:
      if (openWindow_) openWindow_();
      return;
    case MenuAction::quit:
      if (quit_) quit_();
      return;
  }
}

}  // namespace quor
