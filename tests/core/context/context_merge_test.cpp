/*
 * Checks how ContextMerge::merge joins a manual and an ai context, either of which may be absent.
 * The helpers fill one member of SonioxContext and leave the rest at their defaults, so most table
 * rows exercise a single member. Manual input has precedence for items and terms, ai input for
 * text, and a merge that leaves nothing usable gives no context.
 */
#include "core/context/context_merge.h"

#include <gtest/gtest.h>

using namespace quor;
using Item = SonioxContext::Item;

namespace {

SonioxContext items(QList<Item> general) { return SonioxContext{std::move(general)}; }
SonioxContext terms(QStringList t) { return SonioxContext{std::nullopt, std::move(t)}; }
SonioxContext text(QString t) { return SonioxContext{std::nullopt, std::nullopt, std::move(t)}; }

}  // namespace

TEST(ContextMerge, OneSideAlone) {
  EXPECT_EQ(ContextMerge::merge(std::nullopt, std::nullopt), std::nullopt);
  const SonioxContext ai{QList<Item>{{u" topic "_qs, u" Sport "_qs}}, QStringList{u"goal"_qs},
                         u"x"_qs};
  // A lone side is still cleaned, so the expected value is the sanitized form and not ai itself.
  EXPECT_EQ(ContextMerge::merge(std::nullopt, ai), ai.sanitized());
  EXPECT_EQ(ContextMerge::merge(ai, std::nullopt), ai.sanitized());
  EXPECT_EQ(ContextMerge::merge(text(u" "_qs), std::nullopt), std::nullopt);
}

TEST(ContextMerge, ManualWinsItemsAndTermsAiWinsText) {
  struct Row {
    const char* name;
    SonioxContext manual, ai;
    std::optional<SonioxContext> expected;
  };
  // Seven manual items meet a bound of six: m0 to m5 stay, m6 is cut, and no ai item gets in.
  QList<Item> seven, three;
  for (int i = 0; i < 7; ++i) seven.append({QStringLiteral("m%1").arg(i), u"v"_qs});
  for (int i = 0; i < 3; ++i) three.append({QStringLiteral("a%1").arg(i), u"v"_qs});

  // Keys match after trimming and without regard to case. A manual topic with a blank value still
  // blocks the ai topic and then drops out itself, which leaves nothing.
  const Row rows[] = {
      {"manual keys first, case and spaces ignored",
       items({{u"domain"_qs, u"law"_qs}, {u"topic"_qs, u"tax"_qs}}),
       items({{u" TOPIC "_qs, u"sport"_qs}, {u"speakers"_qs, u"Ann"_qs}, {u"summary"_qs, u"s"_qs}}),
       items({{u"domain"_qs, u"law"_qs},
              {u"topic"_qs, u"tax"_qs},
              {u"speakers"_qs, u"Ann"_qs},
              {u"summary"_qs, u"s"_qs}})},
      {"terms", terms({u"A"_qs, u"b"_qs}), terms({u"a"_qs, u"B"_qs, u"c"_qs}),
       terms({u"A"_qs, u"b"_qs, u"c"_qs})},
      {"manual text when ai has none", text(u" m "_qs), SonioxContext{}, text(u"m"_qs)},
      {"manual text when ai's is blank", text(u"m"_qs), text(u"   "_qs), text(u"m"_qs)},
      {"ai text wins", text(u"m"_qs), text(u"a"_qs), text(u"a"_qs)},
      {"blank manual value still claims its key", items({{u"topic"_qs, u""_qs}}),
       items({{u"topic"_qs, u"v"_qs}}), std::nullopt},
      {"six manual items fill the bound", items(seven), items(three), items(seven.mid(0, 6))},
      {"nothing usable",
       SonioxContext{QList<Item>{{u" "_qs, u"v"_qs}}, QStringList{u" "_qs}, u" "_qs},
       terms({u"\t"_qs}), std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ContextMerge::merge(row.manual, row.ai), row.expected) << row.name;
  }
}
