#pragma once

// The fast-action editor's rules: the length caps it applies while the user types, when Save is
// enabled, and the action that Save hands on. What is finally stored (trimmed, cut, a new id) is
// the fast-actions model's decision; the editor only keeps the texts within the same caps.
//
//   name = FastActionEditing::capped(typed, FastActionEditing::nameLimit);
//   if (auto action = FastActionEditing::edited(original, shownName, name, icon, prompt))
//     onSave(*action);

#include "core/assistant/fast_action.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <optional>

namespace quor::FastActionEditing {

inline constexpr qsizetype nameLimit = FastActionRules::nameMax;
inline constexpr qsizetype promptLimit = FastActionRules::promptMax;
// The icon a new action starts with.
inline constexpr QLatin1String kNewActionIcon{"quiz"};

// The text itself at or under `limit` UTF-16 units; otherwise its first `limit` units, one fewer
// when the cut would leave the first half of a surrogate pair alone.
QString capped(const QString& text, qsizetype limit);

// Both texts hold something besides white space.
bool canSave(QStringView name, QStringView prompt);

// An edited action keeps its stored name while the field, trimmed, still shows the name it was
// shown under (a built-in action's localised title stays a title).
bool keepsStoredName(const std::optional<FastAction>& original, QStringView name,
                     QStringView displayName);

// What Save hands on: the original (or a new, switched-on action without id) with the icon, the
// prompt as typed and the name as typed unless keepsStoredName; none while canSave is false.
std::optional<FastAction> edited(const std::optional<FastAction>& original, QStringView displayName,
                                 const QString& name, const QString& icon, const QString& prompt);

}  // namespace quor::FastActionEditing
