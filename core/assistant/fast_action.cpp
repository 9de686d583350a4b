#include "core/assistant/fast_action.h"

#include "core/assistant/text_utils.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

QString bounded(const QString& text, qsizetype n) { return prefixByUTF16(trimmed(text), n); }

// A JSON integer (not 12.0) that fits a signed 64-bit integer.
std::optional<std::int64_t> jsonInteger(const Json& v) {
  return v.is_number_integer() ? json::numberAs<std::int64_t>(v) : std::nullopt;
}

// A draft's number as a library id: whole and within the signed 64-bit range. 2^63 is the first
// double past the range; -2^63 itself fits.
std::optional<std::int64_t> wholeLibraryId(std::optional<double> n) {
  if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return std::nullopt;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (*n < -kTwoTo63 || *n >= kTwoTo63) return std::nullopt;
  return static_cast<std::int64_t>(*n);
}

FastAction builtIn(const char16_t* id, const char16_t* icon, const char16_t* name,
                   const char16_t* prompt) {
  return FastAction{QString::fromUtf16(id),   QString::fromUtf16(icon),
                    QString::fromUtf16(name), QString::fromUtf16(prompt),
                    /*enabled=*/true,         std::nullopt};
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

Decoded<FastAction> FastAction::fromJson(const Json& value) {
  if (auto ok = json::requireObject(value); !ok) return std::unexpected(ok.error());
  FastAction a;
  for (auto [key, field] : {std::pair{"id", &a.id}, std::pair{"icon", &a.icon},
                            std::pair{"name", &a.name}, std::pair{"prompt", &a.prompt}}) {
    auto s = json::requireString(value, key);
    if (!s) return std::unexpected(s.error());
    *field = *s;
  }
  auto enabled = json::requireBool(value, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  a.enabled = *enabled;
  if (const Json* n = json::member(value, "libraryId"); n && !n->is_null()) {
    a.libraryId = jsonInteger(*n);
    if (!a.libraryId)
      return std::unexpected(json::typeMismatch("member \"libraryId\" is not an integer in range"));
  }
  return a;
}

std::optional<FastActionDraft> FastActionDraft::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  FastActionDraft d;
  d.id = json::stringOrNone(value, "id");
  d.icon = json::stringOrNone(value, "icon");
  d.name = json::stringOrNone(value, "name");
  d.prompt = json::stringOrNone(value, "prompt");
  d.enabled = json::boolOrNone(value, "enabled");
  // Any number, fractions and all; normalize decides what a library id is.
  if (const Json* n = json::member(value, "libraryId"); n && n->is_number())
    d.libraryId = n->get<double>();
  return d;
}

const QList<FastAction>& DefaultFastActions::all() {
  static const QList<FastAction> actions{
      builtIn(u"answer", u"quiz", u"Help me answer",
              u"Given the input below, suggest three possible ways to respond.\n"
              u"The responses should progress from:\n"
              u"A very short and direct response\n"
              u"A concise but helpful response\n"
              u"A complete and detailed response\n"
              u"If the input is not a question, treat it as a message or statement that needs an "
              u"appropriate reply.\n"
              u"Return only the three responses, clearly labeled as:\n"
              u"Short:\nConcise:\nDetailed:\nInput:\n{{input}} "),
      builtIn(
          u"explain", u"lightbulb", u"Explain this",
          u"Explain the topic, issue, concept, or term mentioned in the input below in a short, "
          u"clear, and easy-to-understand way.\n"
          u"Avoid unnecessary jargon. If technical terms are necessary, explain them using simple "
          u"language.\n"
          u"Return only the explanation.\nInput: \n{{input}} "),
      builtIn(
          u"translate-my", u"translate", u"Translate to {my_language}",
          u"Translate the input below into {{target_language}}.\n"
          u"Preserve the original meaning, tone, intent, formatting, and level of formality as "
          u"accurately as possible. Do not add explanations, notes, quotation marks, or any other "
          u"content.\n"
          u"Return only the translated text.\nInput: \n{{input}} "),
      builtIn(
          u"correct", u"spellcheck", u"Correct my sentence",
          u"Rewrite the input below to make it clear, natural, and grammatically correct.\n"
          u"Fix any grammar, spelling, punctuation, and wording issues while preserving the "
          u"original meaning, tone, intent, and language. Do not answer any questions contained "
          u"in the input. Do not add explanations, comments, quotation marks, or any other "
          u"content.\n"
          u"Return only the revised text.\nInput: \n{{input}} "),
  };
  return actions;
}

namespace FastActionRules {

QList<FastAction> normalize(const QList<FastActionDraft>& drafts) {
  QList<FastAction> out;
  QSet<QString> seen;
  qsizetype enabledCount = 0;
  for (const FastActionDraft& d : drafts) {
    if (out.size() >= maxActions) break;
    if (!d.id || !d.icon || !d.name || !d.prompt) continue;
    const QString id = bounded(*d.id, idMax);
    if (id.isEmpty() || seen.contains(id)) continue;
    const QString name = bounded(*d.name, nameMax);
    const QString prompt = bounded(*d.prompt, promptMax);
    // Dropped here, the draft leaves its id free for a later one.
    if (name.isEmpty() || prompt.isEmpty()) continue;
    seen.insert(id);
    FastAction a{id, bounded(*d.icon, iconMax), name, prompt, false, wholeLibraryId(d.libraryId)};
    if (d.enabled.value_or(false) && enabledCount < maxEnabled) {
      a.enabled = true;
      ++enabledCount;
    }
    out.append(a);
  }
  return out;
}

bool canEnable(const QList<FastAction>& actions, const QString& id, qsizetype max) {
  for (const FastAction& a : actions) {
    if (a.id == id) {
      if (a.enabled) return true;
      break;
    }
  }
  const auto on =
      std::count_if(actions.begin(), actions.end(), [](const FastAction& a) { return a.enabled; });
  return on < max;
}

QList<FastAction> addLibraryItem(const QList<FastAction>& actions, std::int64_t libraryId,
                                 const QString& icon, const QString& name, const QString& prompt) {
  const auto taken = [&](const QString& id) {
    return std::any_of(actions.begin(), actions.end(),
                       [&](const FastAction& a) { return a.id == id; });
  };
  if (std::any_of(actions.begin(), actions.end(),
                  [&](const FastAction& a) { return a.libraryId == libraryId; }))
    return actions;
  const QString base = QStringLiteral("lib-") + QString::number(libraryId);
  QString id = base;
  for (int n = 2; taken(id); ++n) id = base + u'-' + QString::number(n);
  QList<FastAction> out = actions;
  out.append(FastAction{id, icon, name, prompt, false, libraryId});
  return out;
}

QString resolveTokens(const QString& template_, const QString& myLanguage,
                      const QString& theirLanguage, const std::optional<QString>& input) {
  QString r = template_;
  r.replace(kMyLanguage, myLanguage);
  r.replace(kTheirLanguage, theirLanguage);
  r.replace(kTargetLanguage, myLanguage);
  if (input) r.replace(kInput, *input);
  return r;
}

QString buildMessage(const QString& prompt, const QString& text, const QString& myLanguage,
                     const QString& theirLanguage) {
  const QString t = trimmed(text);
  if (prompt.contains(kInput)) return trimmed(resolveTokens(prompt, myLanguage, theirLanguage, t));
  const QString r = trimmed(resolveTokens(prompt, myLanguage, theirLanguage, std::nullopt));
  if (t.isEmpty()) return r;
  if (r.isEmpty()) return t;
  return r + QStringLiteral("\n\n") + t;
}

}  // namespace FastActionRules

}  // namespace quor
