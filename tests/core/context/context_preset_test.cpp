/*
 * Checks the values behind context presets: modes, ids, display names, the two preset kinds and
 * the context built from them. Built-in and custom presets both convert to ContextPreset, and
 * ManualContext::build turns that shape into a SonioxContext. An id is stored as text whose prefix
 * tells the two kinds apart, and fromRawValue must accept what rawValue writes.
 */
#include "core/context/context_preset.h"

#include "core/context/custom_preset_file.h"
#include "core/context/preset_catalog.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace quor;
using Item = SonioxContext::Item;

TEST(ContextMode, TextFormsAreExact) {
  EXPECT_EQ(toString(ContextMode::entertainment), u"entertainment"_qs);
  EXPECT_EQ(fromString<ContextMode>(u"meeting"), ContextMode::meeting);
  // Matching is case-sensitive, so a capital letter makes the mode unknown.
  EXPECT_EQ(fromString<ContextMode>(u"Meeting"), std::nullopt);
  EXPECT_EQ(fromString<ContextMode>(u""), std::nullopt);
}

TEST(ContextPresetID, ReadsRawFormsByTheIdRules) {
  // Using a generated id here ties makeID to the rules for custom ids: if its format broke them,
  // the row that uses it would fail.
  const QString made = CustomPresetFile::makeID(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
  struct Row {
    QString raw;
    std::optional<ContextPresetID> expected;
  };
  // The two prefixes have different rules. A built-in id may have 40 characters and refuses
  // capitals and underscores; a custom id may have 128 scalars and refuses spaces, the no-break
  // space and control characters. Both refuse an empty id, and the prefix itself must be in lower
  // case.
  const Row rows[] = {
      {u"builtin:meeting-notes"_qs, ContextPresetID::builtin(u"meeting-notes"_qs)},
      {u"builtin:Meeting"_qs, std::nullopt},
      {u"builtin:"_qs, std::nullopt},
      {u"builtin:"_qs + QString(40, u'a'), ContextPresetID::builtin(QString(40, u'a'))},
      {u"builtin:"_qs + QString(41, u'a'), std::nullopt},
      {u"builtin:a_b"_qs, std::nullopt},
      {u"custom:"_qs + made, ContextPresetID::custom(made)},
      {u"custom:a b"_qs, std::nullopt},
      {u"custom:a\u00A0b"_qs, std::nullopt},
      {u"custom:a\u0001"_qs, std::nullopt},
      {u"custom:"_qs, std::nullopt},
      // Astral scalars count once: 128 of them are 256 UTF-16 units and still valid.
      {u"custom:"_qs + QString(u"\U0001F600"_qs).repeated(128),
       ContextPresetID::custom(QString(u"\U0001F600"_qs).repeated(128))},
      {u"custom:"_qs + QString(129, u'x'), std::nullopt},
      {u"Custom:abc"_qs, std::nullopt},
      {u"BUILTIN:abc"_qs, std::nullopt},
      // A custom id may look like a built-in one, and keeps its case.
      {u"custom:builtin:X"_qs, ContextPresetID::custom(u"builtin:X"_qs)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ContextPresetID::fromRawValue(row.raw), row.expected) << row.raw.toStdString();
  }

  const auto id = ContextPresetID::custom(u"abc"_qs);
  EXPECT_EQ(id.rawValue(), u"custom:abc"_qs);
  EXPECT_EQ(ContextPresetID::fromRawValue(id.rawValue()), id);
  EXPECT_NE(ContextPresetID::builtin(u"abc"_qs), id);
  // The kind has to feed the hash as well as equality, so that equal texts of different kinds do
  // not collide.
  EXPECT_NE(qHash(ContextPresetID::builtin(u"abc"_qs)), qHash(id));
}

TEST(PresetCatalog, DisplayNameNormalisesTags) {
  // The stored key has an underscore and capitals while requests come in other forms, so matching
  // has to level case, separators and outer spaces. pt-PT matches neither pt_BR nor a plain pt
  // name, so it falls back to en.
  const QMap<QString, QString> names{{u"en"_qs, u"Meeting"_qs}, {u"pt_BR"_qs, u"Reuni\u00E3o"_qs}};
  const std::pair<QString, QString> rows[] = {
      {u"pt-br"_qs, u"Reuni\u00E3o"_qs},
      {u"PT-BR"_qs, u"Reuni\u00E3o"_qs},
      {u" pt_br "_qs, u"Reuni\u00E3o"_qs},
      {u"pt-PT"_qs, u"Meeting"_qs},
      {u""_qs, u"Meeting"_qs},
  };
  for (const auto& [language, expected] : rows) {
    EXPECT_EQ(PresetCatalog::displayName(names, language), expected) << language.toStdString();
  }
  // The primary subtag is tried next.
  EXPECT_EQ(PresetCatalog::displayName({{u"en"_qs, u"E"_qs}, {u"de"_qs, u"D"_qs}}, u"de-AT"),
            u"D"_qs);
  // With no match and no English name the result is empty; the French name is not borrowed.
  EXPECT_EQ(PresetCatalog::displayName({{u"fr"_qs, u"F"_qs}}, u"de"), QString());
}

TEST(PresetCatalog, UiTagPicksThePreferredRegionOfTheAppLanguage) {
  struct Row {
    QString app;
    QStringList preferred;
    QString expected;
  };
  // The chosen tag comes from the preferred list, trimmed but otherwise as written, so " zh_Hans "
  // gives zh_Hans. If no preferred tag shares the app's language, the app tag comes back
  // untouched, spaces included. An empty app tag must not pick "-", whose language part is empty
  // too.
  const Row rows[] = {
      {u"zh"_qs, {u"en-US"_qs, u"zh-Hant-TW"_qs}, u"zh-Hant-TW"_qs},
      {u"zh"_qs, {u" zh_Hans "_qs}, u"zh_Hans"_qs},
      {u"pt-BR"_qs, {u"pt-BR"_qs}, u"pt-BR"_qs},
      {u" DE "_qs, {u"de-CH"_qs}, u"de-CH"_qs},
      {u" xx "_qs, {u"de-CH"_qs}, u" xx "_qs},
      {u""_qs, {u""_qs, u"-"_qs}, u""_qs},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PresetCatalog::uiTag(row.app, row.preferred), row.expected) << row.app.toStdString();
  }
}

TEST(Presets, ContextPresetShapes) {
  const BuiltinPreset builtin{u"law"_qs,
                              {ContextMode::entertainment, ContextMode::meeting},
                              {{u"en"_qs, u"Law"_qs}, {u"de"_qs, u"Recht"_qs}},
                              u"legal"_qs,
                              u"contracts"_qs};
  // de-DE finds the de name. The modes are listed here in another order than in the preset, which
  // makes no difference because ContextPreset holds them in a set.
  EXPECT_EQ(builtin.contextPreset(u"de-DE"),
            (ContextPreset{ContextPresetID::builtin(u"law"_qs),
                           u"Recht"_qs,
                           u"legal"_qs,
                           u"contracts"_qs,
                           {},
                           {},
                           {ContextMode::meeting, ContextMode::entertainment}}));

  const CustomPreset custom{u"c1"_qs, u"Mine"_qs, u"d"_qs, u"t"_qs, u"a, b"_qs, u"Ann"_qs, 7};
  const ContextPreset p = custom.contextPreset();
  EXPECT_EQ(p.id, ContextPresetID::custom(u"c1"_qs));
  EXPECT_EQ(p.terms, u"a, b"_qs);
  EXPECT_EQ(p.speakers, u"Ann"_qs);
  // A custom preset carries no modes of its own, so it is offered in both.
  EXPECT_EQ(p.modes, (std::set{ContextMode::meeting, ContextMode::entertainment}));
}

TEST(Presets, StrictJsonRoundTripsAndRequiresEveryMember) {
  const BuiltinPreset builtin{
      u"law"_qs, {ContextMode::meeting}, {{u"en"_qs, u"Law"_qs}}, u""_qs, u"t"_qs};
  EXPECT_EQ(BuiltinPreset::fromJson(builtin.toJson()), builtin);
  const CustomPreset custom{u"c1"_qs, u"Mine"_qs, u"d"_qs, u"t"_qs, u"x"_qs, u""_qs, -12};
  EXPECT_EQ(CustomPreset::fromJson(custom.toJson()), custom);

  // An empty string is a value and not a gap: the presets above round-trip with an empty domain or
  // speakers, yet erasing a member fails. Erasing one key from a fresh copy pins the failure on
  // that key.
  for (const char* key : {"id", "modes", "name", "domain", "topic"}) {
    Json j = builtin.toJson();
    j.erase(key);
    EXPECT_FALSE(BuiltinPreset::fromJson(j).has_value()) << key;
  }
  for (const char* key : {"id", "name", "domain", "topic", "terms", "speakers", "savedAt"}) {
    Json j = custom.toJson();
    j.erase(key);
    EXPECT_FALSE(CustomPreset::fromJson(j).has_value()) << key;
  }
  // One unknown mode fails the whole preset here, whereas PresetCatalog::decode drops a stray mode
  // and keeps the entry.
  Json badMode = builtin.toJson();
  badMode["modes"] = Json::parse(R"(["meeting","party"])");
  EXPECT_FALSE(BuiltinPreset::fromJson(badMode).has_value());
  Json hugeSavedAt = custom.toJson();
  // 1e300 is valid JSON but fits no 64-bit integer, and C++ leaves converting such a double
  // undefined, so it has to be refused before any conversion.
  hugeSavedAt["savedAt"] = 1e300;
  EXPECT_FALSE(CustomPreset::fromJson(hugeSavedAt).has_value());
}

TEST(ManualContext, BuildsItemsAndTermsFromAPreset) {
  auto preset = [](QString domain, QString topic, QString speakers, QString terms) {
    return ContextPreset{ContextPresetID::custom(u"x"_qs),
                         u"Name is not used"_qs,
                         domain,
                         topic,
                         terms,
                         speakers,
                         {}};
  };
  EXPECT_EQ(ManualContext::build(std::nullopt), std::nullopt);
  // Blank fields and a term list of bare commas give no context at all, not one with empty lists.
  EXPECT_EQ(ManualContext::build(preset(u" "_qs, u"\t"_qs, u""_qs, u" , ,"_qs)), std::nullopt);
  EXPECT_EQ(ManualContext::build(preset(u""_qs, u" Budget "_qs, u""_qs, u""_qs)),
            (SonioxContext{QList<Item>{{u"topic"_qs, u"Budget"_qs}}}));

  const auto full = ManualContext::build(preset(u"d"_qs, u"t"_qs, u"s"_qs, u"a, b,,  ,c"_qs));
  ASSERT_TRUE(full);
  // The items come in a fixed order: domain, topic, speakers.
  EXPECT_EQ(
      full->general,
      (QList<Item>{{u"domain"_qs, u"d"_qs}, {u"topic"_qs, u"t"_qs}, {u"speakers"_qs, u"s"_qs}}));
  EXPECT_EQ(full->terms, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
  EXPECT_EQ(full->text, std::nullopt);

  // Repeats keep the first form; a comma carrying a combining mark does not split.
  const auto terms = ManualContext::build(preset({}, {}, {}, u"Api,API,x,\u0301y"_qs));
  ASSERT_TRUE(terms);
  // U+0301 attaches to the comma before it, so the two form one character that is no longer a
  // plain separator. That leaves two terms, with API dropped as a repeat of Api.
  EXPECT_EQ(terms->terms, (QStringList{u"Api"_qs, u"x,\u0301y"_qs}));
}
