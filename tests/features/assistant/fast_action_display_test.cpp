/*
 * Checks how a fast action's title reaches the screen: a built-in action that still carries its
 * stored name is shown by a translated title, while a renamed or custom one keeps its own text,
 * and the target language is filled into either. Small hand-made string tables let the tests tell
 * a translated title from a stored name, and the shipped tables are then checked for the same
 * keys. The last test ties icon keys to drawable symbols, including the fallback used for an
 * unknown key.
 */
#include "QuorFeatures/assistant/fastactions/fast_action_display.h"

#include "QuorDesign/text/ice_symbols.h"
#include "core/localization/localizer.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace FastActionDisplay;

// An id missing from the defaults gives an empty action, not a failure here, so the expectations
// that use the result have to notice it.
FastAction builtIn(const char* id) {
  for (const FastAction& a : DefaultFastActions::all())
    if (a.id == QLatin1String(id)) return a;
  return {};
}

// Titles that differ from the stored names, so a test sees which one was shown.
struct Strings {
  Localizer strings;
  Strings() {
    strings.addTable("en", R"j({"desktop.fastAction.answer": "EN answer",
                               "desktop.fastAction.translateMy %@": "EN into %1 ({my_language})",
                               "desktop.fastAction.explain": "EN explain",
                               "desktop.fastAction.correct": "desktop.fastAction.correct"})j");
    strings.addTable("vi", R"j({"desktop.fastAction.answer": "VI answer",
                               "desktop.fastAction.translateMy %@": "VI sang %1",
                               "desktop.fastAction.explain": "desktop.fastAction.explain"})j");
  }
};

TEST(FastActionDisplay, BuiltInTitlesWhileTheStoredNameIsKept) {
  const Strings s;
  const FastAction translate = builtIn("translate-my");
  const FastAction answer = builtIn("answer");
  FastAction renamed = answer;
  renamed.name = "Reply in {my_language}, {my_language}";
  FastAction translateRenamed = translate;
  translateRenamed.name = "Say it in {my_language}";
  FastAction own{"custom-1", "", "Help me answer", "p", true, {}};
  FastAction spaced = answer;
  // One trailing space is enough to count as a rename, since the name has to match exactly.
  spaced.name += ' ';

  struct Case {
    FastAction action;
    QString ui, expected;
  };
  // The first row fills both %1 and {my_language} with German. Regional codes reduce to their
  // language, vi-VN and vi_VN to vi, while fr and an empty code fall to English. When the
  // Vietnamese title of explain is only its key, the stored name is shown, not the English title.
  const Case cases[] = {
      {translate, "en", "EN into German (German)"},
      {translate, "vi", "VI sang German"},
      {translate, "vi-VN", "VI sang German"},
      {answer, "fr", "EN answer"},
      {answer, "", "EN answer"},
      {answer, "en-GB", "EN answer"},
      {answer, "vi_VN", "VI answer"},
      {renamed, "vi", "Reply in German, German"},
      {translateRenamed, "en", "Say it in German"},
      // Not a built-in id, a changed name, or a title that is only its key.
      {own, "en", "Help me answer"},
      {spaced, "en", "Help me answer "},
      {builtIn("correct"), "en", "Correct my sentence"},
      {builtIn("explain"), "en", "EN explain"},
      {builtIn("explain"), "vi", "Explain this"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(name(c.action, c.ui, "German", s.strings), c.expected)
        << qPrintable(c.action.name) << qPrintable(c.ui);
}

TEST(FastActionDisplay, ShippedTablesHoldEveryTitle) {
  // Built without added tables, so the lookups below go to the application's own strings.
  const Localizer strings;
  const FastAction translate = builtIn("translate-my");
  const QString en = name(translate, "en", "Tiếng Việt", strings);
  const QString vi = name(translate, "vi", "Tiếng Việt", strings);
  EXPECT_TRUE(en.contains("Tiếng Việt")) << qPrintable(en);
  EXPECT_TRUE(vi.contains("Tiếng Việt")) << qPrintable(vi);
  // Different texts show that Vietnamese has its own title and did not fall back to English.
  EXPECT_NE(en, vi);
  for (const char* key : {kAnswerKey, kExplainKey, kTranslateMyKey, kCorrectKey}) {
    for (const char* lang : {"en", "vi"}) {
      EXPECT_TRUE(strings.hasKey(lang, key)) << lang << " " << key;
    }
  }
}

TEST(FastActionDisplay, TargetLanguageNameIsCapitalisedInTheInterfaceLanguage) {
  struct Case {
    const char* code;
    const char* ui;
    QString expected;
  };
  // The unknown code qq has no language name, so the code itself is shown with a capital.
  const Case cases[] = {
      {"de", "en", "German"},    {"vi", "vi", "Tiếng Việt"}, {"fr", "vi", "Tiếng Pháp"},
      {"pt", "fr", "Portugais"}, {"qq", "en", "Qq"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(targetLanguageName(LanguageCode::fromRaw(c.code), c.ui), c.expected) << c.code;

  const Localizer strings;
  EXPECT_EQ(rowName(FastAction{"x", "", "In {my_language}", "p", true, {}},
                    LanguageCode::fromRaw("ja"), "en", strings),
            "In Japanese");
}

TEST(FastActionIcon, KeysMapToSymbolsAndEverySymbolCanBeDrawn) {
  EXPECT_EQ(FastActionIcon::systemImage(u"psychology"), "brain");
  EXPECT_EQ(FastActionIcon::systemImage(u"quiz"), "questionmark.circle");
  // Keys match exactly: a capital letter or a trailing space already leads to the fallback.
  for (const char16_t* other : {u"Quiz", u"", u"quiz ", u"unknown"})
    EXPECT_EQ(FastActionIcon::systemImage(other), "sparkles");

  const auto table = FastActionIcon::table();
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table.front().material, QLatin1String("quiz"));
  EXPECT_EQ(table.back().material, QLatin1String("psychology"));
  // A default action whose icon key had no table entry would come out as sparkles, which this
  // catches.
  for (const FastAction& a : DefaultFastActions::all())
    EXPECT_NE(FastActionIcon::systemImage(a.icon), "sparkles") << qPrintable(a.icon);
  for (const auto& entry : table)
    EXPECT_TRUE(design::IceSymbols::glyph(QString(entry.symbol)).has_value())
        << entry.symbol.data();
  EXPECT_TRUE(design::IceSymbols::glyph(QString(FastActionIcon::kFallbackSymbol)).has_value());
}

}  // namespace
}  // namespace quor
