/*
 * Checks subtitles from rules to layout: which lines are visible, which way a language runs, how a
 * style is stored as JSON, how the list model updates its rows and how a caption is placed and
 * wrapped. The model applies the same visibility rules to the lines, original-text switch and
 * limit set on it. Its tests count row signals as well as contents, since a view depends on rows
 * surviving an update.
 */
#include "QuorDesign/subtitle/caption_layout.h"
#include "QuorDesign/subtitle/subtitle_line_model.h"
#include "QuorDesign/subtitle/subtitle_types.h"
#include "QuorDesign/tokens/ice_text_style.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quor::design {
namespace {

// The translation comes before the original in the arguments but after it in the struct, so
// one-argument text lands in the translation. Both texts are left without a language.
SubtitleLine line(const QString& id, const QString& translation, const QString& original = {}) {
  return {id, {original, std::nullopt}, {translation, std::nullopt}, false};
}

QStringList ids(const QList<SubtitleLine>& lines) {
  QStringList out;
  for (const auto& l : lines) out << l.id;
  return out;
}

TEST(SubtitleRulesTest, BlankMeansNothingVisible) {
  struct Case {
    QString text;
    bool blank;
  };
  // Blank covers characters that draw nothing, such as the zero width space, the empty Braille
  // pattern and the soft hyphen, not just white space. One visible character among them is enough
  // to make the text count. The supplementary selector takes two UTF-16 units, so it has to be
  // judged as a whole code point.
  const Case cases[] = {
      {"", true},
      {" \n\t", true},
      {QString::fromUtf16(u"\u200B\uFE0F\u2800\u3164\u00AD\u2028"), true},
      {QString::fromUcs4(U"\U000E0100"), true},  // a supplementary variation selector
      {"a", false},
      {QString::fromUtf16(u"\u200B.\u200B"), false},
      {QString::fromUtf16(u"\u0645"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubtitleRules::isBlank(c.text), c.blank) << c.text.toStdString();
  }
}

TEST(SubtitleRulesTest, VisibleLinesDropBlankOnesAndKeepTheNewest) {
  const QList<SubtitleLine> lines{line("1", "one"),  line("2", " ", "orig"), line("3", "three"),
                                  line("4", "four"), line("5", "five"),      line("6", "six")};
  EXPECT_EQ(ids(SubtitleRules::visibleLines(lines, false, std::nullopt)),
            (QStringList{"1", "3", "4", "5", "6"}));
  EXPECT_EQ(ids(SubtitleRules::visibleLines(lines, true, std::nullopt)),
            (QStringList{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(ids(SubtitleRules::visibleLines(lines, false, 2)), (QStringList{"5", "6"}));
  EXPECT_EQ(ids(SubtitleRules::visibleLines(lines, false, 9)).size(), 5);
  EXPECT_TRUE(SubtitleRules::visibleLines(lines, false, 0).isEmpty());
  // A negative limit must not reach past the start of the list.
  EXPECT_TRUE(SubtitleRules::visibleLines(lines, false, -3).isEmpty());
}

TEST(SubtitleRulesTest, DirectionComesFromTheLanguage) {
  EXPECT_TRUE(SubtitleRules::isRightToLeft(LanguageCode::fromRaw("ar")));
  EXPECT_TRUE(SubtitleRules::isRightToLeft(LanguageCode::fromRaw("he")));
  EXPECT_FALSE(SubtitleRules::isRightToLeft(LanguageCode::fromRaw("en")));
  // No language, or one that is not recognised, falls back to left to right.
  EXPECT_FALSE(SubtitleRules::isRightToLeft(std::nullopt));
  EXPECT_FALSE(SubtitleRules::isRightToLeft(LanguageCode::fromRaw("zz-nonsense")));
}

TEST(SubtitleStyleTest, JsonKeepsKeyOrderAndRoundTrips) {
  const SubtitleStyle defaults;
  EXPECT_EQ(defaults.fontSize, SubtitleFontSize::small);
  EXPECT_FALSE(defaults.showOriginal);
  EXPECT_EQ(defaults.backgroundOpacity, 0.7);

  const SubtitleStyle style{SubtitleFontSize::large, true, 0.35};
  // Comparing the dumped string pins the key order as well as the values.
  EXPECT_EQ(toJson(style).dump(),
            R"({"fontSize":"large","showOriginal":true,"backgroundOpacity":0.35})");
  // A plain nlohmann::json object sorts its keys, so reading must find them by name and not by
  // position.
  EXPECT_EQ(subtitleStyleFromJson(nlohmann::json::parse(toJson(style).dump())), style);
  EXPECT_EQ(subtitleStyleFromJson(toJson(style)), style);
  EXPECT_EQ(points(SubtitleFontSize::medium), 18);
}

TEST(SubtitleStyleTest, ReadingRefusesMissingKeysWrongTypesAndUnknownSizes) {
  // Types are not converted: 1 does not pass for true, nor "0.7" for a number. A missing key
  // refuses the whole style instead of taking its default.
  const char* bad[] = {
      R"({"fontSize":"huge","showOriginal":false,"backgroundOpacity":0.7})",
      R"({"fontSize":"small","showOriginal":false})",
      R"({"fontSize":"small","showOriginal":1,"backgroundOpacity":0.7})",
      R"({"fontSize":"small","showOriginal":false,"backgroundOpacity":"0.7"})",
      R"(["small"])",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(subtitleStyleFromJson(nlohmann::json::parse(text)).has_value()) << text;
  }
  // Unknown keys are ignored, and a whole number is accepted for the opacity.
  const auto withExtra = subtitleStyleFromJson(nlohmann::json::parse(
      R"({"fontSize":"medium","showOriginal":true,"backgroundOpacity":2,"extra":1})"));
  ASSERT_TRUE(withExtra.has_value());
  EXPECT_EQ(withExtra->backgroundOpacity, 2.0);  // used unchanged, not clamped
}

TEST(SubtitleLineModelTest, LinesKeepTheirRowsByIdAcrossUpdates) {
  SubtitleLineModel model;
  // The first fill comes before the spies are attached, so its insertions are not counted below.
  model.apply({line("a", "one"), line("live", "tw")});
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

  // The live line grows: updated in place, nothing rebuilt.
  model.apply({line("a", "one"), line("live", "two words")});
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(removed.count(), 0);
  ASSERT_EQ(changed.count(), 1);
  // The outer front is the first emission and the inner one its first argument, the top left index
  // of the change.
  EXPECT_EQ(changed.front().front().toModelIndex().row(), 1);

  // A limit drops the oldest and a new live line appears at the end.
  model.apply({line("live", "two words"), line("next", "three")});
  // Row "a" goes and "next" arrives while "live" keeps its row. A model reset would send neither
  // of these signals.
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(model.rows(), (QList<SubtitleLine>{line("live", "two words"), line("next", "three")}));

  model.apply({});
  EXPECT_EQ(model.count(), 0);
}

TEST(SubtitleLineModelTest, InputsGoThroughTheVisibleLineRules) {
  SubtitleLineModel model;
  // The second line has only an original, so it is left out until originals are shown.
  model.setLines({SubtitleRules::toVariant(line("1", "x")),
                  SubtitleRules::toVariant(line("2", " ", "o")),
                  SubtitleRules::toVariant(line("3", "z"))});
  EXPECT_EQ(model.count(), 2);
  model.setShowOriginal(true);
  EXPECT_EQ(model.count(), 3);
  // Each setter takes effect at once on the full list given earlier. A limit hides lines without
  // discarding them, which is why all three return when it is lifted below.
  model.setLineLimit(1);
  EXPECT_EQ(ids(model.rows()), QStringList{"3"});
  model.setLineLimit(-2);
  EXPECT_EQ(model.count(), 0);
  // An invalid QVariant means no limit, whereas a negative number shows nothing.
  model.setLineLimit(QVariant());
  EXPECT_EQ(model.count(), 3);
}

TEST(CaptionLayoutTest, LeadingPlacementFollowsTheDirection) {
  const QFont font = iceFont(IceTextStyle::bodyEmphasis, 18, FontDesign::standard, false);
  const QString arabic = QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627");
  const auto rtl = layoutCaption(arabic, font, 400, true, false);
  // Stops the test before the first line is read from an empty list.
  ASSERT_EQ(rtl.lines.size(), 1);
  EXPECT_NEAR(rtl.lines[0].right(), 400, 1.0);
  // With the left edge past 300, the rectangle hugs the text and does not span the 400 wide box.
  EXPECT_GT(rtl.lines[0].left(), 300);

  // The same Arabic text without a known language stays left to right.
  const auto ltr = layoutCaption(arabic, font, 400, false, false);
  EXPECT_NEAR(ltr.lines[0].left(), 0, 1.0);

  const auto centred = layoutCaption("Hi", font, 400, false, true);
  // Centring puts the middle of the text at half the width, 400 / 2 = 200.
  EXPECT_NEAR(centred.lines[0].center().x(), 200, 1.0);
}

TEST(CaptionLayoutTest, LongCaptionsWrapAndKeepEveryLine) {
  const QFont font = iceFont(IceTextStyle::bodyEmphasis, 14, FontDesign::standard, false);
  const QString text = "a caption long enough to need several lines at this narrow width";
  const auto one = layoutCaption("short", font, 120, false, false);
  const auto many = layoutCaption(text, font, 120, false, false);
  EXPECT_EQ(one.lines.size(), 1);
  EXPECT_GT(many.lines.size(), 2);
  // Height grows by one line height per line, so three lines stand three times as tall as "short"
  // alone, with no extra gap between them.
  EXPECT_NEAR(many.height, one.height * many.lines.size(), 1.0);
  // The half pixel allows for fractional text widths.
  for (const auto& rect : many.lines) EXPECT_LE(rect.width(), 120.5);
  // The natural width is not held to the 120 limit that the wrapped lines obey.
  EXPECT_GT(many.naturalWidth, 120);
}

}  // namespace
}  // namespace quor::design
