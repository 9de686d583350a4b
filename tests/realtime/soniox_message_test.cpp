/*
 * Feeds JSON text to SonioxMessage::decode and checks both outcomes: a filled message, or no value
 * at all. The first test compares decoded messages with hand-built ones, so members left out of an
 * expected value must come back at their defaults. The second passes a table of malformed inputs
 * through one loop and wants no message from them.
 */
#include "QuorRealtime/protocol/soniox_message.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(SonioxMessageDecode, ReadsTokensFinishedAndErrors) {
  // Unknown members such as extra and final_audio_proc_ms are passed over, and a null is_final
  // gives the same token as a missing one.
  const auto tokens = SonioxMessage::decode(
      R"({"tokens":[{"text":"Hel","is_final":true,"start_ms":120,"end_ms":300,"speaker":"1",)"
      R"("language":"en","extra":{"x":1}},{"text":"lo","translation_status":"translation",)"
      R"("source_language":"de","is_final":null}],"final_audio_proc_ms":900})");
  ASSERT_TRUE(tokens.has_value());
  const QList<SonioxToken> expected{
      {.text = "Hel",
       .isFinal = true,
       .startMs = 120,
       .endMs = 300,
       .speaker = "1",
       .language = "en"},
      {.text = "lo", .translationStatus = "translation", .sourceLanguage = "de"}};
  EXPECT_EQ(tokens->tokens, expected);
  EXPECT_FALSE(tokens->finished);
  EXPECT_FALSE(tokens->error.has_value());

  const auto finished = SonioxMessage::decode(R"({"finished":true})");
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(*finished, (SonioxMessage{.finished = true}));

  // An error frame drops whatever tokens it carried.
  const auto error = SonioxMessage::decode(
      R"({"error_code":503,"error_type":"unavailable","error_message":"try later",)"
      R"("tokens":[{"text":"a"}],"finished":true})");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, (SonioxMessage{.finished = true,
                                   .error = SonioxError{503, "unavailable", "try later"}}));

  // error_code alone is enough for an error; the null type and the absent message both become
  // nullopt.
  const auto bare = SonioxMessage::decode(R"({"error_code":400,"error_type":null})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->error, (SonioxError{400, std::nullopt, std::nullopt}));

  const auto empty = SonioxMessage::decode("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, SonioxMessage{});
}

TEST(SonioxMessageDecode, FailsAsAWhole) {
  // Null is no substitute for text, though it is accepted for is_final and error_type. The last
  // row is an ordinary literal because a raw string would hold the characters of \xff instead of
  // that byte.
  const char* const cases[] = {
      "",
      "not json",
      "[]",
      R"("text")",
      R"({"tokens":{"text":"a"}})",
      R"({"tokens":[{"text":"a"},{"is_final":true}]})",  // the first token is not kept either
      R"({"tokens":[{"text":"a","speaker":1}]})",
      R"({"tokens":[{"text":"a","is_final":"yes"}]})",
      R"({"tokens":[{"text":"a","start_ms":1.5}]})",
      R"({"tokens":[{"text":"a","end_ms":1e30}]})",  // out of range, never wrapped
      R"({"tokens":[{"text":null}]})",
      R"({"tokens":["a"]})",
      R"({"finished":1})",
      R"({"error_code":"429"})",
      R"({"error_code":429,"error_message":5})",
      "{\"tokens\":[{\"text\":\"\xff\"}]}",  // not UTF-8
  };
  for (const char* text : cases) {
    EXPECT_FALSE(SonioxMessage::decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace quor
