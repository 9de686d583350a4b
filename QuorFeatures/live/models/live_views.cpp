/*
 * Turns a session's state into the strings the badge view binds to. No derived value is cached:
 * each getter reads the state afresh and maps it through the StatusBadge functions, so the one
 * changed signal refreshes text, dot and action together. Replacing the session or the localizer
 * moves the matching connection to the new object before changed is emitted.
 */
#include "live_views.h"

#include "../status_badge.h"

namespace quor {

StatusBadgeModel::StatusBadgeModel(QObject* parent) : QObject(parent) {}

void StatusBadgeModel::setSession(LiveSessionModel* session) {
  if (session_ == session) return;
  // Must precede the assignment's new connection, or a replaced session would go on raising
  // changed here.
  disconnect(stateConnection_);
  session_ = session;
  if (session_) {
    stateConnection_ =
        connect(session_, &LiveSessionModel::stateChanged, this, &StatusBadgeModel::changed);
  }
  emit changed();
}

void StatusBadgeModel::setLocalizer(Localizer* localizer) {
  if (localizer_ == localizer) return;
  disconnect(languageConnection_);
  localizer_ = localizer;
  if (localizer_) {
    languageConnection_ =
        connect(localizer_, &Localizer::languageChanged, this, &StatusBadgeModel::changed);
  }
  emit changed();
}

// With no session set, or once it is destroyed and the QPointer has gone null, the badge reads as
// idle.
SessionState StatusBadgeModel::state() const {
  return session_ ? session_->state() : SessionState{SessionState::Idle{}};
}

QString StatusBadgeModel::text() const { return StatusBadge::stateText(state(), localizer_); }

QString StatusBadgeModel::dot() const {
  switch (StatusBadge::dot(state())) {
    case StatusBadge::Dot::muted:
      return QStringLiteral("muted");
    case StatusBadge::Dot::warning:
      return QStringLiteral("warning");
    case StatusBadge::Dot::accent:
      return QStringLiteral("accent");
    case StatusBadge::Dot::danger:
      return QStringLiteral("danger");
  }
  return {};
}

QString StatusBadgeModel::action() const {
  switch (StatusBadge::action(state())) {
    case StatusBadge::Action::retry:
      return QStringLiteral("retry");
    case StatusBadge::Action::openSettings:
      return QStringLiteral("openSettings");
    case StatusBadge::Action::none:
      break;
  }
  return {};
}

QString StatusBadgeModel::actionText() const {
  const QString key = StatusBadge::actionKey(StatusBadge::action(state()));
  if (key.isEmpty()) return {};
  return localizer_ ? localizer_->text(key) : key;
}

}  // namespace quor
