/*
 * Checks how SonioxTokenMapper::map turns service tokens into transcript tokens: which are
 * dropped, how fields carry over, and how language tags are shortened. Inputs are built by token()
 * with only the text set, and the tests fill in the fields they are about.
 */
#include "QuorRealtime/transcript/soniox_token_mapper.h"

#include <gtest/gtest.h>

namespace {

using namespace quor;

SonioxToken token(const char* text) { return SonioxToken{.text = QString::fromUtf8(text)}; }

TEST(SonioxTokenMapper, DropsOnlyWholeLowerCaseControlTokens) {
  struct Row {
    const char* text;
    bool kept;
  };
  // A control token is the whole text, made of angle brackets around one or more lower-case ASCII
  // letters; a capital, space, digit or accented letter, or text beside it, makes it ordinary
  // text.
  const Row rows[] = {
      {"<end>", false}, {"<fin>", false}, {"<END>", true},  {"<End>", true},
      {"< end>", true}, {"<end> ", true}, {"x<end>", true}, {"<>", true},
      {"<e1>", true},   {"<", true},      {"Hello", true},  {"<\u00e9t\u00e9>", true},
  };
  for (const auto& row : rows) {
    auto t = token(row.text);
    t.isFinal = true;
    EXPECT_EQ(SonioxTokenMapper::map({t}).size(), row.kept ? 1 : 0) << row.text;
  }
}

TEST(SonioxTokenMapper, MapsFieldsInOrder) {
  SonioxToken a = token("Hola");
  a.isFinal = true;
  a.translationStatus = u"translation"_qs;
  a.language = u"ES-419"_qs;
  a.sourceLanguage = u"pt_BR"_qs;
  a.startMs = 120;
  a.endMs = 340;
  a.speaker = u"2"_qs;
  SonioxToken b = token(" world");  // no is_final: provisional
  b.translationStatus = u"original"_qs;
  SonioxToken c = token("!");
  c.translationStatus = u"none"_qs;
  c.isFinal = false;

  // Four tokens go in and three come out, since the end token vanishes without disturbing the
  // order. ES-419 and pt_BR shrink to es and pt, and a status of none maps to original.
  const auto mapped = SonioxTokenMapper::map({a, token("<end>"), b, c});
  ASSERT_EQ(mapped.size(), 3);
  EXPECT_EQ(mapped[0],
            (TranscriptToken{u"Hola"_qs, true, TokenKind::translation, 120, 340, u"2"_qs,
                             LanguageCode::fromRaw(u"es"_qs), LanguageCode::fromRaw(u"pt"_qs)}));
  EXPECT_EQ(mapped[1], (TranscriptToken{u" world"_qs, false, TokenKind::original}));
  EXPECT_EQ(mapped[2].kind, TokenKind::original);
  EXPECT_FALSE(mapped[2].isFinal);
}

// Tags are normalised exactly as the language code's own normalising constructor does.
TEST(SonioxTokenMapper, NormalisesLanguageTagsLikeLanguageCode) {
  // The expected value comes from LanguageCode itself, so the test holds the two in agreement and
  // fixes no results of its own. The tags include empty leading parts and combining marks right
  // after a letter or separator.
  const char* tags[] = {"en", "EN-us", "pt_BR",  "ZH-Hant-TW", "-x",         "_",
                        "",   "Ab-",   "A\r\nB", "\u00c9S-x",  "de\u0301-x", "-\u0301x"};
  for (const char* tag : tags) {
    SonioxToken t = token("x");
    t.language = QString::fromUtf8(tag);
    t.sourceLanguage = QString::fromUtf8(tag);
    const auto mapped = SonioxTokenMapper::map({t});
    ASSERT_EQ(mapped.size(), 1);
    EXPECT_EQ(mapped[0].language, LanguageCode(QStringView(QString::fromUtf8(tag)))) << tag;
    EXPECT_EQ(mapped[0].sourceLanguage, mapped[0].language) << tag;
  }
}

}  // namespace
