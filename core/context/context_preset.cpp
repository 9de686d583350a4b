/*
 * Converts context presets between their stored JSON, their identifiers and the context given to
 * the speech service. BuiltinPreset and CustomPreset are read with fromJson, and each turns into
 * the common ContextPreset through contextPreset. ManualContext::build then takes that form and
 * reduces it to a sanitised SonioxContext. Identifiers carry a prefix in text form, which tells
 * the two kinds apart when they are read back.
 */
#include "core/context/context_preset.h"

#include "core/context/custom_preset_file.h"
#include "core/context/preset_catalog.h"
#include "core/context/preset_text.h"
#include "core/text/text.h"

#include <QHashFunctions>

namespace quor {
namespace {

constexpr QStringView kBuiltinPrefix = u"builtin:";
constexpr QStringView kCustomPrefix = u"custom:";

}  // namespace

// Both directions of the conversion read this one table, so a mode added to the enum needs a row
// here to be written and read back.
constexpr EnumCase<ContextMode> kContextModeNames[] = {
    {ContextMode::meeting, u"meeting"},
    {ContextMode::entertainment, u"entertainment"},
};

QString toString(ContextMode mode) { return enumName(kContextModeNames, mode); }

template <>
std::optional<ContextMode> fromString<ContextMode>(QStringView text) {
  return enumCase(kContextModeNames, text);
}

// The reference points into the variant itself, so it is valid only while this identifier lives
// and is not reassigned.
const QString& ContextPresetID::id() const {
  return std::visit([](const auto& c) -> const QString& { return c.id; }, value);
}

QString ContextPresetID::rawValue() const {
  return (isBuiltin() ? kBuiltinPrefix : kCustomPrefix).toString() + id();
}

// Reverses rawValue, but also checks the rest of the text by the rule of its kind. Text with
// neither prefix, or with an identifier that its kind refuses, gives nullopt.
std::optional<ContextPresetID> ContextPresetID::fromRawValue(QStringView text) {
  if (text.startsWith(kBuiltinPrefix)) {
    const QStringView rest = text.sliced(kBuiltinPrefix.size());
    if (PresetCatalog::isValidID(rest)) return builtin(rest.toString());
    return std::nullopt;
  }
  if (text.startsWith(kCustomPrefix)) {
    const QStringView rest = text.sliced(kCustomPrefix.size());
    if (CustomPresetFile::isValidID(rest)) return custom(rest.toString());
  }
  return std::nullopt;
}

// The kind is hashed along with the text, so a built-in and a custom preset sharing the same id
// are not bound to collide.
size_t qHash(const ContextPresetID& id, size_t seed) noexcept {
  return qHashMulti(seed, id.isBuiltin(), id.id());
}

ContextPreset BuiltinPreset::contextPreset(QStringView language) const {
  return ContextPreset{
      .id = ContextPresetID::builtin(id),
      .name = PresetCatalog::displayName(name, language),
      .domain = domain,
      .topic = topic,
      .terms = {},
      .speakers = {},
      .modes = std::set<ContextMode>(modes.begin(), modes.end()),
  };
}

Json BuiltinPreset::toJson() const {
  Json modeList = Json::array();
  for (ContextMode m : modes) modeList.push_back(json::string(toString(m)));
  Json names = Json::object();
  for (auto it = name.begin(); it != name.end(); ++it) {
    names[it.key().toStdString()] = json::string(it.value());
  }
  return Json{{"id", json::string(id)},
              {"modes", std::move(modeList)},
              {"name", std::move(names)},
              {"domain", json::string(domain)},
              {"topic", json::string(topic)}};
}

// Stops at the first member that is absent or of the wrong type and returns that error, so a
// partly filled preset never reaches the caller.
Decoded<BuiltinPreset> BuiltinPreset::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("preset is not an object"));
  BuiltinPreset out;
  auto id = json::requireString(value, "id");
  if (!id) return std::unexpected(id.error());
  out.id = std::move(*id);

  const Json* modes = json::member(value, "modes");
  if (!modes) return std::unexpected(json::keyNotFound("modes"));
  if (!modes->is_array())
    return std::unexpected(json::typeMismatch("member \"modes\" is not an array"));
  for (const Json& m : *modes) {
    std::optional<ContextMode> mode;
    if (m.is_string()) mode = fromString<ContextMode>(json::toQString(m));
    // An entry that is not a string leaves mode empty too, so it is reported the same way as an
    // unknown name. One such entry refuses the whole preset; it is not skipped.
    if (!mode) return std::unexpected(json::dataCorrupted("unknown context mode"));
    out.modes.append(*mode);
  }

  const Json* names = json::member(value, "name");
  if (!names) return std::unexpected(json::keyNotFound("name"));
  if (!names->is_object())
    return std::unexpected(json::typeMismatch("member \"name\" is not an object"));
  for (auto it = names->begin(); it != names->end(); ++it) {
    if (!it->is_string()) return std::unexpected(json::typeMismatch("a name is not a string"));
    out.name.insert(QString::fromStdString(it.key()), json::toQString(*it));
  }

  auto domain = json::requireString(value, "domain");
  if (!domain) return std::unexpected(domain.error());
  out.domain = std::move(*domain);
  auto topic = json::requireString(value, "topic");
  if (!topic) return std::unexpected(topic.error());
  out.topic = std::move(*topic);
  return out;
}

// Custom presets store no modes, so both are filled in here and the preset fits either one.
ContextPreset CustomPreset::contextPreset() const {
  return ContextPreset{
      .id = ContextPresetID::custom(id),
      .name = name,
      .domain = domain,
      .topic = topic,
      .terms = terms,
      .speakers = speakers,
      .modes = {ContextMode::meeting, ContextMode::entertainment},
  };
}

Json CustomPreset::toJson() const {
  return Json{{"id", json::string(id)},
              {"name", json::string(name)},
              {"domain", json::string(domain)},
              {"topic", json::string(topic)},
              {"terms", json::string(terms)},
              {"speakers", json::string(speakers)},
              {"savedAt", savedAt}};
}

Decoded<CustomPreset> CustomPreset::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("preset is not an object"));
  CustomPreset out;
  // The table pairs each key with the address of a member of out, so out must stay in place until
  // the loop has filled them. The keys have to match those written by toJson.
  const std::pair<std::string_view, QString*> strings[] = {
      {"id", &out.id},       {"name", &out.name},   {"domain", &out.domain},
      {"topic", &out.topic}, {"terms", &out.terms}, {"speakers", &out.speakers},
  };
  for (const auto& [key, field] : strings) {
    auto s = json::requireString(value, key);
    if (!s) return std::unexpected(s.error());
    *field = std::move(*s);
  }
  auto savedAt = json::requireNumber<std::int64_t>(value, "savedAt");
  if (!savedAt) return std::unexpected(savedAt.error());
  out.savedAt = *savedAt;
  return out;
}

// Uses the domain, topic, speakers and terms of the preset; its id, name and modes do not enter
// the context. No preset gives no context.
std::optional<SonioxContext> ManualContext::build(const std::optional<ContextPreset>& preset) {
  if (!preset) return std::nullopt;
  QList<SonioxContext::Item> items;
  const std::pair<QString, const QString*> pairs[] = {
      {u"domain"_qs, &preset->domain},
      {u"topic"_qs, &preset->topic},
      {u"speakers"_qs, &preset->speakers},
  };
  // Items keep the order of the table, and a field that is blank after trimming adds none: a
  // preset with just a topic yields a single item.
  for (const auto& [key, value] : pairs) {
    QString v = text::trimmedContext(*value);
    if (!v.isEmpty()) items.append({key, std::move(v)});
  }
  QStringList terms = preset_text::splitTerms(preset->terms);

  SonioxContext context;
  // Empty lists leave their members unset, so the context does not carry empty ones.
  if (!items.isEmpty()) context.general = std::move(items);
  if (!terms.isEmpty()) context.terms = std::move(terms);
  SonioxContext clean = context.sanitized();
  // Checked after sanitising, because a context that had content before may have none left; the
  // caller then gets nullopt and not an empty context.
  if (clean.isEmpty()) return std::nullopt;
  return clean;
}

}  // namespace quor
