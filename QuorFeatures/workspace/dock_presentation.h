#pragma once

// What the control dock shows for a session state: the status line, an optional second line,
// its tone, the ordered buttons and whether the session controls are locked. A pure function of
// the state and two flags.

#include "core/session/session_types.h"

#include <QString>

#include <optional>
#include <vector>

namespace quor {

enum class DockAction {
  start,
  pause,
  resume,
  stop,
  reselectSource,
  retry,
  openSettings,
  newSession,
  share,
  verifyEmail
};

namespace DockActions {
// Empty for `share`, which the sharing copy names.
QString titleKey(DockAction action);
QString systemImage(DockAction action);
bool isIconOnly(DockAction action);
}  // namespace DockActions

enum class DockTone { normal, live, transitional, danger };

struct DockButton {
  DockAction action = DockAction::start;
  bool isPrimary = false;
  bool isEnabled = true;
  bool operator==(const DockButton&) const = default;
};

struct DockPresentation {
  QString statusKey{};
  std::optional<QString> reasonKey{};
  std::optional<QString> hintKey{};
  DockTone tone = DockTone::normal;
  std::vector<DockButton> buttons{};
  bool controlsLocked = false;

  // `canStart`: no account deletion is pending and the state is idle, ended or failed.
  static DockPresentation make(const SessionState& state, bool hasTranscript, bool canStart);
  static QString failureKey(SessionFailure failure);

  bool operator==(const DockPresentation&) const = default;
};

}  // namespace quor
