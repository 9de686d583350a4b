/*
 * Checks the transcript value types: every field counts in equality, and captions and segments
 * survive a trip through JSON. Reading is strict about required members, types and the form of the
 * id, but treats an optional member that is null like one that is absent. Most segment tests start
 * from one fully filled fixture and change a single part, so a failure points at that part.
 */
#include "core/session/transcript_types.h"

#include <gtest/gtest.h>

using namespace quor;

namespace {

// Given in lower case on purpose, so the upper-case form written to JSON is visibly the work of
// toJson.
const QUuid kId = QUuid::fromString(u"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"_qs);

// Returned by value, so each test alters its own copy. Designated initialisers have to follow the
// declaration order of the members.
TranscriptSegment fullSegment() {
  return {.id = kId,
          .speaker = u"1"_qs,
          .original = {u"Hallo zusammen."_qs, LanguageCode("de")},
          .translation = CaptionText{u"Hello everyone."_qs, LanguageCode("en")},
          .startMs = 1200,
          .endMs = 3400};
}

}  // namespace

TEST(TokenKind, RawTexts) {
  EXPECT_EQ(toString(TokenKind::translation), u"translation"_qs);
  EXPECT_EQ(fromString<TokenKind>(u"original"), TokenKind::original);
  EXPECT_EQ(fromString<TokenKind>(u"Original"), std::nullopt);
}

TEST(TranscriptToken, EveryFieldTakesPartInEquality) {
  const TranscriptToken base{.text = u"Hi"_qs, .isFinal = true, .kind = TokenKind::original};
  TranscriptToken provisional = base;
  provisional.isFinal = false;
  TranscriptToken timed = base;
  // Setting 0 must already make a difference, so a start at 0 ms is not the same as the default.
  timed.startMs = 0;
  TranscriptToken translated = base;
  translated.kind = TokenKind::translation;
  TranscriptToken withSource = base;
  withSource.sourceLanguage = LanguageCode("en");
  // Each copy differs from the base in exactly one field, so a field left out of the comparison
  // shows up here.
  for (const auto& other : {provisional, timed, translated, withSource}) EXPECT_NE(base, other);
  EXPECT_EQ(base, TranscriptToken(base));
}

TEST(CaptionText, WritesLanguageOnlyWhenPresent) {
  const CaptionText bare{u"Hello"_qs, std::nullopt};
  EXPECT_EQ(json::dump(bare.toJson()), R"({"text":"Hello"})");
  EXPECT_EQ(CaptionText::fromJson(bare.toJson()), bare);

  const CaptionText withLanguage{u"Hola"_qs, LanguageCode::fromRaw(u"es-MX"_qs)};
  // The region in "es-MX" is written and read back unchanged, because neither direction normalises
  // the code.
  EXPECT_EQ(json::dump(withLanguage.toJson()), R"({"language":"es-MX","text":"Hola"})");
  EXPECT_EQ(CaptionText::fromJson(withLanguage.toJson()), withLanguage);

  auto nullLanguage = CaptionText::fromJson(Json::parse(R"({"text":"x","language":null})"));
  ASSERT_TRUE(nullLanguage);
  EXPECT_EQ(nullLanguage->language, std::nullopt);
  // In turn: no text, text of the wrong type, language of the wrong type, and a value that is no
  // object.
  for (const char* bad :
       {R"({"language":"en"})", R"({"text":1})", R"({"text":"x","language":2})", "\"x\""}) {
    EXPECT_FALSE(CaptionText::fromJson(Json::parse(bad))) << bad;
  }
}

TEST(TranscriptSegment, WritesTheUpperCaseIdAndRoundTrips) {
  const auto segment = fullSegment();
  const Json written = segment.toJson();
  EXPECT_EQ(written["id"], "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
  EXPECT_EQ(written["startMs"], 1200);
  // Going through the dumped text, rather than the Json value, also covers what serialising and
  // parsing do to the members.
  EXPECT_EQ(TranscriptSegment::fromJson(*json::parse(json::dump(written))), segment);
}

TEST(TranscriptSegment, OptionalMembersAreLeftOutAndMayBeNull) {
  auto segment = fullSegment();
  segment.speaker.reset();
  segment.translation.reset();
  const Json written = segment.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, _] : written.items()) keys.push_back(key);
  // Empty optionals leave no key at all instead of a null. The keys come out in alphabetical
  // order, not in the order of the struct.
  EXPECT_EQ(keys, (std::vector<std::string>{"endMs", "id", "original", "startMs"}));

  auto read =
      TranscriptSegment::fromJson(Json::parse(R"({"id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b",
      "speaker":null,"translation":null,"original":{"text":"a"},"startMs":0,"endMs":5})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, kId);
  EXPECT_EQ(read->speaker, std::nullopt);
  EXPECT_EQ(read->translation, std::nullopt);
}

TEST(TranscriptSegment, RefusesMissingOrBadMembers) {
  const auto base = fullSegment().toJson();
  for (const char* key : {"id", "original", "startMs", "endMs"}) {
    // A fresh copy for each round keeps exactly one member absent at a time.
    Json j = base;
    j.erase(key);
    auto read = TranscriptSegment::fromJson(j);
    ASSERT_FALSE(read) << key;
    EXPECT_EQ(read.error().kind, DecodeError::Kind::keyNotFound) << key;
  }
  // An id needs hyphens, no braces and only hex digits, so the final G is refused. Times must be
  // whole numbers and are not converted from strings. An optional member that is present with the
  // wrong type is an error, not an absent value.
  const std::pair<const char*, Json> bad[] = {
      {"id", "{6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B}"},
      {"id", "6F1C2A3B4D5E4F608A7B9C0D1E2F3A4B"},
      {"id", "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4G"},
      {"endMs", 1.5},
      {"startMs", "0"},
      {"speaker", 3},
      {"translation", "Hello"},
  };
  for (const auto& [key, value] : bad) {
    Json j = base;
    j[key] = value;
    EXPECT_FALSE(TranscriptSegment::fromJson(j)) << key << " " << value.dump();
  }
}

TEST(TranscriptSegment, IdTakesPartInEquality) {
  auto other = fullSegment();
  other.id = QUuid::createUuid();
  EXPECT_NE(fullSegment(), other);
}
