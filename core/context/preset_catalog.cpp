/*
 * Turns the catalogue document into presets, writes them back as a cache document of the same
 * shape, and answers lookups by mode, id and language. decode checks the document as a whole and
 * passes each entry to readEntry, which rejects it or returns a preset with a valid id, at least
 * one mode and an English name. Names are cleaned while reading, so displayName only has to choose
 * between them. The lookups return copies and leave the catalogue unchanged.
 */
#include "core/context/preset_catalog.h"

#include "core/context/preset_text.h"
#include "core/text/text.h"

#include <QSet>

#include <cmath>

namespace quor {
namespace {

constexpr char kEnglish[] = "en";

// Trimmed, "_" as "-", lower-cased.
QString normalizedTag(QStringView tag) {
  QString t = text::trimmedContext(tag);
  t.replace(u'_', u'-');
  return text::lowercased(t);
}

QString primarySubtag(const QString& normalized) {
  // Expects a normalised tag, since only "-" separates here. Skipping empty parts makes "-pt" give
  // "pt", while "" and "-" give an empty result that callers test for.
  const QStringList pieces = normalized.split(u'-', Qt::SkipEmptyParts);
  return pieces.isEmpty() ? QString() : pieces.front();
}

// The Unicode marks, embeddings, overrides and isolates that steer text direction.
bool isBidiControl(char32_t c) {
  switch (c) {
    case 0x061C:
    case 0x200E:
    case 0x200F:
    case 0x202A:
    case 0x202B:
    case 0x202C:
    case 0x202D:
    case 0x202E:
    case 0x2066:
    case 0x2067:
    case 0x2068:
    case 0x2069:
      return true;
    default:
      return false;
  }
}

// Names come from the server and are shown as they are, so controls and direction overrides
// that could garble the surrounding interface go.
QString cleanedName(QStringView raw) {
  // Unwanted scalars are removed before the cut, so they do not count towards nameLength.
  QString kept;
  kept.reserve(raw.size());
  text::forEachScalar(raw, [&](char32_t c) {
    if (text::isControl(c) || isBidiControl(c)) return;
    // A scalar above U+FFFF needs two UTF-16 units; U+1F600 becomes D83D DE00. The plain cast in
    // the other branch would lose its upper bits.
    if (QChar::requiresSurrogates(c)) {
      kept.append(QChar(QChar::highSurrogate(c)));
      kept.append(QChar(QChar::lowSurrogate(c)));
    } else {
      kept.append(QChar(static_cast<char16_t>(c)));
    }
  });
  // Trimmed again after the cut, which may end on a space: the name then reads the same when
  // the cache is decoded at the next start.
  return text::trimmedContext(
      preset_text::clampWhole(text::trimmedContext(kept), PresetCatalog::nameLength));
}

std::optional<BuiltinPreset> readEntry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto id = json::stringOrNone(entry, "id");
  if (!id || !PresetCatalog::isValidID(*id)) return std::nullopt;
  const Json* modes = json::member(entry, "modes");
  const Json* names = json::member(entry, "name");
  const Json* domain = json::member(entry, "domain");
  const Json* topic = json::member(entry, "topic");
  // Domain and topic must be present as strings but may be empty.
  if (!modes || !modes->is_array() || !names || !names->is_object() || !domain ||
      !domain->is_string() || !topic || !topic->is_string()) {
    return std::nullopt;
  }

  BuiltinPreset preset;
  preset.id = *id;
  for (const Json& m : *modes) {
    // An unknown or repeated mode is passed over without rejecting the entry, so a preset stays
    // available in the modes that are understood.
    if (!m.is_string()) continue;
    const auto mode = fromString<ContextMode>(json::toQString(m));
    if (mode && !preset.modes.contains(*mode)) preset.modes.append(*mode);
  }
  // Without a mode presetsFor could never return the preset.
  if (preset.modes.isEmpty()) return std::nullopt;

  for (auto it = names->begin(); it != names->end(); ++it) {
    if (!it->is_string()) continue;
    QString name = cleanedName(json::toQString(*it));
    // The language key is stored as spelled; normalising is left to displayName. A name that
    // cleaning empties counts as missing.
    if (!name.isEmpty()) preset.name.insert(QString::fromStdString(it.key()), std::move(name));
  }
  // The key must be exactly "en" here. This gives displayName a last resort for every preset that
  // was read.
  if (!preset.name.contains(QString::fromLatin1(kEnglish))) return std::nullopt;

  preset.domain = json::toQString(*domain);
  preset.topic = json::toQString(*topic);
  return preset;
}

// Beyond this a time stamp has no date the application could show; such a value reads as none
// instead of overflowing the conversion.
constexpr double kMaxAbsSeconds = 8.64e12;

}  // namespace

std::optional<PresetCatalog> PresetCatalog::decode(QByteArrayView bytes) {
  // Checked before parsing, so oversized input costs no parse.
  if (bytes.size() > maxBytes) return std::nullopt;
  const auto doc = json::parse(bytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  const auto version = json::stringOrNone(*doc, "version");
  const Json* entries = json::member(*doc, "presets");
  if (!version || version->isEmpty() || !entries || !entries->is_array()) return std::nullopt;

  PresetCatalog catalog;
  catalog.version = *version;
  QSet<QString> seen;
  for (const Json& entry : *entries) {
    // Counts accepted presets, so bad and repeated entries do not use up the limit.
    if (catalog.presets.size() >= maxPresets) break;
    auto preset = readEntry(entry);
    // The first usable entry with an id wins. A rejected entry never reaches the set, so a later
    // good one with the same id is still taken.
    if (!preset || seen.contains(preset->id)) continue;
    seen.insert(preset->id);
    catalog.presets.append(std::move(*preset));
  }
  return catalog;
}

Json PresetCatalog::Cache::toJson() const {
  Json list = Json::array();
  for (const BuiltinPreset& p : presets) list.push_back(p.toJson());
  // Divided as a double to keep the milliseconds: 1500 ms is written as 1.5, and fetchedAt turns
  // it back into 1500.
  return Json{{"version", json::string(version)},
              {"fetchedAt", static_cast<double>(fetchedAt.toMSecsSinceEpoch()) / 1000.0},
              {"presets", std::move(list)}};
}

QByteArray PresetCatalog::cacheData(const QDateTime& fetchedAt) const {
  return json::dump(Cache{version, fetchedAt, presets}.toJson());
}

std::optional<QDateTime> PresetCatalog::fetchedAt(QByteArrayView inCache) {
  const auto doc = json::parse(inCache);
  if (!doc) return std::nullopt;
  const auto seconds = json::numberOrNone<double>(*doc, "fetchedAt");
  if (!seconds || std::fabs(*seconds) > kMaxAbsSeconds) return std::nullopt;
  // Rounded rather than truncated, because the product may land just below the whole millisecond.
  // With the limit above it is at most 8.64e15, well inside 64 bits.
  const auto ms = static_cast<qint64>(std::llround(*seconds * 1000.0));
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QList<BuiltinPreset> PresetCatalog::presetsFor(ContextMode mode) const {
  QList<BuiltinPreset> out;
  for (const BuiltinPreset& p : presets) {
    if (p.modes.contains(mode)) out.append(p);
  }
  return out;
}

std::optional<BuiltinPreset> PresetCatalog::preset(QStringView id) const {
  for (const BuiltinPreset& p : presets) {
    // decode keeps ids unique, so in a decoded catalogue the first match is the only one.
    if (p.id == id) return p;
  }
  return std::nullopt;
}

bool PresetCatalog::isValidID(QStringView id) {
  // Every allowed character is one UTF-16 unit, so units count scalars here.
  if (id.isEmpty() || id.size() > maxIDLength) return false;
  for (QChar c : id) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-')) return false;
  }
  return true;
}

QString PresetCatalog::displayName(const QMap<QString, QString>& names, QStringView language) {
  // Keys already in normal form go first, so they win over variants that normalise to them.
  QHash<QString, QString> lookup;
  for (auto it = names.begin(); it != names.end(); ++it) {
    const QString key = normalizedTag(it.key());
    if (key == it.key()) lookup.insert(key, it.value());
  }
  // Among variants with the same normal form, the first in the map's key order is kept. With
  // "PT_br" and "pt-br" both present, the latter's name was already entered by the first pass.
  for (auto it = names.begin(); it != names.end(); ++it) {
    const QString key = normalizedTag(it.key());
    if (!lookup.contains(key)) lookup.insert(key, it.value());
  }

  const QString tag = normalizedTag(language);
  if (auto it = lookup.constFind(tag); it != lookup.cend()) return *it;
  // Only the first subtag is tried next: "zh_Hant-TW" looks for "zh-hant-tw", then "zh", then
  // "en", but not "zh-hant".
  const QString primary = primarySubtag(tag);
  if (!primary.isEmpty()) {
    if (auto it = lookup.constFind(primary); it != lookup.cend()) return *it;
  }
  if (auto it = lookup.constFind(QString::fromLatin1(kEnglish)); it != lookup.cend()) return *it;
  return {};
}

QString PresetCatalog::uiTag(QStringView appLanguage, const QStringList& preferredLanguages) {
  const QString app = normalizedTag(appLanguage);
  for (const QString& entry : preferredLanguages) {
    const QString trimmedEntry = text::trimmedContext(entry);
    const QString primary = primarySubtag(normalizedTag(trimmedEntry));
    // The entry is returned with its region, so for the interface language "pt" an entry "pt_BR"
    // lets displayName find a Brazilian name first.
    if (!primary.isEmpty() && primary == app) return trimmedEntry;
  }
  return appLanguage.toString();
}

}  // namespace quor
