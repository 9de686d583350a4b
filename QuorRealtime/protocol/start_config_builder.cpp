/*
 * Builds the start message in two steps: build fills a Payload from the request, the config and
 * the key, then Payload::toJson turns it into a JSON object that is dumped to text. Payload fields
 * that build does not set, such as the audio format and sample rate, go out with their defaults.
 * The one failure is a conversation without two different languages, found before any JSON is
 * made.
 */
#include "QuorRealtime/protocol/start_config_builder.h"

#include "core/session/enum_text.h"

namespace quor {

namespace {

constexpr auto kOneWay = u"one_way";
constexpr auto kTwoWay = u"two_way";

// Keeps the first occurrence of each code and the order of the rest.
QList<LanguageCode> withoutRepeats(const QList<LanguageCode>& codes) {
  QList<LanguageCode> unique;
  for (const auto& code : codes) {
    if (!unique.contains(code)) unique.push_back(code);
  }
  return unique;
}

}  // namespace

// toString looks its names up here, so a new StartConfigError case needs its own row.
constexpr EnumCase<StartConfigError> kStartConfigErrorNames[] = {
    {StartConfigError::conversationNeedsTwoLanguages, u"conversationNeedsTwoLanguages"},
};

QString toString(StartConfigError error) { return enumName(kStartConfigErrorNames, error); }

Json StartConfigBuilder::Payload::Translation::toJson() const {
  Json object = Json::object();
  object["type"] = json::string(type);
  // Only the languages that were set are written: build gives a one_way object just
  // target_language, and a two_way object language_a and language_b.
  if (languageA) object["language_a"] = languageA->toJson();
  if (languageB) object["language_b"] = languageB->toJson();
  if (targetLanguage) object["target_language"] = targetLanguage->toJson();
  return object;
}

Json StartConfigBuilder::Payload::toJson() const {
  // Json keeps its keys in a byte-wise sorted map, which is the order the service expects.
  Json object = Json::object();
  object["audio_format"] = json::string(audioFormat);
  object["sample_rate"] = sampleRate;
  object["num_channels"] = numChannels;
  object["enable_speaker_diarization"] = enableSpeakerDiarization;
  object["enable_language_identification"] = enableLanguageIdentification;
  if (apiKey) object["api_key"] = json::string(*apiKey);
  object["model"] = json::string(model);
  object["enable_endpoint_detection"] = enableEndpointDetection;
  object["max_endpoint_delay_ms"] = maxEndpointDelayMs;
  object["endpoint_sensitivity"] = endpointSensitivity;
  object["endpoint_latency_adjustment_level"] = endpointLatencyAdjustmentLevel;
  object["translation"] = translation.toJson();
  // Written even when empty, unlike the optional members; build puts in at least the target.
  Json hints = Json::array();
  for (const auto& code : languageHints) hints.push_back(code.toJson());
  object["language_hints"] = std::move(hints);
  if (context) object["context"] = context->toJson();
  return object;
}

std::expected<QString, StartConfigError> StartConfigBuilder::build(
    const SessionRequest& request, const RealtimeConfig& config,
    const std::optional<QString>& apiKey) {
  // Without a source code, subtitles go on with the target as the only hint, while a conversation
  // is refused.
  const std::optional<LanguageCode> source = request.pair().source.code();
  const LanguageCode& target = request.pair().target;

  Payload payload;
  switch (request.mode()) {
    case TranslationMode::subtitles:
      payload.translation.type = QString::fromUtf16(kOneWay);
      payload.translation.targetLanguage = target;
      payload.languageHints =
          source ? QList<LanguageCode>{*source, target} : QList<LanguageCode>{target};
      break;
    case TranslationMode::conversation:
      // The languages are compared by raw code, so a conversation from "en" to "en" is refused
      // just like one with no source.
      if (!source || source->rawValue == target.rawValue) {
        return std::unexpected(StartConfigError::conversationNeedsTwoLanguages);
      }
      payload.translation.type = QString::fromUtf16(kTwoWay);
      payload.translation.languageA = *source;
      payload.translation.languageB = target;
      // The target is listed first here, whereas subtitles list the source first; withoutRepeats
      // keeps either order.
      payload.languageHints = {target, *source};
      break;
  }
  // Subtitles from "en" into "en" would otherwise list the same hint twice.
  payload.languageHints = withoutRepeats(payload.languageHints);

  // An empty context counts as none, so toJson leaves the key out instead of writing an empty
  // value.
  if (request.context() && !request.context()->isEmpty()) payload.context = request.context();
  payload.apiKey = apiKey;
  payload.model = config.model;
  payload.enableEndpointDetection = config.enableEndpointDetection;
  payload.maxEndpointDelayMs = config.maxEndpointDelayMs;
  payload.endpointSensitivity = config.endpointSensitivity;
  payload.endpointLatencyAdjustmentLevel = config.endpointLatencyAdjustmentLevel;
  return QString::fromUtf8(json::dump(payload.toJson()));
}

}  // namespace quor
