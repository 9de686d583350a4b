#pragma once

// The user's quick prompts as the desktop settings keep them: the record, its lenient reading
// form, the four built-in prompts and the rule that keeps a stored list valid.

#include "core/json/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

struct FastAction {
  QString id{};
  QString icon{};
  QString name{};
  QString prompt{};
  bool enabled = false;
  std::optional<std::int64_t> libraryId{};

  // "libraryId" only when present.
  Json toJson() const;

  bool operator==(const FastAction&) const = default;
};

// Every member optional; a member of the wrong JSON type reads as absent.
struct FastActionDraft {
  std::optional<QString> id{};
  std::optional<QString> icon{};
  std::optional<QString> name{};
  std::optional<QString> prompt{};
  std::optional<bool> enabled{};
  std::optional<double> libraryId{};

  // None only when the value is not an object.
  static std::optional<FastActionDraft> fromJson(const Json& value);

  bool operator==(const FastActionDraft&) const = default;
};

namespace DefaultFastActions {
// "answer", "explain", "translate-my", "correct", all enabled.
const QList<FastAction>& all();
}  // namespace DefaultFastActions

namespace FastActionRules {
inline constexpr qsizetype maxActions = 50;
inline constexpr qsizetype maxEnabled = 4;
inline constexpr qsizetype idMax = 128;
inline constexpr qsizetype iconMax = 64;
inline constexpr qsizetype nameMax = 256;
inline constexpr qsizetype promptMax = 32000;

// Drafts missing a text, with an empty or repeated id, or an empty name or prompt are dropped;
// texts are trimmed and bounded; at most four stay enabled and fifty in all.
QList<FastAction> normalize(const QList<FastActionDraft>& drafts);
}  // namespace FastActionRules

}  // namespace quor
