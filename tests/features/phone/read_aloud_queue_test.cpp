/*
 * Checks the queue of lines waiting to be read aloud, the rule that makes such an item from a
 * segment, and scroll arithmetic. ReadAloudQueue::item decides for one side whether and what to
 * read, enqueue and next keep arrival order, and drop removes one side's items. ScrollSync turns
 * an offset into a fraction of the scrollable range and back, so positions in contents of
 * different length can be matched.
 */
#include "QuorFeatures/phone/read_aloud_queue.h"
#include "tests/features/phone/phone_test_values.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using testing::cap;
using testing::segment;

ReadAloudItem item(PanelSide side, const char* text) {
  return ReadAloudItem{side, QString::fromUtf8(text), LanguageCode("en")};
}

TEST(ReadAloudQueueTest, FirstInFirstOutAndDropKeepsOrder) {
  ReadAloudQueue queue;
  EXPECT_EQ(queue.next(), std::nullopt);
  EXPECT_TRUE(queue.isEmpty());
  queue.enqueue({item(PanelSide::top, "a"), item(PanelSide::bottom, "b"), item(PanelSide::top, "c"),
                 item(PanelSide::bottom, "d")});
  queue.drop(PanelSide::top);
  EXPECT_EQ(queue.next(), item(PanelSide::bottom, "b"));
  EXPECT_EQ(queue.next(), item(PanelSide::bottom, "d"));
  EXPECT_TRUE(queue.isEmpty());
  queue.enqueue({item(PanelSide::top, "a")});
  // Equal items are kept twice, so a sentence said again is also read again.
  queue.enqueue({item(PanelSide::top, "a")});
  EXPECT_EQ(queue.next(), item(PanelSide::top, "a"));
  EXPECT_EQ(queue.next(), item(PanelSide::top, "a"));
}

TEST(ReadAloudQueueTest, ItemRule) {
  const MeetingPair pair{LanguageCode("de"), LanguageCode("en")};
  struct Case {
    const char* name;
    TranscriptSegment segment;
    MeetingPair pair;
    std::optional<ReadAloudItem> top;
    std::optional<ReadAloudItem> bottom;
  };
  // An item needs an original in the other side's language and a caption in the listener's own.
  // With de/en, a German original goes to the top if it has English text. With en/en the original
  // itself meets both conditions, so hi is read to both sides without a translation.
  const Case cases[] = {
      {"spoken in from is read to the top", segment(1, cap("hallo", "de"), cap(" hi ", "en")), pair,
       ReadAloudItem{PanelSide::top, " hi ", LanguageCode("en")}, std::nullopt},
      {"spoken in to is read to the bottom", segment(1, cap("hi", "en"), cap("hallo", "de")), pair,
       std::nullopt, ReadAloudItem{PanelSide::bottom, "hallo", LanguageCode("de")}},
      {"no original language", segment(1, cap("hallo", std::nullopt), cap("hi", "en")), pair,
       std::nullopt, std::nullopt},
      {"blank translation", segment(1, cap("hallo", "de"), cap("  ", "en")), pair, std::nullopt,
       std::nullopt},
      {"translation labelled from", segment(1, cap("hallo", "de"), cap("hallo", "de")), pair,
       std::nullopt, std::nullopt},
      {"same code on both sides", segment(1, cap("hi", "en"), std::nullopt),
       MeetingPair{LanguageCode("en"), LanguageCode("en")},
       ReadAloudItem{PanelSide::top, "hi", LanguageCode("en")},
       ReadAloudItem{PanelSide::bottom, "hi", LanguageCode("en")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAloudQueue::item(c.segment, PanelSide::top, c.pair), c.top) << c.name;
    EXPECT_EQ(ReadAloudQueue::item(c.segment, PanelSide::bottom, c.pair), c.bottom) << c.name;
  }
}

TEST(ScrollSyncTest, FractionOffsetAndEnd) {
  // The scrollable range is 1000 - 400 = 600, so 300 is 0.5, and results are clamped to the range.
  // Content of 300 in a viewport of 400 has no range and gives 0.
  EXPECT_DOUBLE_EQ(ScrollSync::fraction(300, 1000, 400), 0.5);
  EXPECT_DOUBLE_EQ(ScrollSync::fraction(-20, 1000, 400), 0);
  EXPECT_DOUBLE_EQ(ScrollSync::fraction(700, 1000, 400), 1);
  EXPECT_DOUBLE_EQ(ScrollSync::offset(0.5, 1000, 400), 300);
  EXPECT_DOUBLE_EQ(ScrollSync::offset(1.5, 1000, 400), 600);
  EXPECT_DOUBLE_EQ(ScrollSync::offset(-1, 1000, 400), 0);
  EXPECT_DOUBLE_EQ(ScrollSync::fraction(50, 300, 400), 0);
  EXPECT_DOUBLE_EQ(ScrollSync::offset(0.7, 300, 400), 0);

  const double sticky = ScrollSync::defaultStickyDistance;
  // 576 + 400 leaves 24 to the end and still counts; 575 leaves 25 and does not. For content
  // shorter than the viewport the end is offset 0, not 300 - 400 = -100, so -24 is near enough and
  // -24.5 is not.
  EXPECT_TRUE((ScrollMetrics{576, 1000, 400, sticky}.isAtEnd()));
  EXPECT_FALSE((ScrollMetrics{575, 1000, 400, sticky}.isAtEnd()));
  EXPECT_TRUE((ScrollMetrics{-24, 300, 400, sticky}.isAtEnd()));
  EXPECT_FALSE((ScrollMetrics{-24.5, 300, 400, sticky}.isAtEnd()));
}

}  // namespace
}  // namespace quor
