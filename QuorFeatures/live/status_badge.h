#pragma once

// What the user sees of a session state: a dot colour, one localised line and, for some
// failures, one action (retry or open the system settings).

#include "core/session/session_types.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace quor {

class Localizer;

namespace StatusBadge {

enum class Dot { muted, warning, accent, danger };
enum class Action { none, retry, openSettings };

// The text key of a failure; badRequest and serviceUnavailable share one.
QString failureKey(SessionFailure failure);
// The text key of a state; the reconnecting key takes the attempt as its %1.
QString stateKey(const SessionState& state);
// The localised line, looked up anew on every call; keys come back as they are without a
// localizer.
QString stateText(const SessionState& state, const Localizer* localizer);

Dot dot(const SessionState& state);
Action action(const SessionState& state);
// The text key of the action's button; empty for none.
QString actionKey(Action action);

}  // namespace StatusBadge

}  // namespace quor
