/*
 * Checks how a context of key/value items, terms and free text is cleaned, written to JSON and
 * read back. Cleaning goes through sanitized(), which hands back a new value, and its limits are
 * probed just below, at and above each edge with tables of rows. Writing and reading are checked
 * against each other and against literal JSON, including input that must be refused as a whole. An
 * absent field and an empty list are kept apart throughout, so the expected values use
 * std::nullopt where a field must vanish.
 */
#include "core/context/soniox_context.h"

#include <gtest/gtest.h>

using namespace quor;
using Item = SonioxContext::Item;

namespace {

QString letters(qsizetype n, QChar c = u'a') { return QString(n, c); }

}  // namespace

TEST(SonioxContext, EmptyContextStaysEmptyAndWritesTheEmptyObject) {
  const SonioxContext empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.sanitized(), SonioxContext{});
  EXPECT_EQ(empty.toJson(), Json::object());

  // Empty lists and no text are empty; a text of one space is content until sanitised.
  EXPECT_TRUE((SonioxContext{QList<Item>{}, QStringList{}, std::nullopt}.isEmpty()));
  const SonioxContext space{std::nullopt, std::nullopt, u" "_qs};
  EXPECT_FALSE(space.isEmpty());
  EXPECT_TRUE(space.sanitized().isEmpty());
  EXPECT_EQ(space.sanitized(), SonioxContext{});
}

TEST(SonioxContext, ItemsAreCleanedDeduplicatedAndCounted) {
  struct Row {
    const char* name;
    QList<Item> in;
    // std::nullopt means that the whole field goes when no item survives, instead of staying as an
    // empty list.
    std::optional<QList<Item>> out;
  };
  QList<Item> eight;
  for (int i = 0; i < 8; ++i) eight.append({QStringLiteral("k%1").arg(i), u"v"_qs});
  // Keys 1, 4 and 6 become blank, which leaves k0, k2, k3, k5 and k7. If blank keys counted
  // towards the six places, only k0, k2, k3 and k5 would remain, so k7 shows that blanks are
  // dropped before counting.
  QList<Item> threeBlankKeys = eight;
  threeBlankKeys[1].key = u"  "_qs;
  threeBlankKeys[4].key = u"\n"_qs;
  threeBlankKeys[6].key = u""_qs;
  QList<Item> fiveUsable;
  for (int i : {0, 2, 3, 5, 7}) fiveUsable.append(eight[i]);

  // The order of the steps matters: an item with a blank value has to go before its key is noted
  // as taken, or the later usable item with that key would be lost as a duplicate.
  const Row rows[] = {
      {"case-insensitive key, first wins",
       {{u"Topic"_qs, u"Finance"_qs}, {u" topic "_qs, u"Sport"_qs}},
       QList<Item>{{u"Topic"_qs, u"Finance"_qs}}},
      {"blank value frees its key",
       {{u"topic"_qs, u"   "_qs}, {u"topic"_qs, u"Sport"_qs}},
       QList<Item>{{u"topic"_qs, u"Sport"_qs}}},
      {"trimmed key and value",
       {{u"\u3000domain\t"_qs, u"\u0085law\u2029"_qs}},
       QList<Item>{{u"domain"_qs, u"law"_qs}}},
      // "É" precomposed and "E" + combining acute are one key.
      {"canonically equivalent keys",
       {{u"\u00C9tape"_qs, u"1"_qs}, {u"e\u0301tape"_qs, u"2"_qs}},
       QList<Item>{{u"\u00C9tape"_qs, u"1"_qs}}},
      {"eight usable, six kept", eight, eight.mid(0, 6)},
      {"blank keys take no place", threeBlankKeys, fiveUsable},
      {"nothing usable", {{u" "_qs, u"x"_qs}, {u"k"_qs, u""_qs}}, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SonioxContext{row.in}.sanitized().general, row.out) << row.name;
  }
}

TEST(SonioxContext, LengthsAreCountedInScalars) {
  const QString flag = u"\U0001F1EF\U0001F1F5"_qs;  // two scalars, four UTF-16 units
  struct Row {
    const char* name;
    QString key, value, expectedKey, expectedValue;
  };
  // In the first row 39 letters, a space and six letters make 46 scalars; the cut to 40 leaves a
  // trailing space, so a second trim gives 39. In the flag row the cut at 200 keeps one scalar of
  // the flag, which is left(2) in UTF-16 units: a character may be split, a surrogate pair may
  // not. A hundred flags are 200 scalars in 400 units, so only the x goes.
  const Row rows[] = {
      {"key cut then trimmed again", letters(39) + u" bcdefg"_qs, u"v"_qs, letters(39), u"v"_qs},
      {"key of 40 kept", letters(40), u"v"_qs, letters(40), u"v"_qs},
      {"value of 200 kept", u"k"_qs, letters(200), u"k"_qs, letters(200)},
      {"value of 201 loses one", u"k"_qs, letters(201), u"k"_qs, letters(200)},
      {"flag straddling scalar 200", u"k"_qs, letters(199) + flag, u"k"_qs,
       letters(199) + flag.left(2)},
      {"astral scalars count once", u"k"_qs, QString(flag).repeated(100) + u"x"_qs, u"k"_qs,
       QString(flag).repeated(100)},
  };
  for (const Row& row : rows) {
    const auto out = SonioxContext{QList<Item>{{row.key, row.value}}}.sanitized();
    // front() needs a list that is present, so a missing one ends the test here.
    ASSERT_TRUE(out.general) << row.name;
    EXPECT_EQ(out.general->front(), (Item{row.expectedKey, row.expectedValue})) << row.name;
  }
}

TEST(SonioxContext, TermsAndText) {
  QStringList many;
  for (int i = 0; i < 45; ++i) many.append(QStringLiteral("t%1").arg(i));
  EXPECT_EQ((SonioxContext{{}, many}.sanitized().terms), many.mid(0, 40));

  // Terms follow the same rule as item keys: compared trimmed and without case, with the first
  // spelling kept.
  EXPECT_EQ((SonioxContext{{}, QStringList{u"API"_qs, u"api "_qs, u"Api"_qs}}.sanitized().terms),
            QStringList{u"API"_qs});
  // The long term loses its last letter instead of being dropped, while the blank one disappears.
  EXPECT_EQ((SonioxContext{{}, QStringList{letters(81), u" "_qs}}.sanitized().terms),
            QStringList{letters(80)});
  EXPECT_EQ((SonioxContext{{}, QStringList{u""_qs, u"\t"_qs}}.sanitized().terms), std::nullopt);

  EXPECT_EQ((SonioxContext{{}, {}, u"\n\n\n"_qs}.sanitized().text), std::nullopt);
  // Cut to 1500, then trimmed again: the space at 1500 goes.
  const QString longText = letters(1499) + u" "_qs + letters(500, u'b');
  EXPECT_EQ((SonioxContext{{}, {}, longText}.sanitized().text), letters(1499));
}

TEST(SonioxContext, JsonWritesOnlyPresentFieldsAndReadsBack) {
  const SonioxContext full{QList<Item>{{u"topic"_qs, u"Q3 \"sales\""_qs}},
                           QStringList{u"EBITDA"_qs}, u"Quarterly call"_qs};
  const Json j = full.toJson();
  // Parsed values are compared, so the spacing of the written text does not matter.
  EXPECT_EQ(j, Json::parse(R"({"general":[{"key":"topic","value":"Q3 \"sales\""}],
                               "terms":["EBITDA"],"text":"Quarterly call"})"));
  EXPECT_EQ(SonioxContext::fromJson(j), full);
  EXPECT_EQ((SonioxContext{std::nullopt, std::nullopt, u"x"_qs}.toJson()),
            Json::parse(R"({"text":"x"})"));
}

// A null field reads as absent, an empty list stays a present empty list, and an unknown member is
// ignored. A single element of the wrong shape fails the whole read; it is not skipped.
TEST(SonioxContext, StrictReading) {
  struct Row {
    const char* json;
    std::optional<SonioxContext> expected;  // none: the read fails
  };
  const Row rows[] = {
      {R"({"general":null,"text":"hi"})", SonioxContext{std::nullopt, std::nullopt, u"hi"_qs}},
      {R"({"terms":[]})", SonioxContext{std::nullopt, QStringList{}, std::nullopt}},
      {R"({"other":1})", SonioxContext{}},
      {R"({"general":[{"key":"k"}]})", std::nullopt},
      {R"({"general":[{"key":"k","value":1}]})", std::nullopt},
      {R"({"general":["k"]})", std::nullopt},
      {R"({"general":{}})", std::nullopt},
      {R"({"terms":["a",2]})", std::nullopt},
      {R"({"text":3})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto read = SonioxContext::fromJson(Json::parse(row.json));
    // The row with only an unknown member expects an empty context, which is still a successful
    // read and so differs from std::nullopt.
    if (row.expected) {
      ASSERT_TRUE(read.has_value()) << row.json;
      EXPECT_EQ(*read, *row.expected) << row.json;
    } else {
      EXPECT_FALSE(read.has_value()) << row.json;
    }
  }
}
