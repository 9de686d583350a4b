/*
 * Writes the user's presets as a JSON envelope, reads them back tolerantly, and edits the list in
 * memory. The functions keep no state: each takes what it needs, including the time and the id
 * source, and returns a new value, so storing the result is up to the caller. Reading, encoding
 * and upsert all finish in ordered(), which is what keeps the list newest first. Comparison of
 * names and cutting of terms lean on the shared text rules, so lengths count scalars.
 */
#include "core/context/custom_preset_file.h"

#include "core/context/preset_text.h"
#include "core/text/text.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quor::CustomPresetFile {
namespace {

constexpr QStringView kIDAlphabet = u"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kIDRandomLength = 6;

// The form under which names compare, so "É" typed either way is the same name.
QString nameForm(QStringView name) {
  return text::canonical(text::lowercased(text::trimmedContext(name)));
}

QString stringOrEmpty(const Json& entry, std::string_view key) {
  return json::stringOrNone(entry, key).value_or(QString());
}

// A JSON number as whole milliseconds, the fraction dropped. Values outside the 64-bit range
// (a hand-edited 1e300) read as none rather than overflowing.
std::optional<std::int64_t> wholeMilliseconds(const Json* v) {
  // A null pointer stands for a missing member, so absent and non-numeric values take the same
  // fallback in the caller.
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_number_float()) {
    const double d = std::trunc(v->get<double>());
    // -2^63 is exact in double; 2^63 is the first value out of range.
    constexpr double lo = -9223372036854775808.0;
    // This test must come before the cast, because converting a double outside the target type's
    // range is undefined behaviour.
    if (!std::isfinite(d) || d < lo || d >= -lo) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return json::numberAs<std::int64_t>(*v);
}

}  // namespace

// Of these members decodeIfUsable reads only "contexts"; renaming it here alone would make files
// that no longer load.
Json Envelope::toJson() const {
  Json list = Json::array();
  for (const CustomPreset& p : contexts) list.push_back(p.toJson());
  return Json{{"version", version},
              {"exportedAt", json::string(exportedAt)},
              {"contexts", std::move(list)}};
}

QByteArray encode(const QList<CustomPreset>& presets, const QDateTime& now) {
  const Envelope envelope{Envelope::currentVersion, now.toUTC().toString(Qt::ISODateWithMs),
                          ordered(presets)};
  return json::dump(envelope.toJson());
}

QList<CustomPreset> decode(QByteArrayView bytes, const QDateTime& now,
                           const std::function<QString()>& makeID) {
  return decodeIfUsable(bytes, now, makeID).value_or(QList<CustomPreset>{});
}

std::optional<QList<CustomPreset>> decodeIfUsable(QByteArrayView bytes, const QDateTime& now,
                                                  const std::function<QString()>& makeID) {
  const auto doc = json::parse(bytes);
  if (!doc) return std::nullopt;
  // Points into doc, so doc has to stay alive and unchanged until the loop is done.
  const Json* entries = nullptr;
  if (doc->is_array()) {
    entries = &*doc;
  } else if (doc->is_object()) {
    entries = json::member(*doc, "contexts");
    if (!entries || !entries->is_array()) return std::nullopt;
  } else {
    return std::nullopt;
  }

  // Read once, so entries without a usable save time all tie and the stable sort leaves them in
  // file order.
  const std::int64_t nowMs = now.toMSecsSinceEpoch();
  QList<CustomPreset> out;
  for (const Json& entry : *entries) {
    if (!entry.is_object()) continue;
    const auto rawName = json::stringOrNone(entry, "name");
    if (!rawName) continue;
    QString name = text::trimmedContext(*rawName);
    if (name.isEmpty()) continue;

    CustomPreset preset;
    const auto id = json::stringOrNone(entry, "id");
    // makeID runs only for a missing or invalid id; a valid one is kept, so a reloaded preset
    // still matches a remembered choice.
    preset.id = id && isValidID(*id) ? *id : makeID();
    preset.name = std::move(name);
    preset.domain = stringOrEmpty(entry, "domain");
    preset.topic = stringOrEmpty(entry, "topic");
    preset.terms = stringOrEmpty(entry, "terms");
    preset.speakers = stringOrEmpty(entry, "speakers");
    preset.savedAt = wholeMilliseconds(json::member(entry, "savedAt")).value_or(nowMs);
    out.append(std::move(preset));
  }
  return ordered(std::move(out));
}

QString makeID(const QDateTime& now) {
  QString suffix;
  suffix.reserve(kIDRandomLength);
  auto* rng = QRandomGenerator::system();
  for (int i = 0; i < kIDRandomLength; ++i) {
    // bounded() excludes its upper limit, so the index stays within 0 to 35.
    suffix.append(kIDAlphabet[static_cast<qsizetype>(
        rng->bounded(static_cast<quint32>(kIDAlphabet.size())))]);
  }
  return u"ctx-"_qs + QString::number(now.toMSecsSinceEpoch()) + u'-' + suffix;
}

bool isDuplicateName(QStringView name, const QList<CustomPreset>& in,
                     const std::optional<QString>& excluding) {
  const QString form = nameForm(name);
  return std::any_of(in.begin(), in.end(), [&](const CustomPreset& p) {
    // Lets a preset that is being edited keep its own name.
    if (excluding && p.id == *excluding) return false;
    return nameForm(p.name) == form;
  });
}

QList<CustomPreset> upsert(const CustomPreset& preset, QList<CustomPreset> into) {
  into.removeIf([&](const CustomPreset& p) { return p.id == preset.id; });
  // Appending before a stable sort decides ties: with A and B both saved at 5, upserting A again
  // at 5 gives B, A.
  into.append(preset);
  return ordered(std::move(into));
}

QList<CustomPreset> remove(QStringView id, QList<CustomPreset> from) {
  from.removeIf([&](const CustomPreset& p) { return p.id == id; });
  return from;
}

QList<CustomPreset> ordered(QList<CustomPreset> presets) {
  // The comparison must stay strict; with >= equal save times would break the ordering the sort
  // requires.
  std::stable_sort(
      presets.begin(), presets.end(),
      [](const CustomPreset& a, const CustomPreset& b) { return a.savedAt > b.savedAt; });
  return presets;
}

QString normalizedTerms(QStringView text) {
  QStringList terms = preset_text::splitTerms(text);
  // Blank pieces are already gone, so they use up none of the places: "a, ,b" counts as two terms
  // and comes back as "a, b".
  if (terms.size() > termCount) terms.resize(termCount);
  for (QString& term : terms) term = clamp(term, termLimit);
  return terms.join(u", "_qs);
}

QString clamp(QStringView text, qsizetype toScalars) {
  return preset_text::clampWhole(text, toScalars);
}

bool isValidID(QStringView id) {
  const qsizetype n = text::scalarCount(id);
  if (n < 1 || n > maxIDLength) return false;
  bool ok = true;
  // The visitor's result is not used to stop early, so a flag collects the verdict over the whole
  // id.
  text::forEachScalar(id, [&](char32_t c) {
    if (text::isContextSpace(c) || text::isControl(c)) ok = false;
  });
  return ok;
}

}  // namespace quor::CustomPresetFile
