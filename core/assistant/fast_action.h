#pragma once

// Fast actions: the user's one-click prompts for the assistant. The record and its lenient
// reading form, the four built-in prompts, and the pure rules that keep a list valid, add an item
// of the shared library and build the question an action sends. The list itself lives in the
// desktop settings under "fastActions".
//
//   QList<FastActionDraft> drafts = ...;              // read element by element, lenient
//   QList<FastAction> list = FastActionRules::normalize(drafts);
//   if (FastActionRules::canEnable(list, id, FastActionRules::maxEnabled)) ...
//   QString question = FastActionRules::buildMessage(action.prompt, selection, mine, theirs);

#include "core/json/json.h"

#include <QLatin1String>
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
  // Strict: every key but "libraryId" is required, and each must have its JSON type ("libraryId"
  // a JSON integer).
  static Decoded<FastAction> fromJson(const Json& value);

  bool operator==(const FastAction&) const = default;
};

// Every member optional; a member that is null or of the wrong JSON type reads as absent.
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
// "answer", "explain", "translate-my", "correct", in that order, all enabled, none from the
// library.
const QList<FastAction>& all();
}  // namespace DefaultFastActions

namespace FastActionRules {
inline constexpr qsizetype maxActions = 50;
inline constexpr qsizetype maxEnabled = 4;
inline constexpr qsizetype idMax = 128;
inline constexpr qsizetype iconMax = 64;
inline constexpr qsizetype nameMax = 256;
inline constexpr qsizetype promptMax = 32000;

inline constexpr QLatin1String kMyLanguage{"{my_language}"};
inline constexpr QLatin1String kTheirLanguage{"{their_language}"};
inline constexpr QLatin1String kTargetLanguage{"{{target_language}}"};
inline constexpr QLatin1String kInput{"{{input}}"};

// Drafts missing a text, with an empty or repeated id, or an empty name or prompt are dropped;
// texts are trimmed and cut; at most four stay enabled and fifty in all, in the drafts' order.
QList<FastAction> normalize(const QList<FastActionDraft>& drafts);

// Whether the action with that id may be switched on: always when it already is, otherwise while
// fewer than max actions of the list are on.
bool canEnable(const QList<FastAction>& actions, const QString& id, qsizetype max);

// The list with the library item appended, switched off, as "lib-<id>"; unchanged when an action
// of the list already came from that item. When a user's own action already holds that id, the
// new one takes "lib-<id>-2" (or the next free number), since two actions with one id would lose
// the later one on the next reading. Icon, name and prompt are taken as given (trimmed and cut by
// the caller), and the caller keeps the list below maxActions.
QList<FastAction> addLibraryItem(const QList<FastAction>& actions, std::int64_t libraryId,
                                 const QString& icon, const QString& name, const QString& prompt);

// The template with its placeholders replaced, the input last so that placeholders inside it
// stay as they are; without an input "{{input}}" stays in the text.
QString resolveTokens(const QString& template_, const QString& myLanguage,
                      const QString& theirLanguage, const std::optional<QString>& input);

// The question that running an action on text sends: the text in place of "{{input}}", or after
// the resolved prompt and a blank line when the prompt has no such place. Not cut to any length.
QString buildMessage(const QString& prompt, const QString& text, const QString& myLanguage,
                     const QString& theirLanguage);
}  // namespace FastActionRules

}  // namespace quor
