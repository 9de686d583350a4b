/*
 * Checks the start message that StartConfigBuilder::build produces from a session request, a fixed
 * configuration and an optional key. One test compares the raw text, which pins key order and
 * spacing; others parse it through built() and look at single members. The rest cover the refusal
 * of a conversation without two languages and the raw spelling of context strings.
 */
#include "QuorRealtime/protocol/start_config_builder.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// These values reappear literally in the expected text of the whole-message test, so a change here
// must be made there too.
RealtimeConfig config() {
  RealtimeConfig c;
  c.model = "stt-rt-v3";
  c.enableEndpointDetection = true;
  c.maxEndpointDelayMs = 500;
  c.endpointSensitivity = 0.5;
  c.endpointLatencyAdjustmentLevel = 2;
  return c;
}

SessionRequest request(SourceLanguage source, const char* target, TranslationMode mode,
                       std::optional<SonioxContext> context = std::nullopt) {
  return SessionRequest(LanguagePair{std::move(source), LanguageCode(target)}, mode,
                        std::move(context));
}

// The key defaults to none, so callers can check that api_key is left out. EXPECT_TRUE is used
// since ASSERT_TRUE needs a function returning void; a failed build therefore goes on and yields a
// default Json instead of dereferencing an empty result.
Json built(const SessionRequest& r, std::optional<QString> key = std::nullopt) {
  const auto text = StartConfigBuilder::build(r, config(), key);
  EXPECT_TRUE(text.has_value());
  return text ? *json::parse(text->toUtf8()) : Json();
}

TEST(StartConfigBuilder, WritesTheWholeMessageWithSortedKeysAndNoWhiteSpace) {
  const auto text = StartConfigBuilder::build(
      request(SourceLanguage::specific("en"), "vi", TranslationMode::conversation), config(),
      QStringLiteral("k"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->toStdString(),
            R"({"api_key":"k","audio_format":"pcm_s16le","enable_endpoint_detection":true,)"
            R"("enable_language_identification":true,"enable_speaker_diarization":true,)"
            R"("endpoint_latency_adjustment_level":2,"endpoint_sensitivity":0.5,)"
            R"("language_hints":["vi","en"],"max_endpoint_delay_ms":500,"model":"stt-rt-v3",)"
            R"("num_channels":1,"sample_rate":16000,)"
            R"("translation":{"language_a":"en","language_b":"vi","type":"two_way"}})");
}

TEST(StartConfigBuilder, TranslationAndHintsFollowTheModeAndPair) {
  struct Case {
    const char* name;
    SessionRequest request;
    Json translation;
    Json hints;
  };
  // Automatic detection adds no hint, and a source equal to the target is listed once. Subtitles
  // put the source first, en then vi, while a conversation puts the target first: de with fr gives
  // fr, de.
  const Case cases[] = {
      {"subtitles from detection",
       request(SourceLanguage::automatic(), "vi", TranslationMode::subtitles),
       {{"target_language", "vi"}, {"type", "one_way"}},
       {"vi"}},
      {"subtitles from a language",
       request(SourceLanguage::specific("en"), "vi", TranslationMode::subtitles),
       {{"target_language", "vi"}, {"type", "one_way"}},
       {"en", "vi"}},
      {"subtitles into the same language",
       request(SourceLanguage::specific("vi"), "vi", TranslationMode::subtitles),
       {{"target_language", "vi"}, {"type", "one_way"}},
       {"vi"}},
      {"conversation",
       request(SourceLanguage::specific("de"), "fr", TranslationMode::conversation),
       {{"language_a", "de"}, {"language_b", "fr"}, {"type", "two_way"}},
       {"fr", "de"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json message = built(c.request);
    EXPECT_EQ(message["translation"], c.translation);
    EXPECT_EQ(message["language_hints"], c.hints);
    EXPECT_FALSE(message.contains("api_key"));
    EXPECT_FALSE(message.contains("context"));
  }
}

TEST(StartConfigBuilder, ConversationNeedsTwoDifferentLanguages) {
  // Both pairs are accepted for subtitles above; the two-way mode needs a known source that
  // differs from the target.
  const SessionRequest requests[] = {
      request(SourceLanguage::automatic(), "vi", TranslationMode::conversation),
      request(SourceLanguage::specific("vi"), "vi", TranslationMode::conversation),
  };
  for (const auto& r : requests) {
    EXPECT_EQ(StartConfigBuilder::build(r, config(), QStringLiteral("k")),
              std::unexpected(StartConfigError::conversationNeedsTwoLanguages));
  }
}

TEST(StartConfigBuilder, ContextIsWrittenOnlyWithContent) {
  // Lists that are present but empty count as no content, just like an absent context.
  const SonioxContext empty{.general = QList<SonioxContext::Item>{}, .terms = QStringList{}};
  EXPECT_FALSE(built(request(SourceLanguage::automatic(), "de", TranslationMode::subtitles, empty))
                   .contains("context"));

  const SonioxContext context{.general = QList<SonioxContext::Item>{{"domain", "Medizin"}},
                              .terms = QStringList{"CI/CD", "Müller"},
                              .text = std::nullopt};
  // The text is searched unparsed, since parsing would hide whether a slash or ü had been escaped.
  // The match runs on into the next key, which also shows that an absent text leaves no member
  // behind terms.
  const auto text = StartConfigBuilder::build(
      request(SourceLanguage::automatic(), "de", TranslationMode::subtitles, context), config(),
      std::nullopt);
  ASSERT_TRUE(text.has_value());
  // Slashes and non-ASCII text go out as they are; only JSON's own escapes apply.
  EXPECT_NE(
      text->indexOf(QStringLiteral(R"("context":{"general":[{"key":"domain","value":"Medizin"}],)"
                                   R"("terms":["CI/CD","Müller"]},"enable_endpoint_detection")")),
      -1)
      << text->toStdString();
}

}  // namespace
}  // namespace quor
