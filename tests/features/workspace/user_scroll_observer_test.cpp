/*
 * Feeds UserScrollObserver a settable offset and compares the callbacks it makes, logged as
 * strings in order. Live scrolls are driven by explicit start, move and end calls, while a wheel
 * event starts a follow-up that advances only when poll() moves the manual clock. A test therefore
 * sets offset first and then makes the call or poll that should read it.
 */
#include "QuorFeatures/workspace/models/user_scroll_observer.h"

#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;

struct Observed {
  ManualClock clock;
  double offset = 0;
  std::vector<std::string> events;
  // Declared after the clock and the event log, so it is destroyed before the members its
  // callbacks use.
  UserScrollObserver observer{clock};

  Observed() {
    observer.onBegan = [this] { events.push_back("began"); };
    observer.onScrolled = [this](const ScrollMetrics& p, const ScrollMetrics& c) {
      events.push_back("scrolled " + std::to_string(int(p.offset)) + "->" +
                       std::to_string(int(c.offset)));
    };
    observer.onEnded = [this] { events.push_back("ended"); };
    observer.onStopped = [this] { events.push_back("stopped"); };
    observer.attach([this] { return ScrollMetrics{offset, 1000, 400, 24}; });
  }

  void poll(int times = 1) {
    for (int i = 0; i < times; ++i) {
      clock.advance(UserScrollObserver::kPollInterval);
      testing::drainEvents();
    }
  }
};

TEST(UserScrollObserver, LiveScrollReportsEveryMoveThenEnds) {
  Observed o;
  o.observer.liveScrollWillStart();
  o.offset = 10;
  o.observer.liveScrollDidMove();
  o.observer.liveScrollDidMove();  // reported even unchanged
  o.offset = 20;
  // The end reads the offset once more, so the move from 10 to 20 is reported before "ended"
  // without a didMove call.
  o.observer.liveScrollDidEnd();
  EXPECT_EQ(o.events, (std::vector<std::string>{"began", "scrolled 0->10", "scrolled 10->10",
                                                "scrolled 10->20", "ended"}));
}

TEST(UserScrollObserver, AWheelFollowUpEndsAtTheThirdRestingPoll) {
  Observed o;
  o.observer.wheelScrolled();
  EXPECT_EQ(o.events, std::vector<std::string>{"began"});
  o.offset = 30;
  o.poll();
  // The first poll saw the move to 30. Polls two and three find it at rest and log nothing; poll
  // four is the third at rest and ends the follow-up.
  o.poll(2);
  EXPECT_EQ(o.events.back(), "scrolled 0->30");
  o.poll();
  EXPECT_EQ(o.events, (std::vector<std::string>{"began", "scrolled 0->30", "ended"}));
}

TEST(UserScrollObserver, AStillWheelEndsAfterThreePollsAndAMovingOneAfterSixty) {
  Observed still;
  still.observer.wheelScrolled();
  still.poll(2);
  EXPECT_EQ(still.events.size(), 1u);
  still.poll();
  EXPECT_EQ(still.events, (std::vector<std::string>{"began", "ended"}));

  Observed moving;
  moving.observer.wheelScrolled();
  // The offset moves before each poll, so resting polls never add up and only the kMaxPolls limit
  // can end this follow-up.
  for (int i = 0; i < UserScrollObserver::kMaxPolls - 1; ++i) {
    ++moving.offset;
    moving.poll();
  }
  EXPECT_NE(moving.events.back(), "ended");
  ++moving.offset;
  moving.poll();
  EXPECT_EQ(moving.events.back(), "ended");
  EXPECT_EQ(std::count(moving.events.begin(), moving.events.end(), "ended"), 1);
}

TEST(UserScrollObserver, OverlappingWheelEventsEachBeginAndEnd) {
  Observed o;
  o.observer.wheelScrolled();
  o.observer.wheelScrolled();
  o.observer.wheelScrolled();
  // Three resting polls end all three follow-ups; a new wheel event neither replaces nor extends
  // an earlier one.
  o.poll(3);
  EXPECT_EQ(std::count(o.events.begin(), o.events.end(), "began"), 3);
  EXPECT_EQ(std::count(o.events.begin(), o.events.end(), "ended"), 3);
}

TEST(UserScrollObserver, DetachStopsAndUnattachedReportsNothing) {
  Observed o;
  o.observer.detach();
  o.observer.detach();
  o.observer.wheelScrolled();
  o.observer.liveScrollWillStart();
  o.observer.attach(nullptr);  // warns once
  o.observer.attach(nullptr);
  // Each detach reports a stop, even the second; the scroll calls and null attaches after it add
  // nothing.
  EXPECT_EQ(o.events, (std::vector<std::string>{"stopped", "stopped"}));
}

}  // namespace
}  // namespace quor
