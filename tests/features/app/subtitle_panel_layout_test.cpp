/*
 * Checks which subtitle rows a panel shows and how tall the panel becomes. The tests build texts
 * with a known number of wrapped rows, pass them as lines from oldest to newest to `panelLines`,
 * and compare the outcome with rows from `wrappedLines`, so no expectation depends on where a
 * given font breaks a text. The height tests derive their limits from `lineHeight` for the same
 * reason.
 */
#include "QuorFeatures/app/subtitle_panel_layout.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

using design::SubtitleLine;
using SubtitlePanelLines::originalFont;
using SubtitlePanelLines::panelLines;
using SubtitlePanelLines::translationFont;
using SubtitlePanelLines::wrappedLines;

constexpr double kWidth = 360;
constexpr double kPoints = 24;

// A text that wraps to exactly `rows` rows at the width in the font.
QString textWithRows(int rows, const QFont& font, const QString& word = QStringLiteral("word")) {
  QString text;
  // Words are added until the next one would spill into row `rows` + 1, so the last row is nearly
  // full. The running number makes the words differ, so a comparison of rows can't pass with the
  // wrong ones. If 400 words don't reach the count, the check below fails.
  for (int i = 0; i < 400; ++i) {
    const QString longer = text.isEmpty() ? word + QString::number(i)
                                          : text + QLatin1Char(' ') + word + QString::number(i);
    if (wrappedLines(longer, kWidth, font).size() > rows) break;
    text = longer;
  }
  EXPECT_EQ(wrappedLines(text, kWidth, font).size(), rows);
  return text;
}

SubtitleLine line(const QString& id, const QString& translation, const QString& original = {}) {
  SubtitleLine l;
  l.id = id;
  l.translation.text = translation;
  l.original.text = original;
  return l;
}

QString lastRows(const QString& text, const QFont& font, int count) {
  const QStringList rows = wrappedLines(text, kWidth, font);
  // Rows are joined with line breaks because that is the form in which `panelLines` returns its
  // text.
  return rows.mid(rows.size() - count).join(QLatin1Char('\n'));
}

TEST(SubtitlePanelLines, WrappingTrimsAndBreaksOverLongWords) {
  const QFont font = translationFont(kPoints);
  EXPECT_EQ(wrappedLines(QStringLiteral("  hello there \n"), kWidth, font),
            QStringList{QStringLiteral("hello there")});
  EXPECT_TRUE(wrappedLines(QStringLiteral(" \n\t "), kWidth, font).isEmpty());
  EXPECT_TRUE(wrappedLines(QStringLiteral("hello"), 0, font).isEmpty());
  // With no space to break at, the word is split inside; joining the rows without a separator
  // shows that no character is lost or added.
  const QStringList rows = wrappedLines(QString(200, QLatin1Char('m')), kWidth, font);
  EXPECT_GT(rows.size(), 1);
  EXPECT_EQ(rows.join(QString()), QString(200, QLatin1Char('m')));
  for (const QString& row : wrappedLines(textWithRows(3, font), kWidth, font)) {
    EXPECT_EQ(row, row.trimmed());
  }
}

TEST(SubtitlePanelLines, TheNewestRowsFitInFour) {
  const QFont t = translationFont(kPoints);
  const QFont o = originalFont(kPoints);
  const QString two = textWithRows(2, t);
  const QString three = textWithRows(3, t, QStringLiteral("three"));
  const QString six = textWithRows(6, t, QStringLiteral("six"));
  const QString originalTwo = textWithRows(2, o, QStringLiteral("orig"));

  // Three lines of two rows, originals hidden: the last two lines.
  auto shown = panelLines({line("a", two), line("b", two), line("c", two)}, false, kWidth, kPoints);
  // Six rows compete for four: "c" takes two, "b" the other two, and nothing is left for "a". The
  // result keeps the order from oldest to newest.
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].id, QStringLiteral("b"));
  EXPECT_EQ(shown[1].id, QStringLiteral("c"));

  // One six-row translation: its last four rows, nothing older, no original.
  shown = panelLines({line("old", two), line("six", six, originalTwo)}, true, kWidth, kPoints);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].translation.text, lastRows(six, t, 4));
  EXPECT_TRUE(shown[0].original.text.isEmpty());

  // Three translation rows and two original rows: the translation and the last original row.
  shown = panelLines({line("old", two), line("new", three, originalTwo)}, true, kWidth, kPoints);
  ASSERT_EQ(shown.size(), 1);
  // The translation takes three of the four rows first, so one is left for the original, which
  // keeps its end rather than its start.
  EXPECT_EQ(shown[0].translation.text, lastRows(three, t, 3));
  EXPECT_EQ(shown[0].original.text, lastRows(originalTwo, o, 1));

  // showsOriginal false: no original rows at all.
  shown = panelLines({line("new", two, originalTwo)}, false, kWidth, kPoints);
  // Two rows are still free here, so the original is missing because of the flag and not for lack
  // of room.
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].original.text.isEmpty());
}

TEST(SubtitlePanelLines, BlankLinesAndEmptyGeometryTakeNoRows) {
  const QFont t = translationFont(kPoints);
  const QString three = textWithRows(3, t);
  const QString one = textWithRows(1, t, QStringLiteral("one"));
  // A blank newest line uses no budget: the older three-row line and one more still fit.
  auto shown = panelLines({line("a", one), line("b", three),
                           line("blank", QStringLiteral("  \n"), QStringLiteral(" "))},
                          true, kWidth, kPoints);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].id, QStringLiteral("a"));
  EXPECT_EQ(shown[1].id, QStringLiteral("b"));
  // One row would fit easily, so these three results come from the width or the point size alone.
  EXPECT_TRUE(panelLines({line("a", one)}, true, 0, kPoints).isEmpty());
  EXPECT_TRUE(panelLines({line("a", one)}, true, kWidth, 0).isEmpty());
  EXPECT_TRUE(panelLines({line("a", one)}, true, -5, kPoints).isEmpty());
}

TEST(SubtitlePanelHeightPolicy, HoldsTheContentBetweenTheUsersHeightAndTheMaximum) {
  const double row = SubtitlePanelHeightPolicy::lineHeight(kPoints);
  ASSERT_GT(row, kPoints);
  // Four text rows plus a fixed 52. With the second metrics flag set, one row at 14 points and 8
  // more are added.
  const double maximum = 4 * row + 28 + 24;
  const SubtitlePanelMetrics plain{kPoints, false};
  EXPECT_DOUBLE_EQ((SubtitlePanelHeightPolicy{160, 160, 0, plain}.maximum()), maximum);
  EXPECT_DOUBLE_EQ((SubtitlePanelHeightPolicy{160, 160, 0, {kPoints, true}}.maximum()),
                   maximum + SubtitlePanelHeightPolicy::lineHeight(14) + 8);

  struct Case {
    const char* name;
    double base, current, content;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"shorter content keeps the user's height", 160, 200, 80, 160},
      {"taller content grows", 100, 100, 150, 150},
      {"stops at the maximum", 100, 100, maximum + 300, maximum},
      {"a user's height above the maximum wins", maximum + 50, maximum + 50, maximum + 400,
       std::nullopt},
      {"0.5 away: no resize", 100, 150.5, 150, std::nullopt},
      {"0.6 away: resize", 100, 150.6, 150, 150},
  };
  for (const Case& c : cases) {
    // The target is the content's height capped at the maximum, but at least `base`; no value
    // means the current height is already within the tolerance. For the case above the maximum,
    // the content is capped, `base` is 50 higher and wins, and this equals `current`, so nothing
    // is returned.
    EXPECT_EQ((SubtitlePanelHeightPolicy{c.base, c.current, c.content, plain}.targetHeight(0.5)),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace quor
