/*
 * Feeds FollowNewest scroll positions by hand, with no real list behind it, and counts how often
 * it asks for a scroll to the end. A user scroll goes in as a previous and a current position,
 * gestures as began and ended, and new lines as contentChanged. What comes out is whether the list
 * follows, whether the user is scrolling and the scroll count. The later tests cover the
 * overrides: a jump, an emptied transcript and a held row.
 */
#include "QuorFeatures/workspace/models/follow_newest.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace quor {
namespace {

// The furthest valid offset is content minus container: 1000 - 400 = 600 by default, and 900 - 400
// = 500 for the shrunken content below.
ScrollMetrics at(double offset, double content = 1000, double container = 400) {
  return {offset, content, container, 24};
}

// The callback captures this, so a List has to stay where it was built; moved elsewhere, it would
// go on counting into the old object.
struct List {
  int scrolls = 0;
  FollowNewest follow{[this] { ++scrolls; }};
};

TEST(FollowNewest, ScrollStepsStopAndResumeFollowing) {
  // Maximum offset 600; within 28 points of it resumes.
  struct Case {
    const char* name;
    bool followsBefore;
    ScrollMetrics previous;
    ScrollMetrics current;
    bool followsAfter;
  };
  // The 28 points are measured from 600, so 572 resumes and 571 does not. Being near the end is
  // not enough without a move down: 590 to 590 is 10 points away and stays stopped. With content
  // 900 the limit is 500, so both offsets count as 500 and no upward step is seen.
  const Case cases[] = {
      {"any step up stops", true, at(600), at(599.5), false},
      {"down to 28 from the bottom resumes", false, at(500), at(572), true},
      {"down to 29 from the bottom does not", false, at(500), at(571), false},
      {"bounce past the bottom changes nothing", false, at(650), at(620), false},
      {"bounce past the top changes nothing", true, at(-40), at(-10), true},
      {"no movement changes nothing", false, at(590), at(590), false},
      {"shrinking content clamps to the smaller limit", true, at(600), at(600, 900), true},
  };
  for (const auto& c : cases) {
    List list;
    // A new List follows, so a row that starts stopped needs a real upward scroll first; the
    // assertion after it guards that starting state.
    if (!c.followsBefore) list.follow.scrolled(at(600), at(100));
    ASSERT_EQ(list.follow.followsNewest(), c.followsBefore) << c.name;
    // Both positions are passed in, so this step need not continue from the offset 100 reached
    // above.
    list.follow.scrolled(c.previous, c.current);
    EXPECT_EQ(list.follow.followsNewest(), c.followsAfter) << c.name;
  }
}

TEST(FollowNewest, NoAutomaticScrollUntilTheLastOverlappingUserScrollEnds) {
  List list;
  list.follow.contentChanged();
  EXPECT_EQ(list.scrolls, 1);
  list.follow.began();  // live scroll
  list.follow.began();  // wheel follow-up
  list.follow.contentChanged();
  list.follow.ended();
  EXPECT_TRUE(list.follow.userScrolling());
  // This is the second change held back during the gesture. Both are settled by one scroll when
  // the last end arrives, so the count goes from 1 to 2 and not to 3.
  list.follow.contentChanged();
  EXPECT_EQ(list.scrolls, 1);
  list.follow.ended();
  EXPECT_FALSE(list.follow.userScrolling());
  EXPECT_EQ(list.scrolls, 2);  // the deferred scroll
  list.follow.ended();         // an unmatched end stays at zero
  EXPECT_FALSE(list.follow.userScrolling());
}

TEST(FollowNewest, StoppedObservationClearsEveryScroll) {
  List list;
  list.follow.began();
  list.follow.began();
  // One stopped call cancels both open scrolls, whose ends never come; without that the next
  // content change would wait for good.
  list.follow.stopped();
  EXPECT_FALSE(list.follow.userScrolling());
  list.follow.contentChanged();
  EXPECT_EQ(list.scrolls, 1);
}

TEST(FollowNewest, JumpAndAClearedTranscriptResumeFollowing) {
  List list;
  int changes = 0;
  list.follow.onFollowingChanged = [&] { ++changes; };
  list.follow.scrolled(at(600), at(300));
  list.follow.contentChanged();
  EXPECT_EQ(list.scrolls, 0);
  // A count above zero leaves following off; only the drop to 0 below turns it on.
  list.follow.segmentCountChanged(3);
  EXPECT_FALSE(list.follow.followsNewest());
  list.follow.segmentCountChanged(0);
  EXPECT_TRUE(list.follow.followsNewest());
  list.follow.scrolled(at(600), at(300));
  list.follow.began();
  list.follow.jumpToLatest();  // scrolls even during a gesture
  EXPECT_EQ(list.scrolls, 1);
  EXPECT_TRUE(list.follow.followsNewest());
  // The four are the stop at 300, the resume at zero segments, the second stop at 300 and the
  // resume by the jump.
  EXPECT_EQ(changes, 4);
}

// A row with the keyboard holds the list's place: new lines do not move it and scrolling back to
// the bottom does not resume following; letting go follows again as the user's own scrolling
// would have it, and the jump resumes following at any time.
TEST(FollowNewest, HoldingKeepsThePlaceUntilLetGo) {
  struct Case {
    const char* name;
    bool followsBefore;
    // The user's scroll while holding, if any.
    std::optional<std::pair<ScrollMetrics, ScrollMetrics>> scroll;
    bool followsAfter;
  };
  const Case cases[] = {
      {"following before follows again", true, std::nullopt, true},
      {"scrolled away before stays away", false, std::nullopt, false},
      {"scrolled up meanwhile stays away", true, std::pair{at(600), at(400)}, false},
      {"scrolled to the bottom meanwhile follows", false, std::pair{at(500), at(600)}, true},
  };
  for (const auto& c : cases) {
    List list;
    if (!c.followsBefore) list.follow.scrolled(at(600), at(100));
    list.follow.setHolding(true);
    EXPECT_FALSE(list.follow.followsNewest()) << c.name;
    list.follow.contentChanged();
    // A scroll made while holding has no visible effect yet, but it decides the state after
    // release: 600 to 400 leaves the list stopped, 500 to 600 makes it follow.
    if (c.scroll) list.follow.scrolled(c.scroll->first, c.scroll->second);
    EXPECT_FALSE(list.follow.followsNewest()) << c.name;
    EXPECT_EQ(list.scrolls, 0) << c.name;
    list.follow.setHolding(false);
    EXPECT_EQ(list.follow.followsNewest(), c.followsAfter) << c.name;
    EXPECT_EQ(list.scrolls, c.followsAfter ? 1 : 0) << c.name << ": letting go scrolls to the end";
  }
}

TEST(FollowNewest, TheJumpResumesFollowingWhileHolding) {
  List list;
  list.follow.scrolled(at(600), at(100));
  list.follow.setHolding(true);
  list.follow.jumpToLatest();
  EXPECT_TRUE(list.follow.followsNewest());
  EXPECT_EQ(list.scrolls, 1);
  // Letting go after a jump must not bring back the scrolled-away state from before the hold.
  list.follow.setHolding(false);
  EXPECT_TRUE(list.follow.followsNewest());
}

}  // namespace
}  // namespace quor
