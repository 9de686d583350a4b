#include "QuorAudio/atomics/bounded_blocking_call.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;

struct EngineFailed {
  std::string why;
  bool operator==(const EngineFailed&) const = default;
};

// Holds a body until the test lets it go, so "late" never depends on how the machine schedules
// the two threads. A body never let go gives up by itself, and a call that waited for it then
// shows as a wait far beyond its time-out.
class Gate {
 public:
  void open() { opened_.set_value(); }
  void wait() const { (void)released_.wait_for(kGiveUp); }
  static constexpr auto kGiveUp = 30s;

 private:
  std::promise<void> opened_;
  std::shared_future<void> released_ = opened_.get_future().share();
};

TEST(BoundedBlockingCall, ReturnsTheBodysValueInTime) {
  auto result = BoundedBlockingCall::run(
      30s,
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
      30s, []() -> std::expected<int, EngineFailed> { return std::unexpected(EngineFailed{"x"}); },
      [](int) {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (BoundedBlockingCall::Failure<EngineFailed>(EngineFailed{"x"})));
}

TEST(BoundedBlockingCall, GivesUpAtTheDeadlineAndHandsTheLateValueOn) {
  auto gate = std::make_shared<Gate>();
  std::promise<int> lateValue;
  auto lateArrived = lateValue.get_future();
  const auto started = std::chrono::steady_clock::now();
  auto result = BoundedBlockingCall::run(
      100ms,
      [gate]() -> std::expected<int, EngineFailed> {
        gate->wait();
        return 42;
      },
      [&lateValue](int value) { lateValue.set_value(value); });
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(std::holds_alternative<BoundedBlockingCall::TimedOut>(result.error()));
  EXPECT_GE(waited, 100ms) << "gave up early";
  // Waiting for the body would have taken the gate's 30 s.
  EXPECT_LT(waited, 10s);
  EXPECT_EQ(lateArrived.wait_for(0s), std::future_status::timeout) << "the body is still held";
  gate->open();
  ASSERT_EQ(lateArrived.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(lateArrived.get(), 42);
}

TEST(BoundedBlockingCall, FormWithoutAValue) {
  std::atomic<bool> ran = false;
  auto done = BoundedBlockingCall::run(30s, [&ran]() -> std::expected<void, EngineFailed> {
    ran = true;
    return {};
  });
  EXPECT_TRUE(done.has_value());
  EXPECT_TRUE(ran);

  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<std::promise<void>>();
  auto bodyDone = finished->get_future();
  auto late =
      BoundedBlockingCall::run(50ms, [gate, finished]() -> std::expected<void, EngineFailed> {
        gate->wait();
        finished->set_value();
        return {};
      });
  ASSERT_FALSE(late.has_value());
  EXPECT_TRUE(std::holds_alternative<BoundedBlockingCall::TimedOut>(late.error()));
  // Let the detached worker finish before the test binary exits.
  gate->open();
  EXPECT_EQ(bodyDone.wait_for(30s), std::future_status::ready);
}

}  // namespace
}  // namespace quor
