// The road's clock: CTest's timeout covers the whole binary, so the waits of every case are cut
// to what is left of the time since the test began, however many cases started the clock.
#include "tests/app/support/app_road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace quor::testing {
namespace {

using namespace std::chrono_literals;

// What the road keeps for stopping its programs and telling the failure (kStopReserve).
constexpr auto kReserve = 60s;

void startedAgo(std::chrono::seconds ago) {
  const auto start = std::chrono::steady_clock::now() - ago;
  ::setenv(
      "QUOR_TEST_STARTED_NS",
      std::to_string(
          std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count())
          .c_str(),
      1);
}

TEST(RoadClock, CountsFromTheTestsStartWhicheverCaseStartsIt) {
  // The launcher started the test 100 s ago: 240 s of timeout leave 80 s before the reserve.
  startedAgo(100s);
  startRoadClock(240s);
  EXPECT_LE(within(1h), 240s - kReserve - 100s);
  EXPECT_GE(within(1h), 240s - kReserve - 100s - 5s);
  // A later case starts it again: still counted from the test's start.
  startedAgo(200s);
  startRoadClock(240s);
  EXPECT_EQ(within(1h), 0ms) << "past its end, nothing is left";
  // Without the launcher, from this program's start.
  ::unsetenv("QUOR_TEST_STARTED_NS");
  startRoadClock(240s);
  EXPECT_LE(within(1h), 240s - kReserve);
  EXPECT_EQ(within(2s), 2s);
}

}  // namespace
}  // namespace quor::testing
