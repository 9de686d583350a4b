/*
 * Converts the desktop preferences to and from JSON, with small helpers that translate enums, the
 * topic and the quick actions in each direction. read fills a fresh value through a MemberReader,
 * clamps the numbers that have a range, and passes members it does not know to the StoredDocument.
 * toJson writes the value as held, without clamping.
 */
#include "desktop_settings.h"

#include <algorithm>

namespace quor {

namespace {

// E appears only in the return type, so callers have to name it. A text that matches no case gives
// none, and the reader then uses the default.
template <typename E>
std::optional<E> enumFrom(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return fromString<E>(json::toQString(v));
}

template <typename E>
std::string enumText(E e) {
  return toString(e).toStdString();
}

Json transcriptJson(const TranscriptStyle& t) {
  return Json{{"size", t.size},
              {"font", enumText(t.font)},
              {"colour", enumText(t.colour)},
              {"showOriginal", t.showOriginal}};
}

// Writes all five texts even when empty, because topicFrom rejects a topic that lacks one of them.
Json topicJson(const DesktopTopic& t) {
  Json o{{"name", json::string(t.name)},
         {"domain", json::string(t.domain)},
         {"topic", json::string(t.topic)},
         {"terms", json::string(t.terms)},
         {"speakers", json::string(t.speakers)}};
  if (t.presetID) o["presetID"] = json::string(*t.presetID);
  return o;
}

// All or nothing: a single missing or non-text field discards the whole topic, so no partly filled
// topic is returned.
std::optional<DesktopTopic> topicFrom(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  DesktopTopic t;
  for (auto [key, field] :
       {std::pair{"name", &t.name}, std::pair{"domain", &t.domain}, std::pair{"topic", &t.topic},
        std::pair{"terms", &t.terms}, std::pair{"speakers", &t.speakers}}) {
    auto s = json::requireString(v, key);
    if (!s) return std::nullopt;
    *field = *s;
  }
  // Two layers: an outer failure rejects the topic, while an inner none just leaves presetID
  // empty.
  auto preset = json::optionalString(v, "presetID");
  if (!preset) return std::nullopt;
  t.presetID = *preset;
  return t;
}

// An array is normalised on load, so the limits hold whatever was stored. An empty array gives an
// empty list and not the built-in actions; those return only when the value is absent or no array.
std::optional<QList<FastAction>> fastActionsFrom(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  QList<FastActionDraft> drafts;
  for (const Json& e : v) {
    // Elements that are not objects are stepped over.
    if (auto d = FastActionDraft::fromJson(e)) drafts.append(*d);
  }
  return FastActionRules::normalize(drafts);
}

Json fastActionsJson(const QList<FastAction>& actions) {
  Json a = Json::array();
  for (const FastAction& f : actions) a.push_back(f.toJson());
  return a;
}

// The encode step for numbers and flags, which Json takes as they are.
const auto asIs = [](auto v) { return v; };

}  // namespace

// One table serves both directions, so writing and reading cannot disagree. The texts are stored
// in documents: renaming one makes earlier values unreadable, and they fall back to the default.
constexpr EnumCase<DesktopSubtitleSize> kDesktopSubtitleSizeNames[] = {
    {DesktopSubtitleSize::medium, u"medium"},
    {DesktopSubtitleSize::large, u"large"},
};

QString toString(DesktopSubtitleSize size) { return enumName(kDesktopSubtitleSizeNames, size); }

template <>
std::optional<DesktopSubtitleSize> fromString<DesktopSubtitleSize>(QStringView text) {
  return enumCase(kDesktopSubtitleSizeNames, text);
}

double points(DesktopSubtitleSize size) { return size == DesktopSubtitleSize::large ? 32 : 24; }

// The three optional members are left out when empty; the others are always written, defaults
// included.
Json DesktopSettings::toJson() const {
  Json o{{"transcript", transcriptJson(transcript)},
         {"subtitleSize", enumText(subtitleSize)},
         {"subtitleOpacity", subtitleOpacity},
         {"assistantCollapsed", assistantCollapsed},
         {"lastSystemAudioPermission", enumText(lastSystemAudioPermission)},
         {"fastActions", fastActionsJson(fastActions)},
         {"interpreterEnabled", interpreterEnabled},
         {"interpreterReadsTheirs", interpreterReadsTheirs},
         {"interpreterReadsMine", interpreterReadsMine},
         {"interpreterOriginalLevel", enumText(interpreterOriginalLevel)}};
  if (topic) o["topic"] = topicJson(*topic);
  if (assistantModel) o["assistantModel"] = json::string(*assistantModel);
  if (virtualMicPromptedVersion) o["virtualMicPromptedVersion"] = *virtualMicPromptedVersion;
  return o;
}

DesktopSettings DesktopSettings::read(const Json& object, StoredDocument& document) {
  const MemberReader r(object, document);
  // d0 stays untouched as the source of fallbacks while d is filled. d also starts from the
  // defaults, which is what remains when "transcript" is absent.
  const DesktopSettings d0;
  DesktopSettings d;

  // An object is read under its own path so that its leftovers are filed there; any other kind is
  // kept whole, and d.transcript stays at its defaults.
  if (const Json* t = r.find("transcript"); t && t->is_object()) {
    const MemberReader tr(*t, document, r.pathOf("transcript"));
    const TranscriptStyle t0;
    // Clamped after reading, so a number out of range is pulled to the nearest end and not
    // replaced by the default: 50 becomes 36, 10 becomes 16, and a missing size gives 19.
    d.transcript.size = std::clamp(tr.read("size", t0.size, json::asDouble, asIs),
                                   TranscriptStyle::minSize, TranscriptStyle::maxSize);
    d.transcript.font = tr.read("font", t0.font, enumFrom<MeetingFont>, enumText<MeetingFont>);
    d.transcript.colour =
        tr.read("colour", t0.colour, enumFrom<MeetingColour>, enumText<MeetingColour>);
    d.transcript.showOriginal = tr.read("showOriginal", t0.showOriginal, json::asBool, asIs);
    document.keepUnknown(tr.path(), *t, {"size", "font", "colour", "showOriginal"});
  } else if (t) {
    document.keep(r.pathOf("transcript"), *t, transcriptJson(d0.transcript));
  }

  d.subtitleSize = r.read("subtitleSize", d0.subtitleSize, enumFrom<DesktopSubtitleSize>,
                          enumText<DesktopSubtitleSize>);
  // The same order here: a stored 0.1 becomes 0.3 and 1.5 becomes 1.0.
  d.subtitleOpacity = std::clamp(
      r.read("subtitleOpacity", d0.subtitleOpacity, json::asDouble, asIs), minOpacity, maxOpacity);
  d.assistantCollapsed = r.read("assistantCollapsed", d0.assistantCollapsed, json::asBool, asIs);
  d.lastSystemAudioPermission =
      r.read("lastSystemAudioPermission", d0.lastSystemAudioPermission,
             enumFrom<SystemAudioPermission>, enumText<SystemAudioPermission>);
  // A topic that topicFrom rejects leaves this empty, as there is no default topic to fall back
  // on.
  d.topic = r.readOptional<DesktopTopic>("topic", topicFrom);
  d.assistantModel = r.readOptional<QString>("assistantModel", json::asString);
  d.fastActions = r.read("fastActions", d0.fastActions, fastActionsFrom, fastActionsJson);
  d.interpreterEnabled = r.read("interpreterEnabled", d0.interpreterEnabled, json::asBool, asIs);
  d.interpreterReadsTheirs =
      r.read("interpreterReadsTheirs", d0.interpreterReadsTheirs, json::asBool, asIs);
  d.interpreterReadsMine =
      r.read("interpreterReadsMine", d0.interpreterReadsMine, json::asBool, asIs);
  d.interpreterOriginalLevel =
      r.read("interpreterOriginalLevel", d0.interpreterOriginalLevel,
             enumFrom<InterpreterOriginalLevel>, enumText<InterpreterOriginalLevel>);
  d.virtualMicPromptedVersion = r.readOptional<std::int64_t>(
      "virtualMicPromptedVersion", [](const Json& v) { return json::numberAs<std::int64_t>(v); });

  // Lists the members of the root only; those of "transcript" are handled in its own branch above.
  document.keepUnknown({}, object,
                       {"transcript", "subtitleSize", "subtitleOpacity", "assistantCollapsed",
                        "lastSystemAudioPermission", "topic", "assistantModel", "fastActions",
                        "interpreterEnabled", "interpreterReadsTheirs", "interpreterReadsMine",
                        "interpreterOriginalLevel", "virtualMicPromptedVersion"});
  return d;
}

}  // namespace quor
