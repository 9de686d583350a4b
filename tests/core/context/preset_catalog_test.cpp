/*
 * Checks how PresetCatalog reads a published JSON document and its cached copy. decode has two
 * levels of strictness: a fault in the document itself gives no catalog, while a fault in one
 * entry drops that entry alone. The entry helper builds a valid preset object for the tests to
 * vary, and document wraps such objects with a version. The later tests follow a catalog through
 * cacheData and back, then look presets up by mode and id.
 */
#include "core/context/preset_catalog.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace quor;

namespace {

// The defaults form an entry that decode accepts, so a test changes only the part it is about.
Json entry(const char* id, Json modes = Json::parse(R"(["meeting"])"),
           Json name = Json::parse(R"({"en":"Name"})")) {
  return Json{{"id", id},
              {"modes", std::move(modes)},
              {"name", std::move(name)},
              {"domain", "d"},
              {"topic", "t"}};
}

QByteArray document(const Json& presets, Json version = "v1") {
  return json::dump(Json{{"version", std::move(version)}, {"presets", presets}});
}

std::optional<PresetCatalog> decodeEntries(const Json& presets) {
  return PresetCatalog::decode(document(presets));
}

// The English name of the only preset read from one entry, or none when the entry is skipped.
std::optional<QString> englishName(const QString& name) {
  Json names = Json::object();
  names["en"] = json::string(name);
  const auto catalog =
      decodeEntries(Json::array({entry("a", Json::parse(R"(["meeting"])"), names)}));
  // A refused document and a skipped entry both end up as none here, so a failed row does not tell
  // which of them happened.
  if (!catalog || catalog->presets.isEmpty()) return std::nullopt;
  return catalog->presets.front().name.value(u"en"_qs);
}

}  // namespace

TEST(PresetCatalog, UnusableDocumentsReadAsNothing) {
  // The version has to be a non-empty string, which rules out 0 and "", and presets has to be
  // present as an array.
  const char* bad[] = {
      "not json",
      "[]",
      R"({"version":0,"presets":[]})",
      R"({"version":"","presets":[]})",
      R"({"version":"v1"})",
      R"({"version":"v1","presets":{}})",
  };
  for (const char* doc : bad)
    EXPECT_EQ(PresetCatalog::decode(QByteArray(doc)), std::nullopt) << doc;

  // An empty preset list is a valid catalog. The version keeps its outer spaces, and the unknown
  // member x is ignored.
  const auto empty = PresetCatalog::decode(QByteArray(R"({"version":" v1 ","presets":[],"x":1})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->version, u" v1 "_qs);
  EXPECT_TRUE(empty->presets.isEmpty());
}

TEST(PresetCatalog, SizeCapIsInclusive) {
  // Pad with spaces so both documents are valid JSON of an exact size.
  QByteArray doc = document(Json::array({entry("a")}));
  doc.append(QByteArray(PresetCatalog::maxBytes - doc.size(), ' '));
  // Spelling the number out pins the constant: a changed maxBytes fails here, while the padding
  // above would simply follow it.
  ASSERT_EQ(doc.size(), 65536);
  EXPECT_TRUE(PresetCatalog::decode(doc));
  // The two documents differ by one trailing space, so only the size can be the reason that the
  // second is refused.
  doc.append(' ');
  EXPECT_EQ(PresetCatalog::decode(doc), std::nullopt);
}

TEST(PresetCatalog, BadEntriesAreSkipped) {
  struct Row {
    const char* name;
    Json entry;
    bool read;
  };
  // Starts from a fresh valid entry on each call, so a refusal comes from the one member that was
  // changed.
  auto with = [](const char* key, Json value) {
    Json e = entry("a");
    e[key] = std::move(value);
    return e;
  };
  auto without = [](const char* key) {
    Json e = entry("a");
    e.erase(key);
    return e;
  };
  // An empty domain is accepted, but a null one is not, nor is a missing topic. The name must be
  // under en itself, as en-US does not stand in for it, and a name made only of controls and
  // spaces counts as missing because nothing is left after cleaning.
  const Row rows[] = {
      {"valid", entry("a"), true},
      {"not an object", Json("a"), false},
      {"id with capital", entry("Abc"), false},
      {"id too long", entry("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), false},
      {"id missing", without("id"), false},
      {"modes only wrong", entry("a", Json::parse(R"(["Meeting", 42])")), false},
      {"modes not an array", entry("a", Json("meeting")), false},
      {"only en-US name",
       entry("a", Json::parse(R"(["meeting"])"), Json::parse(R"({"en-US":"N"})")), false},
      {"English name of controls and spaces",
       entry("a", Json::parse(R"(["meeting"])"), Json::parse(R"({"en":" \u0007\n\u202e "})")),
       false},
      {"name not an object", with("name", Json("N")), false},
      {"domain null", with("domain", nullptr), false},
      {"domain empty", with("domain", ""), true},
      {"topic missing", without("topic"), false},
      {"topic a number", with("topic", 3), false},
  };
  for (const Row& row : rows) {
    const auto catalog = decodeEntries(Json::array({row.entry}));
    // The catalog must exist even when its only entry is bad; just the number of presets changes.
    ASSERT_TRUE(catalog) << row.name;
    EXPECT_EQ(catalog->presets.size(), row.read ? 1 : 0) << row.name;
  }
}

TEST(PresetCatalog, EntryMembersAreReadAsPublished) {
  const auto catalog = decodeEntries(Json::array({
      Json{{"id", "x"},
           {"modes", Json::parse(R"(["entertainment","meeting","meeting",1])")},
           {"name", Json::parse(R"({"en":" Film ","de":"","fr":2,"pt_BR":"Filme"})")},
           {"domain", "  media  "},
           {"topic", ""},
           {"extra", true}},
  }));
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->presets.size(), 1);
  const BuiltinPreset& p = catalog->presets.front();
  // The published order stays, the repeated meeting is merged and the number 1 is dropped without
  // costing the entry.
  EXPECT_EQ(p.modes, (QList{ContextMode::entertainment, ContextMode::meeting}));
  // Names are trimmed, and translations that are empty or not strings are left out. The key pt_BR
  // stays as written.
  EXPECT_EQ(p.name, (QMap<QString, QString>{{u"en"_qs, u"Film"_qs}, {u"pt_BR"_qs, u"Filme"_qs}}));
  // Unlike names, domain and topic keep their text exactly, outer spaces included.
  EXPECT_EQ(p.domain, u"  media  "_qs);
  EXPECT_EQ(p.topic, u""_qs);
}

TEST(PresetCatalog, NamesAreCleanedAndCutOnWholeCharacters) {
  const QString family =
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;  // 5 scalars, one character
  struct Row {
    const char* name;
    QString in;
    QString out;
  };
  // The limit is 60 scalars, cut between whole characters. 58 letters plus a 5-scalar emoji make
  // 63, so the whole emoji goes; 55 plus 5 make exactly 60, so it stays and the b is cut. In the
  // last row the space is number 60 and is trimmed after the cut, which leaves 59. The joiner
  // U+200D must survive cleaning because it holds the emoji together.
  const Row rows[] = {
      {"70 letters", QString(70, u'a'), QString(60, u'a')},
      {"emoji straddling 60", QString(58, u'a') + family, QString(58, u'a')},
      {"emoji ending at 60", QString(55, u'a') + family + u"b"_qs, QString(55, u'a') + family},
      {"override removed, joiner kept", u"\u202Eab"_qs + family, u"ab"_qs + family},
      {"all twelve direction controls",
       u"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069x"_qs, u"x"_qs},
      {"controls removed before trimming", u"\u0001 x\ty \u0085"_qs,
       u"xy"_qs},  // Otherwise the cached name, read again, would lose its space at the next start.
      {"space left at the cut trimmed", QString(59, u'a') + u" bc"_qs, QString(59, u'a')},
  };
  for (const Row& row : rows) EXPECT_EQ(englishName(row.in), row.out) << row.name;
}

TEST(PresetCatalog, FirstIdWinsAndAtMostHundredAreRead) {
  Json dupes =
      Json::array({entry("a", Json::parse(R"(["meeting"])"), Json::parse(R"({"en":"First"})")),
                   entry("a", Json::parse(R"(["meeting","entertainment"])"),
                         Json::parse(R"({"en":"Second","de":"Zweite"})"))});
  const auto first = decodeEntries(dupes);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->presets.size(), 1);
  // The second entry is valid too, but its id is taken, so its name does not replace the first
  // one.
  EXPECT_EQ(first->presets.front().name.value(u"en"_qs), u"First"_qs);

  Json many = Json::array();
  many.push_back(entry("Bad"));  // skipped entries take no place
  // Not "p" + std::to_string(i): g++ 12 at -O3 warns falsely on that (-Wrestrict).
  for (int i = 0; i < 150; ++i) {
    many.push_back(entry(QStringLiteral("p%1").arg(i).toStdString().c_str()));
  }
  const auto capped = decodeEntries(many);
  ASSERT_TRUE(capped);
  ASSERT_EQ(capped->presets.size(), 100);
  EXPECT_EQ(capped->presets.front().id, u"p0"_qs);
  // "Bad" is refused for its capital letter. If it used up a place, the last preset would be p98
  // instead of p99.
  EXPECT_EQ(capped->presets.back().id, u"p99"_qs);
}

TEST(PresetCatalog, CacheReadsBack) {
  // The quotes, the non-ASCII letter, the leading space and the empty topic are there to show that
  // escaping and reading back lose nothing.
  const PresetCatalog catalog{u"2025-03"_qs,
                              {BuiltinPreset{u"a"_qs,
                                             {ContextMode::meeting},
                                             {{u"en"_qs, u"A \"q\""_qs}, {u"de"_qs, u"\u00C4"_qs}},
                                             u" d"_qs,
                                             u""_qs},
                               BuiltinPreset{u"b"_qs,
                                             {ContextMode::entertainment, ContextMode::meeting},
                                             {{u"en"_qs, u"B"_qs}},
                                             u"x"_qs,
                                             u"y"_qs}}};
  const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1740787200250, Qt::UTC);
  const QByteArray cache = catalog.cacheData(stamp);
  // The cache is an ordinary catalog document with one more member, so the same decode reads it
  // and skips fetchedAt.
  EXPECT_EQ(PresetCatalog::decode(cache), catalog);
  EXPECT_EQ(PresetCatalog::fetchedAt(cache), stamp);
  // The stamp is stored in seconds with the milliseconds as a fraction: 1740787200250 ms becomes
  // 1740787200.25. A quarter is exact in binary, so comparing for equality works.
  EXPECT_EQ(json::parse(cache)->at("fetchedAt"), 1740787200.25);
}

TEST(PresetCatalog, FetchedAtReadsOnlyUsableNumbers) {
  // Negative and fractional values are usable: -1.5 seconds is 1500 ms before 1970.
  EXPECT_EQ(PresetCatalog::fetchedAt(QByteArray(R"({"fetchedAt":-1.5})")),
            QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC));
  // A quoted number and a boolean are not taken as numbers, and 1e300 is beyond what a time in
  // 64-bit milliseconds can hold.
  for (const char* doc : {"x", "[1]", "{}", R"({"fetchedAt":"1"})", R"({"fetchedAt":true})",
                          R"({"fetchedAt":1e300})"}) {
    EXPECT_EQ(PresetCatalog::fetchedAt(QByteArray(doc)), std::nullopt) << doc;
  }
}

TEST(PresetCatalog, Lookups) {
  const PresetCatalog catalog{
      u"v"_qs,
      {BuiltinPreset{u"a"_qs, {ContextMode::entertainment}, {{u"en"_qs, u"A"_qs}}, {}, {}},
       BuiltinPreset{u"b"_qs,
                     {ContextMode::meeting, ContextMode::entertainment},
                     {{u"en"_qs, u"B"_qs}},
                     {},
                     {}}}};
  // Matches come back in catalog order. b is found although entertainment is only its second mode.
  EXPECT_EQ(catalog.presetsFor(ContextMode::entertainment), catalog.presets);
  EXPECT_EQ(catalog.presetsFor(ContextMode::meeting), QList{catalog.presets[1]});
  EXPECT_EQ(catalog.preset(u"b"), catalog.presets[1]);
  // Ids are compared with case, so B does not find b.
  EXPECT_EQ(catalog.preset(u"B"), std::nullopt);
  // A mode that no preset has gives an empty list.
  EXPECT_TRUE(
      (PresetCatalog{u"v"_qs, {catalog.presets[0]}}.presetsFor(ContextMode::meeting).isEmpty()));
}
