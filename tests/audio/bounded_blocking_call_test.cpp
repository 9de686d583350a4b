#include "QuorAudio/atomics/bounded_blocking_call.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;

struct EngineFailed {
  std::string why;
  bool operator==(const EngineFailed&) const = default;
};

TEST(BoundedBlockingCall, ReturnsTheBodysValueInTime) {
  auto result = BoundedBlockingCall::run(
      2s,
      []() -> std::expected<std::unique_ptr<int>, EngineFailed> {
        std::this_thread::sleep_for(20ms);
        return std::make_unique<int>(7);
      },
      [](std::unique_ptr<int>) { ADD_FAILURE() << "not late"; });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(**result, 7);
}

TEST(BoundedBlockingCall, PassesTheBodysErrorOnUnchanged) {
  auto result = BoundedBlockingCall::run(
      2s, []() -> std::expected<int, EngineFailed> { return std::unexpected(EngineFailed{"x"}); },
      [](int) {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (BoundedBlockingCall::Failure<EngineFailed>(EngineFailed{"x"})));
}

TEST(BoundedBlockingCall, GivesUpAtTheDeadlineAndHandsTheLateValueOn) {
  std::promise<int> lateValue;
  auto lateArrived = lateValue.get_future();
  const auto started = std::chrono::steady_clock::now();
  auto result = BoundedBlockingCall::run(
      100ms,
      []() -> std::expected<int, EngineFailed> {
        std::this_thread::sleep_for(400ms);
        return 42;
      },
      [&lateValue](int value) { lateValue.set_value(value); });
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(std::holds_alternative<BoundedBlockingCall::TimedOut>(result.error()));
  EXPECT_LT(waited, 350ms);
  ASSERT_EQ(lateArrived.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(lateArrived.get(), 42);
}

TEST(BoundedBlockingCall, FormWithoutAValue) {
  std::atomic<bool> ran = false;
  auto done = BoundedBlockingCall::run(1s, [&ran]() -> std::expected<void, EngineFailed> {
    ran = true;
    return {};
  });
  EXPECT_TRUE(done.has_value());
  EXPECT_TRUE(ran);

  auto late = BoundedBlockingCall::run(50ms, []() -> std::expected<void, EngineFailed> {
    std::this_thread::sleep_for(200ms);
    return {};
  });
  ASSERT_FALSE(late.has_value());
  EXPECT_TRUE(std::holds_alternative<BoundedBlockingCall::TimedOut>(late.error()));
  // Let the detached worker finish before the test binary exits.
  std::this_thread::sleep_for(250ms);
}

}  // namespace
}  // namespace quor
