/*
 * Supplies the built-in actions and turns loosely formed input into valid ones.
 * FastActionDraft::fromJson accepts almost any object and leaves its members optional;
 * FastActionRules::normalize then decides which drafts become actions, trims and cuts their texts,
 * and enforces the limits. FastAction::toJson writes the result under the same keys the draft
 * reads.
 */
#include "fast_action.h"

#include "core/text/text.h"

#include <QSet>

#include <cmath>

namespace quor {

namespace {

// At most n UTF-16 units, never ending inside a surrogate pair.
QString prefixByUTF16(const QString& text, qsizetype n) {
  // A character outside the basic plane takes two units. Cutting "a😀" (three units) at 2 would
  // leave half of it, so the lone high surrogate is dropped and "a" remains.
  if (text.size() <= n) return text;
  QString cut = text.left(n);
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  return cut;
}

// Trims before cutting, so leading blanks do not use up the limit.
QString bounded(const QString& text, qsizetype n) { return prefixByUTF16(text::trimmed(text), n); }

// Built-in actions start enabled and carry no library id.
FastAction builtIn(const char* id, const char* icon, const char* name, const char* prompt) {
  return FastAction{QString::fromUtf8(id),
                    QString::fromUtf8(icon),
                    QString::fromUtf8(name),
                    QString::fromUtf8(prompt),
                    true,
                    std::nullopt};
}

}  // namespace

Json FastAction::toJson() const {
  Json o{{"id", json::string(id)},
         {"icon", json::string(icon)},
         {"name", json::string(name)},
         {"prompt", json::string(prompt)},
         {"enabled", enabled}};
  if (libraryId) o["libraryId"] = *libraryId;
  return o;
}

// Fails only for a value that is no object. Missing members stay empty here, so the decision to
// reject a draft rests with normalize.
std::optional<FastActionDraft> FastActionDraft::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  FastActionDraft d;
  d.id = json::stringOrNone(value, "id");
  d.icon = json::stringOrNone(value, "icon");
  d.name = json::stringOrNone(value, "name");
  d.prompt = json::stringOrNone(value, "prompt");
  d.enabled = json::boolOrNone(value, "enabled");
  // Read as a double, so 7 and 7.0 are both taken; normalize checks that it is whole.
  if (const Json* n = json::member(value, "libraryId"); n && n->is_number())
    d.libraryId = n->get<double>();
  return d;
}

// Built once on first use; the reference stays valid until the program ends. The placeholders in
// braces are plain text at this point and are not replaced here.
const QList<FastAction>& DefaultFastActions::all() {
  static const QList<FastAction> actions{
      builtIn("answer", "quiz", "Help me answer",
              "Given the input below, suggest three possible ways to respond.\n"
              "The responses should progress from:\n"
              "A very short and direct response\n"
              "A concise but helpful response\n"
              "A complete and detailed response\n"
              "If the input is not a question, treat it as a message or statement that needs an "
              "appropriate reply.\n"
              "Return only the three responses, clearly labeled as:\n"
              "Short:\nConcise:\nDetailed:\nInput:\n{{input}} "),
      builtIn(
          "explain", "lightbulb", "Explain this",
          "Explain the topic, issue, concept, or term mentioned in the input below in a short, "
          "clear, and easy-to-understand way.\n"
          "Avoid unnecessary jargon. If technical terms are necessary, explain them using simple "
          "language.\n"
          "Return only the explanation.\nInput: \n{{input}} "),
      builtIn(
          "translate-my", "translate", "Translate to {my_language}",
          "Translate the input below into {{target_language}}.\n"
          "Preserve the original meaning, tone, intent, formatting, and level of formality as "
          "accurately as possible. Do not add explanations, notes, quotation marks, or any other "
          "content.\n"
          "Return only the translated text.\nInput: \n{{input}} "),
      builtIn(
          "correct", "spellcheck", "Correct my sentence",
          "Rewrite the input below to make it clear, natural, and grammatically correct.\n"
          "Fix any grammar, spelling, punctuation, and wording issues while preserving the "
          "original meaning, tone, intent, and language. Do not answer any questions contained in "
          "the input. Do not add explanations, comments, quotation marks, or any other content.\n"
          "Return only the revised text.\nInput: \n{{input}} "),
  };
  return actions;
}

// Input order matters: the first draft with an id wins, and earlier drafts take the available
// places and enabled slots.
QList<FastAction> FastActionRules::normalize(const QList<FastActionDraft>& drafts) {
  QList<FastAction> out;
  QSet<QString> seen;
  qsizetype enabledCount = 0;
  for (const FastActionDraft& d : drafts) {
    // Counts accepted actions, so rejected drafts use up no place.
    if (out.size() >= maxActions) break;
    if (!d.id || !d.icon || !d.name || !d.prompt) continue;
    // Duplicates are judged on the trimmed and cut id: " a" and "a" collide, as do two long ids
    // that agree in their first idMax units.
    const QString id = bounded(*d.id, idMax);
    if (id.isEmpty() || seen.contains(id)) continue;
    const QString name = bounded(*d.name, nameMax);
    const QString prompt = bounded(*d.prompt, promptMax);
    if (name.isEmpty() || prompt.isEmpty()) continue;
    // Recorded only after name and prompt have passed, so a draft dropped for a blank name does
    // not block a later one with the same id.
    seen.insert(id);
    FastAction a{id, bounded(*d.icon, iconMax), name, prompt, false, std::nullopt};
    // Casting a double outside the int64 range is undefined, hence the bounds: -2^63 fits and is
    // allowed, 2^63 is one past the maximum and is not. With 2.5 the action is kept without a
    // library id.
    if (d.libraryId && std::isfinite(*d.libraryId) && std::trunc(*d.libraryId) == *d.libraryId &&
        *d.libraryId >= -9223372036854775808.0 && *d.libraryId < 9223372036854775808.0) {
      a.libraryId = static_cast<std::int64_t>(*d.libraryId);
    }
    // Once maxEnabled is reached, further actions are still kept, but disabled; a missing flag
    // counts as disabled.
    if (d.enabled.value_or(false) && enabledCount < maxEnabled) {
      a.enabled = true;
      ++enabledCount;
    }
    out.append(a);
  }
  return out;
}

}  // namespace quor
