/*
 * Pins down how language codes, the code catalog and source/target pairs are built, compared and
 * read from JSON. The normalising constructor shortens and lower-cases its text, while fromRaw and
 * fromJson keep it as given; equality then compares the stored text, so the two routes can give
 * unequal codes for one language. The pair tests build on the source tests, since a pair embeds
 * its source as a one-key object beside a plain target string.
 */
#include "core/session/languages.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quor;

TEST(LanguageCode, NormalisingConstructorCutsAndLowerCases) {
  // The text is cut at the first hyphen or underscore and then lower-cased, so a leading separator
  // leaves an empty code. A space is not a separator, which keeps "en US" whole.
  const std::pair<QString, QString> rows[] = {
      {u"en-US"_qs, u"en"_qs},
      {u"pt_BR"_qs, u"pt"_qs},
      {u"ZH-Hant-TW"_qs, u"zh"_qs},
      {u""_qs, u""_qs},
      {u"-x"_qs, u""_qs},
      {u"en US"_qs, u"en us"_qs},
      {u"_"_qs, u""_qs},
      // Full lower-casing: one upper-case scalar may become two.
      {u"\u0130T"_qs, u"i\u0307t"_qs},
      // A hyphen carrying a combining mark is one cluster, not a separator.
      {u"ab-\u0301c-d"_qs, u"ab-\u0301c"_qs},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(LanguageCode(QStringView(input)).rawValue, expected) << input.toStdString();
  }
  EXPECT_EQ(LanguageCode("EN-gb").rawValue, u"en"_qs);
}

TEST(LanguageCode, RawConstructorKeepsTheTextAndEqualityIsExact) {
  const auto raw = LanguageCode::fromRaw(u"EN"_qs);
  EXPECT_EQ(raw.rawValue, u"EN"_qs);
  EXPECT_NE(raw, LanguageCode("EN"));
  EXPECT_EQ(LanguageCode("EN"), LanguageCode::fromRaw(u"en"_qs));

  const QSet<LanguageCode> set{LanguageCode("en"), LanguageCode::fromRaw(u"EN"_qs),
                               LanguageCode("en-US")};
  // "en" and "en-US" normalise to the same code, while the raw "EN" stays distinct, so three
  // inputs leave two entries.
  EXPECT_EQ(set.size(), 2);
}

TEST(LanguageCode, RightToLeftFromLocaleData) {
  for (const char* code : {"ar", "fa", "he", "ur"})
    EXPECT_TRUE(LanguageCode(code).isRightToLeft()) << code;
  int rtl = 0;
  for (const auto& code : LanguageCatalog::soniox()) rtl += code.isRightToLeft() ? 1 : 0;
  // This ties the whole catalog to four right-to-left codes; adding another such language means
  // updating the number.
  EXPECT_EQ(rtl, 4);
  for (const char* code : {"en", "", "xx", "de-CH"}) {
    EXPECT_FALSE(LanguageCode::fromRaw(QString::fromUtf8(code)).isRightToLeft()) << code;
  }
  // The first letter is an a with an umlaut, so this must not be taken for "ar".
  EXPECT_FALSE(LanguageCode::fromRaw(u"\u00e4r"_qs).isRightToLeft());
}

TEST(LanguageCode, JsonIsTheRawString) {
  auto read = LanguageCode::fromJson(Json("en-US"));
  ASSERT_TRUE(read);
  // The region survives here, although the constructor would have cut it off.
  EXPECT_EQ(read->rawValue, u"en-US"_qs);
  EXPECT_EQ(json::dump(LanguageCode("de").toJson()), R"("de")");
  EXPECT_FALSE(LanguageCode::fromJson(Json(1)));
  EXPECT_FALSE(LanguageCode::fromJson(Json()));
}

TEST(LanguageCatalog, HoldsSixtyCodesInOrder) {
  const auto& list = LanguageCatalog::soniox();
  ASSERT_EQ(list.size(), 60);
  EXPECT_EQ(list.front(), LanguageCode("af"));
  EXPECT_EQ(list.back(), LanguageCode("cy"));
  const auto no = list.indexOf(LanguageCode("no"));
  // indexOf gives -1 for an absent value, so this assertion guards the neighbour lookups below.
  ASSERT_GT(no, 0);
  EXPECT_EQ(list[no - 1], LanguageCode("mr"));
  EXPECT_EQ(list[no + 1], LanguageCode("fa"));
  // A set drops duplicates, so an equal size proves that each code is listed once.
  EXPECT_EQ(QSet<LanguageCode>(list.begin(), list.end()).size(), 60);
  // Equal addresses show that repeated calls return one shared list rather than a copy.
  EXPECT_EQ(&list, &LanguageCatalog::soniox());
}

TEST(SourceLanguage, ReadsTheOneKeyForm) {
  auto autoSource = SourceLanguage::fromJson(Json::parse(R"({"auto":{}})"));
  ASSERT_TRUE(autoSource);
  EXPECT_TRUE(autoSource->isAuto());

  auto specific = SourceLanguage::fromJson(Json::parse(R"({"specific":{"_0":"de"}})"));
  ASSERT_TRUE(specific);
  EXPECT_EQ(*specific, SourceLanguage::specific(LanguageCode("de")));

  auto raw = SourceLanguage::fromJson(Json::parse(R"({"specific":{"_0":"en-US"}})"));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->code(), LanguageCode::fromRaw(u"en-US"_qs));

  // Keys that name no case are not counted, so "auto" is still the only case key here.
  auto ignoresOthers = SourceLanguage::fromJson(Json::parse(R"({"auto":{},"other":1})"));
  ASSERT_TRUE(ignoresOthers);
  EXPECT_TRUE(ignoresOthers->isAuto());
}

TEST(SourceLanguage, RefusesBadObjects) {
  // No case key, two case keys and only an unknown key all end in the same error, because each
  // leaves a count other than one.
  for (const char* text : {"{}", R"({"auto":{},"specific":{"_0":"de"}})", R"({"other":{}})"}) {
    auto bad = SourceLanguage::fromJson(Json::parse(text));
    ASSERT_FALSE(bad) << text;
    EXPECT_EQ(bad.error().kind, DecodeError::Kind::typeMismatch) << text;
    EXPECT_EQ(bad.error().description, kInvalidCaseKeyCount) << text;
  }
  for (const char* text :
       {R"({"auto":1})", R"({"specific":{}})", R"({"specific":{"_0":5}})", R"("auto")"}) {
    EXPECT_FALSE(SourceLanguage::fromJson(Json::parse(text))) << text;
  }
}

TEST(SourceLanguage, EqualityAndHash) {
  EXPECT_EQ(SourceLanguage::automatic(), SourceLanguage{});
  // An empty specific code is still a choice of its own and must not collapse into automatic.
  EXPECT_NE(SourceLanguage::automatic(), SourceLanguage::specific(LanguageCode("")));
  EXPECT_NE(SourceLanguage::specific(LanguageCode("en")),
            SourceLanguage::specific(LanguageCode("de")));
  // Equal values must hash alike, or lookups in hashed containers would miss them.
  EXPECT_EQ(qHash(SourceLanguage::specific(LanguageCode("en"))),
            qHash(SourceLanguage::specific(LanguageCode::fromRaw(u"en"_qs))));
}

TEST(LanguagePair, RoundTripsForBothSources) {
  const LanguagePair pairs[] = {
      {SourceLanguage::automatic(), LanguageCode("de")},
      {SourceLanguage::specific(LanguageCode("en")), LanguageCode("ja")},
  };
  for (const auto& pair : pairs) {
    const QByteArray text = json::dump(pair.toJson());
    auto read = LanguagePair::fromJson(*json::parse(text));
    ASSERT_TRUE(read) << text.toStdString();
    EXPECT_EQ(*read, pair);
  }
  EXPECT_EQ(json::dump(pairs[1].toJson()), R"({"source":{"specific":{"_0":"en"}},"target":"ja"})");
}

TEST(LanguagePair, RequiresBothMembers) {
  for (const char* text : {R"({"source":{"auto":{}}})", R"({"target":"de"})",
                           R"({"source":{},"target":"de"})", "[]"}) {
    EXPECT_FALSE(LanguagePair::fromJson(Json::parse(text))) << text;
  }
  auto missing = LanguagePair::fromJson(Json::parse(R"({"target":"de"})"));
  // An absent member is reported as keyNotFound, whereas a source object without a case key gives
  // typeMismatch.
  EXPECT_EQ(missing.error().kind, DecodeError::Kind::keyNotFound);
}
