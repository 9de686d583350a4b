#include "QuorDesign/components/ice_size_tiles_rules.h"
#include "QuorDesign/select/ice_select_rules.h"
#include "QuorDesign/tokens/ice_color.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quor::design {
namespace {

const QList<IceSelectOption> kOptions{{"en", "English"}, {"vi", "Vietnamese"}, {"fr", "French"}};

TEST(IceSelectRulesTest, TitleAndIndexFallBackToTheFirstOption) {
  EXPECT_EQ(IceSelectRules::title(kOptions, "vi"), "Vietnamese");
  EXPECT_EQ(IceSelectRules::selectedIndex(kOptions, "vi"), 1);
  EXPECT_EQ(IceSelectRules::title(kOptions, "xx"), "English");
  EXPECT_EQ(IceSelectRules::selectedIndex(kOptions, "xx"), 0);
  EXPECT_EQ(IceSelectRules::title({}, "en"), "");
  // Duplicate ids: the first match wins.
  EXPECT_EQ(IceSelectRules::title({{"a", "First"}, {"a", "Second"}}, "a"), "First");
}

TEST(IceSelectRulesTest, PickReportsOnlyANewInRangeChoice) {
  EXPECT_EQ(IceSelectRules::pick(kOptions, "en", 2), "fr");
  EXPECT_EQ(IceSelectRules::pick(kOptions, "en", 0), std::nullopt);
  EXPECT_EQ(IceSelectRules::pick(kOptions, "en", -1), std::nullopt);
  EXPECT_EQ(IceSelectRules::pick(kOptions, "en", 3), std::nullopt);
  // An unmatched selection shows the first option, and picking it reports its id.
  EXPECT_EQ(IceSelectRules::pick(kOptions, "xx", 0), "en");
}

TEST(IceSelectRulesTest, TypingLeadsToTheTitleThatStartsWithIt) {
  const QStringList titles{"English", "Español", "Tiếng Việt", "Thai", "Turkish", "Đức", "Việt"};
  struct Case {
    const char* typed;
    int current;
    int expected;
  };
  const Case cases[] = {
      {"e", 0, 1},        // the next title with the letter after the current one
      {"e", 1, 0},        // wrapping round
      {"ee", 0, 1},       // the same letter again moves on
      {"t", 2, 3},        // the current one is passed over
      {"T", 4, 2},        // case folded
      {"tie", 0, 2},      // accents folded
      {"tieng v", 3, 2},  // spaces kept
      {"th", 0, 3},       // a longer prefix
      {"tu", 4, 4},       // keeps a current match
      {"d", 0, 5},        // đ as d
      {"duc", 0, 5},      // and a word of it
      {"vi", 6, 6},       // ệ as e
      {"x", 0, -1},       // no title
      {"", 0, -1},        // nothing typed
      {"e", 9, 1},        // a current row past the end counts from the first
  };

  for (const Case& c : cases) {
    EXPECT_EQ(IceSelectRules::typeAhead(titles, QString::fromUtf8(c.typed), c.current), c.expected)
        << c.typed << " from " << c.current;
  }
  EXPECT_EQ(IceSelectRules::typeAhead({}, "e", 0), -1);
}

TEST(IceSelectRulesTest, FaceColoursByState) {
  const QColor field = colorFromHex(IceHex::field);
  const QColor tint = colorFromHex(IceHex::accentTint);
  const QColor line = colorFromHex(IceHex::line);
  const QColor accent = colorFromHex(IceHex::accent);
  const QColor chip = colorFromHex(IceHex::chipBorder);
  struct Case {
    FaceState state;
    FaceColors expected;
  };
  const Case cases[] = {
      {{false, true, true, true}, {field, line, 1}},
      {{true, true, false, false}, {field, accent, 2}},
      {{true, true, true, false}, {tint, accent, 2}},
      {{true, true, false, true}, {tint, accent, 2}},
      {{true, false, false, true}, {tint, chip, 1}},
      {{true, false, true, true}, {tint, chip, 1}},
      {{true, false, true, false}, {tint, line, 1}},
      {{true, false, false, false}, {field, line, 1}},
  };
  for (const auto& c : cases) {
    const auto s = c.state;
    EXPECT_EQ(IceSelectRules::faceColors(s), c.expected)
        << s.enabled << s.focused << s.hovered << s.open;
  }
}

TEST(IceSelectModelTest, MenuRebuildsOnlyWhenATitleChanges) {
  IceSelectModel model;
  QSignalSpy titles(&model, &IceSelectModel::titlesChanged);
  EXPECT_EQ(model.selectedIndex(), -1);  // no items, nothing selected

  const QVariantList options{QVariantMap{{"id", "en"}, {"title", "English"}},
                             QVariantMap{{"id", "vi"}, {"title", "Vietnamese"}}};
  model.setOptions(options);
  EXPECT_EQ(titles.count(), 1);
  model.setSelectedID("vi");
  model.setOptions(options);  // same titles again
  EXPECT_EQ(titles.count(), 1);
  EXPECT_EQ(model.selectedIndex(), 1);
  EXPECT_EQ(model.title(), "Vietnamese");

  QVariantList renamed = options;
  renamed[1] = QVariantMap{{"id", "vi"}, {"title", "Tiếng Việt"}};
  model.setOptions(renamed);
  EXPECT_EQ(titles.count(), 2);
  EXPECT_FALSE(model.pick(1).isValid());
  EXPECT_EQ(model.pick(0).toString(), "en");
}

TEST(IceSizeTilesRulesTest, EveryTileEqualToTheSelectionIsChosen) {
  using IceSizeTilesRules::selectedFlags;
  EXPECT_EQ(selectedFlags<int>({14, 18, 18, 22}, 18), (QList<bool>{false, true, true, false}));
  EXPECT_EQ(selectedFlags<int>({14, 18}, 30), (QList<bool>{false, false}));
  EXPECT_TRUE(selectedFlags<int>({}, 14).isEmpty());
}

}  // namespace
}  // namespace quor::design
