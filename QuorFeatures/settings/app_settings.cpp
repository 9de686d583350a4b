/*
 * Converts the settings value to and from its JSON object, works out first-launch values, and maps
 * stored topic texts to typed ids. Reading starts from a copy of the given defaults and takes
 * members through a MemberReader tied to the caller's StoredDocument, which is also handed the
 * members this code does not know. toJson writes just the members of the value, so anything kept
 * aside lives in the document and not here. A new member needs a line in toJson, one in read, and
 * its name in the list that closes read.
 */
#include "app_settings.h"

namespace quor {

namespace {

constexpr auto kMacPlatform = "macos";

// Also gives the default form passed to document.keep when the stored subtitle is no object, so
// its keys have to match those readSubtitle looks up.
Json subtitleJson(const SubtitleStyle& style) {
  return Json{{"fontSize", design::toString(style.fontSize).toStdString()},
              {"showOriginal", style.showOriginal},
              {"backgroundOpacity", style.backgroundOpacity}};
}

// Members fall back one by one: a bad fontSize takes the fallback's size while a readable
// showOriginal beside it still counts.
SubtitleStyle readSubtitle(const MemberReader& r, const SubtitleStyle& fallback) {
  SubtitleStyle s;
  s.fontSize = r.read(
      "fontSize", fallback.fontSize,
      [](const Json& v) -> std::optional<design::SubtitleFontSize> {
        if (!v.is_string()) return std::nullopt;
        return design::subtitleFontSizeFromString(json::toQString(v));
      },
      [](design::SubtitleFontSize f) { return design::toString(f).toStdString(); });
  s.showOriginal =
      r.read("showOriginal", fallback.showOriginal, json::asBool, [](bool b) { return b; });
  s.backgroundOpacity = r.read("backgroundOpacity", fallback.backgroundOpacity, json::asDouble,
                               [](double d) { return d; });
  // Has to name the same members as the reads above; r.path() files the leftovers under the
  // subtitle, not under the root.
  r.document().keepUnknown(r.path(), r.object(), {"fontSize", "showOriginal", "backgroundOpacity"});
  return s;
}

// Drops the error and moves the value out, because the decode callbacks given to MemberReader
// answer with an optional.
template <typename T>
std::optional<T> decoded(Decoded<T> d) {
  if (d) return std::move(*d);
  return std::nullopt;
}

// All or nothing: ["en", 3] gives none, so the whole default list stays, while [] is a valid empty
// list. Codes are not checked against the language catalogue here.
std::optional<QList<LanguageCode>> languageList(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  QList<LanguageCode> out;
  for (const Json& e : v) {
    if (!e.is_string()) return std::nullopt;
    out.append(LanguageCode::fromRaw(json::toQString(e)));
  }
  return out;
}

std::optional<QStringList> stringList(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  QStringList out;
  for (const Json& e : v) {
    if (!e.is_string()) return std::nullopt;
    out.append(json::toQString(e));
  }
  return out;
}

Json languageListJson(const QList<LanguageCode>& codes) {
  Json a = Json::array();
  for (const LanguageCode& c : codes) a.push_back(c.toJson());
  return a;
}

Json stringListJson(const QStringList& list) {
  Json a = Json::array();
  for (const QString& s : list) a.push_back(json::string(s));
  return a;
}

}  // namespace

// Writes the two keys that fromJson requires.
Json MeetingPair::toJson() const { return Json{{"from", from.toJson()}, {"to", to.toJson()}}; }

Decoded<MeetingPair> MeetingPair::fromJson(const Json& value) {
  if (!value.is_object())
    return std::unexpected(json::typeMismatch("meeting pair is not an object"));
  MeetingPair p;
  // Pairs each key with the address of the field it fills, so both go through the same checks. The
  // first failure returns its error, "from" before "to", and a half-filled pair never leaves the
  // function.
  for (auto [key, code] : {std::pair{"from", &p.from}, std::pair{"to", &p.to}}) {
    const Json* member = json::member(value, key);
    if (!member) return std::unexpected(json::keyNotFound(key));
    auto c = LanguageCode::fromJson(*member);
    if (!c) return std::unexpected(c.error());
    *code = *c;
  }
  return p;
}

// Without a match, or with an empty list, the fallback branch translates into English and sets the
// meeting pair to vi and en.
AppSettings AppSettings::defaults(const QString& platform, const QStringList& preferredLanguages) {
  std::optional<LanguageCode> chosen;
  for (const QString& tag : preferredLanguages) {
    const LanguageCode code(tag);
    // Stops at the first match, so the order of the user's preferences decides, not the order of
    // the catalogue.
    if (LanguageCatalog::soniox().contains(code)) {
      chosen = code;
      break;
    }
  }
  // Members not assigned below keep their initialisers; the optional ones stay empty, so the
  // consents read as false.
  AppSettings s;
  if (chosen) {
    s.pair = {SourceLanguage::automatic(), *chosen};
    // Keeps the two meeting languages different: a chosen "en" gives en to vi, any other choice,
    // say "vi", gives vi to en.
    s.meetingPair = {*chosen,
                     *chosen == LanguageCode("en") ? LanguageCode("vi") : LanguageCode("en")};
    s.entertainmentPair = {SourceLanguage::automatic(), *chosen};
  } else {
    s.pair = {SourceLanguage::automatic(), LanguageCode("en")};
    s.meetingPair = {LanguageCode("vi"), LanguageCode("en")};
    s.entertainmentPair = {SourceLanguage::automatic(), LanguageCode("en")};
  }
  // An exact comparison: any platform text other than "macos" starts with the microphone.
  s.audioSource = platform == QLatin1String(kMacPlatform) ? AudioSourceKind::systemAudio
                                                          : AudioSourceKind::microphone;
  return s;
}

// Parses on each call and leaves the stored text alone, so a topic that reads as none here is
// still written back by toJson.
std::optional<ContextPresetID> AppSettings::meetingTopic() const {
  return meetingTopicStored ? ContextPresetID::fromRawValue(*meetingTopicStored) : std::nullopt;
}

// Passing none empties the stored text, and toJson then omits the member.
void AppSettings::setMeetingTopic(const std::optional<ContextPresetID>& id) {
  meetingTopicStored = id ? std::optional<QString>(id->rawValue()) : std::nullopt;
}

std::optional<ContextPresetID> AppSettings::entertainmentTopic() const {
  return entertainmentTopicStored ? ContextPresetID::fromRawValue(*entertainmentTopicStored)
                                  : std::nullopt;
}

void AppSettings::setEntertainmentTopic(const std::optional<ContextPresetID>& id) {
  entertainmentTopicStored = id ? std::optional<QString>(id->rawValue()) : std::nullopt;
}

// Any mode other than entertainment falls to the meeting topic; setTopic has to branch the same
// way, or a topic would be stored under one mode and looked up under the other.
std::optional<ContextPresetID> AppSettings::topic(ContextMode mode) const {
  return mode == ContextMode::entertainment ? entertainmentTopic() : meetingTopic();
}

void AppSettings::setTopic(ContextMode mode, const std::optional<ContextPresetID>& id) {
  if (mode == ContextMode::entertainment) {
    setEntertainmentTopic(id);
  } else {
    setMeetingTopic(id);
  }
}

// quor::toJson is qualified because inside this member function the plain name finds
// AppSettings::toJson and hides the free one.
Json AppSettings::toJson() const {
  Json o{{"pair", pair.toJson()},
         {"meetingPair", meetingPair.toJson()},
         {"entertainmentPair", entertainmentPair.toJson()},
         {"recentLanguages", languageListJson(recentLanguages)},
         {"audioSource", quor::toJson(audioSource)},
         {"subtitle", subtitleJson(subtitle)},
         {"meetingDisplay", meetingDisplay.toJson()}};
  const std::pair<const char*, const std::optional<bool>*> flags[] = {
      {"autoOptimizeContext", &autoOptimizeContextStored},
      {"aiProcessingConsent", &aiProcessingConsentStored},
      {"aiChatConsent", &aiChatConsentStored},
      {"aiImageConsent", &aiImageConsentStored},
      {"aiTranscriptConsent", &aiTranscriptConsentStored}};
  // The first star follows the pointer, the second opens the optional. A stored false is therefore
  // written as false and stays distinct from a flag that was never set.
  for (const auto& [key, flag] : flags) {
    if (*flag) o[key] = **flag;
  }
  const std::pair<const char*, const std::optional<QString>*> texts[] = {
      {"meetingTopic", &meetingTopicStored},
      {"entertainmentTopic", &entertainmentTopicStored},
      {"assistantModel", &assistantModelStored}};
  for (const auto& [key, text] : texts) {
    if (*text) o[key] = json::string(**text);
  }
  // A stored empty list is written as [], although assistantModels() returns an empty list for the
  // absent case too.
  if (assistantModelsStored) o["assistantModels"] = stringListJson(*assistantModelsStored);
  return o;
}

AppSettings AppSettings::read(const Json& object, const AppSettings& defaults,
                              StoredDocument& document) {
  const MemberReader r(object, document);
  AppSettings s = defaults;
  const auto pairJson = [](const LanguagePair& p) { return p.toJson(); };
  const auto pairDecode = [](const Json& v) { return decoded(LanguagePair::fromJson(v)); };
  s.pair = r.read("pair", defaults.pair, pairDecode, pairJson);
  s.meetingPair = r.read(
      "meetingPair", defaults.meetingPair,
      [](const Json& v) { return decoded(MeetingPair::fromJson(v)); },
      [](const MeetingPair& p) { return p.toJson(); });
  s.entertainmentPair =
      r.read("entertainmentPair", defaults.entertainmentPair, pairDecode, pairJson);
  s.recentLanguages =
      r.read("recentLanguages", defaults.recentLanguages, languageList, languageListJson);
  s.audioSource = r.read(
      "audioSource", defaults.audioSource,
      [](const Json& v) { return decoded(audioSourceKindFromJson(v)); },
      [](AudioSourceKind k) { return quor::toJson(k); });

  // Three cases: an absent member leaves the default copied into s, an object is read member by
  // member under its own path, and any other kind goes to the document together with the default's
  // JSON.
  if (const Json* sub = r.find("subtitle"); sub && sub->is_object()) {
    s.subtitle =
        readSubtitle(MemberReader(*sub, document, r.pathOf("subtitle")), defaults.subtitle);
  } else if (sub) {
    document.keep(r.pathOf("subtitle"), *sub, subtitleJson(defaults.subtitle));
  }
  // The same three cases, but MeetingDisplay::read is given no fallback, so
  // defaults.meetingDisplay counts only when the member is absent or no object.
  if (const Json* md = r.find("meetingDisplay"); md && md->is_object()) {
    s.meetingDisplay =
        MeetingDisplay::read(MemberReader(*md, document, r.pathOf("meetingDisplay")));
  } else if (md) {
    document.keep(r.pathOf("meetingDisplay"), *md, defaults.meetingDisplay.toJson());
  }

  // No defaults are passed for the optional members: absence is a state of its own, which the
  // accessors turn into false or an empty list.
  s.autoOptimizeContextStored = r.readOptional<bool>("autoOptimizeContext", json::asBool);
  s.aiProcessingConsentStored = r.readOptional<bool>("aiProcessingConsent", json::asBool);
  s.aiChatConsentStored = r.readOptional<bool>("aiChatConsent", json::asBool);
  s.aiImageConsentStored = r.readOptional<bool>("aiImageConsent", json::asBool);
  s.aiTranscriptConsentStored = r.readOptional<bool>("aiTranscriptConsent", json::asBool);
  // Taken as plain text without parsing, so a topic id that fromRawValue does not recognise
  // survives a load and the next save.
  s.meetingTopicStored = r.readOptional<QString>("meetingTopic", json::asString);
  s.entertainmentTopicStored = r.readOptional<QString>("entertainmentTopic", json::asString);
  s.assistantModelStored = r.readOptional<QString>("assistantModel", json::asString);
  s.assistantModelsStored = r.readOptional<QStringList>("assistantModels", stringList);

  // The empty path stands for the root. Every member read above has to be listed, the nested
  // objects and the optional ones included.
  document.keepUnknown(
      {}, object,
      {"pair", "meetingPair", "entertainmentPair", "recentLanguages", "audioSource", "subtitle",
       "meetingDisplay", "autoOptimizeContext", "aiProcessingConsent", "aiChatConsent",
       "aiImageConsent", "aiTranscriptConsent", "meetingTopic", "entertainmentTopic",
       "assistantModel", "assistantModels"});
  return s;
}

}  // namespace quor
