/*
 * Checks how a transcript is turned into what a phone panel shows. caption picks a segment's text
 * for one language; project applies that rule to the committed segments and the live line to get a
 * latest line, a history and the last final caption; rows keeps both halves together for the
 * classic layout. Start times come from a callback, which the tests replace with one that can also
 * record the ids asked for.
 */
#include "QuorFeatures/phone/panel_projector.h"
#include "tests/features/phone/phone_test_values.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using testing::cap;
using testing::liveLine;
using testing::segment;

const QDateTime kStart(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

// The offset is the last byte of the id, which segment(n) fills from n, so segment 2 starts at
// kStart plus 2 ms. The list is held by pointer and must outlive the callback; null turns
// recording off.
PanelProjector::StartOf startsFor(QList<QUuid>* asked) {
  return [asked](const QUuid& id) -> std::optional<QDateTime> {
    if (asked) asked->append(id);
    return kStart.addMSecs(id.data4[7]);
  };
}

TEST(PanelProjectorTest, CaptionRule) {
  struct Case {
    const char* name;
    TranscriptSegment segment;
    const char* language;
    std::optional<CaptionText> expected;
  };
  // The original is tried before the translation, codes must match exactly, so en does not serve
  // en-US, and text of nothing but whitespace counts as absent. That test does not trim the
  // result: "  hi  " comes back with its spaces.
  const Case cases[] = {
      {"translation in the panel's language", segment(1, cap("hallo", "de"), cap("hello", "en")),
       "en", cap("hello", "en")},
      {"original in the panel's language", segment(1, cap("hallo", "de"), cap("hello", "en")), "de",
       cap("hallo", "de")},
      {"original wins when both match", segment(1, cap("one", "en"), cap("two", "en")), "en",
       cap("one", "en")},
      {"blank translation", segment(1, cap("hallo", "de"), cap("  \n", "en")), "en", std::nullopt},
      {"codes compare exactly", segment(1, cap("hi", "en"), cap("chao", "vi")), "en-US",
       std::nullopt},
      {"no language never matches", segment(1, cap("hi", std::nullopt)), "en", std::nullopt},
      {"spaces are kept", segment(1, cap("  hi  ", "en")), "en", cap("  hi  ", "en")},
      {"U+0085 counts as blank", segment(1, cap(QString(QChar(0x85)), "en")), "en", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        PanelProjector::caption(c.segment, LanguageCode::fromRaw(QString::fromLatin1(c.language))),
        c.expected)
        << c.name;
  }
}

TEST(PanelProjectorTest, ProjectsCommittedLinesAndTheLiveLine) {
  const QList<TranscriptSegment> segments{
      segment(1, cap("hallo", "de"), cap("hello", "en")),
      segment(2, cap("good", "en"), cap("gut", "de")),
      segment(3, cap("nur", "de"), cap("   ", "en")),
  };
  QList<QUuid> asked;
  // No live caption in English yet: the last committed English line is the latest.
  auto content = PanelProjector::project(segments, liveLine(cap("ja", "de"), cap("", "en")),
                                         LanguageCode("en"), startsFor(&asked));
  ASSERT_TRUE(content.latest);
  EXPECT_EQ(content.latest->id, segments[1].id);
  EXPECT_EQ(content.latest->caption, cap("good", "en"));
  EXPECT_FALSE(content.latestIsLive);
  ASSERT_EQ(content.history.size(), 1);
  EXPECT_EQ(content.history[0].caption, cap("hello", "en"));
  EXPECT_EQ(content.history[0].start, kStart.addMSecs(segments[0].id.data4[7]));
  EXPECT_EQ(content.lastFinal, cap("good", "en"));
  // Segment 3 is blank in English, so it yields no line and its start is not looked up. The other
  // two are asked for once, in transcript order.
  EXPECT_EQ(asked, (QList<QUuid>{segments[0].id, segments[1].id}));

  // A live caption in the panel's language becomes the latest line under the fixed id.
  content = PanelProjector::project(segments, liveLine(cap("so", "de"), cap("so", "en")),
                                    LanguageCode("en"), startsFor(nullptr));
  ASSERT_TRUE(content.latest);
  EXPECT_EQ(content.latest->id.toString(QUuid::WithoutBraces),
            QStringLiteral("00000000-0000-0000-0000-00000000000a"));
  EXPECT_EQ(content.latest->start, std::nullopt);
  EXPECT_TRUE(content.latestIsLive);
  // Both committed English lines are now history, while lastFinal stays with the later of them, as
  // a live line is not final.
  EXPECT_EQ(content.history.size(), 2);
  EXPECT_EQ(content.lastFinal, cap("good", "en"));
}

TEST(PanelProjectorTest, EdgeContents) {
  const auto only = segment(1, cap("hi", "en"));
  // A single committed line is the latest and the last final at once and is not repeated in the
  // history.
  auto one = PanelProjector::project({only}, std::nullopt, LanguageCode("en"), startsFor(nullptr));
  EXPECT_TRUE(one.history.isEmpty());
  EXPECT_EQ(one.latest->caption, cap("hi", "en"));
  EXPECT_EQ(one.lastFinal, cap("hi", "en"));

  auto live = PanelProjector::project({}, liveLine(cap("yo", "en"), cap("", "vi")),
                                      LanguageCode("en"), startsFor(nullptr));
  EXPECT_TRUE(live.history.isEmpty());
  EXPECT_TRUE(live.latestIsLive);
  EXPECT_EQ(live.lastFinal, std::nullopt);

  EXPECT_EQ(PanelProjector::project({}, std::nullopt, LanguageCode("en"), startsFor(nullptr)),
            PanelContent::empty());
  // Segments without a caption in the panel's language give the same result as no segments.
  EXPECT_EQ(PanelProjector::project({only}, std::nullopt, LanguageCode("vi"), startsFor(nullptr)),
            PanelContent::empty());
}

TEST(PanelProjectorTest, ClassicRowsShowBothHalvesWhateverTheLanguage) {
  const QList<TranscriptSegment> segments{
      segment(1, cap("hallo", "de"), cap("   ", "en")),
      segment(2, cap(" ", "de"), std::nullopt),
      segment(3, cap("good", "en"), cap("gut", "de")),
  };
  QList<QUuid> asked;
  auto rows =
      PanelProjector::rows(segments, liveLine(cap("  ", "de"), cap("so", "en")), startsFor(&asked));
  // Segment 2 has a blank original and no translation, so it gives no row. One half with text is
  // enough to keep a row, and a blank half becomes nullopt.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].original, cap("hallo", "de"));
  EXPECT_EQ(rows[0].translation, std::nullopt);
  EXPECT_EQ(rows[1].id, segments[2].id);
  EXPECT_EQ(rows[1].translation, cap("gut", "de"));
  EXPECT_TRUE(rows[1].start);
  EXPECT_EQ(rows[2].id, PanelProjector::liveLineID());
  EXPECT_EQ(rows[2].original, std::nullopt);
  EXPECT_EQ(rows[2].translation, cap("so", "en"));
  EXPECT_TRUE(rows[2].isLive);
  EXPECT_EQ(rows[2].start, std::nullopt);
  EXPECT_EQ(asked, (QList<QUuid>{segments[0].id, segments[2].id}));

  // A live line that is blank in both halves adds no row.
  rows = PanelProjector::rows({}, liveLine(cap(" ", "de"), cap("\t", "en")), startsFor(nullptr));
  EXPECT_TRUE(rows.isEmpty());
}

}  // namespace
}  // namespace quor
