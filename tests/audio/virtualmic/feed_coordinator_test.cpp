// The feed coordinator's rules with a fake passthrough: what starts and stops it, the latch,
// the debounce that any later event cancels, the coalesced default-input changes and the claims.

#include "QuorAudio/virtualmic/virtual_mic_feed_coordinator.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace quor {
namespace {

using Log = MacCaptureLog;

struct Fake {
  std::mutex mutex;
  int starts = 0;
  int stops = 0;
  int reopens = 0;
  bool startFails = false;
  bool stopClean = true;
  std::vector<Log::Event> logs;
  std::vector<std::function<void()>> pending;  // debounced jobs, fired by the test
  std::deque<QString> uids;                    // answers of inputUID, the last one repeats
  VirtualMicFeedCoordinator::Operations operations(bool withReopen = true) {
    VirtualMicFeedCoordinator::Operations ops;
    ops.start = [this]() -> std::expected<void, AudioError> {
      std::lock_guard lock(mutex);
      ++starts;
      if (startFails) return std::unexpected(AudioError::captureFailed("microphone"));
      return {};
    };
    ops.stop = [this] {
      std::lock_guard lock(mutex);
      ++stops;
      return stopClean;
    };
    if (withReopen) {
      ops.reopen = [this] {
        std::lock_guard lock(mutex);
        ++reopens;
        return true;
      };
    }
    ops.inputUID = [this]() -> std::optional<QString> {
      std::lock_guard lock(mutex);
      if (uids.empty()) return std::nullopt;
      QString uid = uids.front();
      if (uids.size() > 1) uids.pop_front();
      return uid;
    };
    ops.log = [this](const Log::Event& event) {
      std::lock_guard lock(mutex);
      logs.push_back(event);
    };
    ops.after = [this](Duration delay, std::function<void()> job) {
      EXPECT_EQ(delay, VirtualMicFeedCoordinator::debounce);
      std::lock_guard lock(mutex);
      pending.push_back(std::move(job));
    };
    return ops;
  }
  void fireDebounced() {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex);
      jobs.swap(pending);
    }
    for (auto& job : jobs) job();
  }
};

class FeedCoordinator : public ::testing::Test {
 protected:
  void make(bool present = true, bool withReopen = true) {
    coordinator = VirtualMicFeedCoordinator::create(present, fake.operations(withReopen));
  }
  void settle() {
    coordinator->sync();
    fake.fireDebounced();
    coordinator->sync();
  }
  std::vector<Log::Event> logs() {
    coordinator->sync();
    return std::exchange(fake.logs, {});
  }

  Fake fake;
  std::shared_ptr<VirtualMicFeedCoordinator> coordinator;
};

TEST_F(FeedCoordinator, MicrophoneStartsAtOnceAndStopsWithItsReason) {
  make();
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  EXPECT_TRUE(coordinator->isRunning());
  EXPECT_EQ(fake.starts, 1);
  coordinator->setMicrophoneOn(false, PassthroughStopReason::user);
  EXPECT_FALSE(coordinator->isRunning());
  EXPECT_EQ(logs(), std::vector<Log::Event>{Log::PassthroughStop{PassthroughStopReason::user}});
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  coordinator->setMicrophoneOn(false, PassthroughStopReason::signedOut);
  EXPECT_EQ(logs(),
            std::vector<Log::Event>{Log::PassthroughStop{PassthroughStopReason::signedOut}});
  // Without the device nothing starts.
  make(false);
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  EXPECT_FALSE(coordinator->isRunning());
}

TEST_F(FeedCoordinator, FailedStartLatchesUntilAClearingEvent) {
  make();
  fake.startFails = true;
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  EXPECT_TRUE(coordinator->isWaitingForInput());
  fake.startFails = false;
  // A hand-back and the device list changing without the device changing do not try again.
  coordinator->claim(VirtualMicClaim::acquire());
  coordinator->claim(VirtualMicClaim::release(true));
  settle();
  EXPECT_EQ(fake.starts, 1);
  EXPECT_TRUE(logs().empty());
  // Each clearing event tries again: microphone on, device back, new input, wake.
  const std::vector<std::pair<const char*, std::function<void()>>> clearing = {
      {"microphone on", [&] { coordinator->setMicrophoneOn(true, PassthroughStopReason::user); }},
      {"device found again", [&] { coordinator->setVirtualMicPresent(true); }},
      {"new default input",
       [&] {
         fake.uids = {"usb-mic"};
         coordinator->defaultInputChanged();
       }},
      {"wake", [&] { coordinator->systemDidWake(); }},
  };
  for (const auto& [name, clear] : clearing) {
    make();
    fake.starts = 0;
    fake.startFails = true;
    coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
    coordinator->sync();
    fake.startFails = false;
    clear();
    settle();
    EXPECT_TRUE(coordinator->isRunning()) << name;
    EXPECT_EQ(fake.starts, 2) << name;
  }
}

TEST_F(FeedCoordinator, AnyEventCancelsAPendingDebouncedStart) {
  make(false);
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  // Back and gone again within the debounce: never started.
  coordinator->setVirtualMicPresent(true);
  coordinator->setVirtualMicPresent(false);
  settle();
  EXPECT_EQ(fake.starts, 0);
  // Back for good: started once the debounce has passed, not before.
  coordinator->setVirtualMicPresent(true);
  coordinator->sync();
  EXPECT_EQ(fake.starts, 0);
  settle();
  EXPECT_EQ(fake.starts, 1);
}

TEST_F(FeedCoordinator, SameInputNotificationLeavesAPendingStartAlone) {
  fake.uids = {"builtin-mic"};
  make();
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);  // lastInputUID = builtin
  coordinator->claim(VirtualMicClaim::acquire());
  coordinator->claim(VirtualMicClaim::release(true));  // debounced start pending
  coordinator->defaultInputChanged();                  // the same input again
  settle();
  EXPECT_TRUE(coordinator->isRunning());
  EXPECT_EQ(fake.starts, 2);
}

TEST_F(FeedCoordinator, ClaimsHandTheDeviceOverAndBack) {
  make();
  // Not running: granted, nothing logged.
  EXPECT_TRUE(coordinator->claim(VirtualMicClaim::acquire()));
  EXPECT_TRUE(logs().empty());
  coordinator->claim(VirtualMicClaim::release(true));
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  settle();
  ASSERT_TRUE(coordinator->isRunning());
  logs();
  EXPECT_TRUE(coordinator->claim(VirtualMicClaim::acquire()));
  EXPECT_FALSE(coordinator->isRunning());
  EXPECT_EQ(logs(), std::vector<Log::Event>{Log::PassthroughStop{PassthroughStopReason::handover}});
  // Given back cleanly: the passthrough returns after the debounce.
  EXPECT_TRUE(coordinator->claim(VirtualMicClaim::release(true)));
  settle();
  EXPECT_TRUE(coordinator->isRunning());
  // A stop that times out refuses the claim and latches.
  fake.stopClean = false;
  EXPECT_FALSE(coordinator->claim(VirtualMicClaim::acquire()));
  EXPECT_EQ(logs(),
            std::vector<Log::Event>{Log::PassthroughError{PassthroughErrorReason::timeout}});
  EXPECT_TRUE(coordinator->isWaitingForInput());
}

TEST_F(FeedCoordinator, UncleanReleaseKeepsThePassthroughOff) {
  make();
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  coordinator->claim(VirtualMicClaim::acquire());
  logs();
  EXPECT_TRUE(coordinator->claim(VirtualMicClaim::release(false)));
  settle();
  EXPECT_FALSE(coordinator->isRunning());
  EXPECT_EQ(fake.starts, 1);
  EXPECT_EQ(logs(),
            std::vector<Log::Event>{Log::PassthroughStop{PassthroughStopReason::handoverTimeout}});
  coordinator->systemDidWake();
  EXPECT_TRUE(coordinator->isRunning());
}

TEST_F(FeedCoordinator, InputChangesAreCoalescedAndFollowed) {
  fake.uids = {"builtin-mic"};
  make();
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  coordinator->sync();
  // A burst while the queue is busy makes one job, which reopens once.
  fake.uids = {"usb-mic"};
  for (int i = 0; i < 5; ++i) coordinator->defaultInputChanged();
  coordinator->sync();
  EXPECT_EQ(fake.reopens, 1);
  // The input changing again while the job runs makes exactly one more job.
  fake.uids = {"headset", "headset", "dock-mic"};
  coordinator->defaultInputChanged();
  coordinator->sync();
  coordinator->sync();
  EXPECT_EQ(fake.reopens, 3);
  // The same input again does nothing.
  coordinator->defaultInputChanged();
  coordinator->sync();
  EXPECT_EQ(fake.reopens, 3);
  // Without a reopen operation a change restarts.
  fake.uids = {"builtin-mic"};
  make(true, false);
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  coordinator->sync();
  fake.uids = {"usb-mic"};
  coordinator->defaultInputChanged();
  coordinator->sync();
  EXPECT_EQ(fake.stops, 1);
  EXPECT_TRUE(coordinator->isRunning());
}

TEST_F(FeedCoordinator, WakeRestartsUnlessTheInterpreterHoldsTheDevice) {
  make();
  coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
  coordinator->systemDidWake();
  coordinator->sync();
  EXPECT_EQ(fake.stops, 1);
  EXPECT_EQ(fake.starts, 2);
  coordinator->claim(VirtualMicClaim::acquire());
  coordinator->systemDidWake();
  coordinator->sync();
  EXPECT_EQ(fake.starts, 2);
  EXPECT_EQ(fake.stops, 2);
}

}  // namespace
}  // namespace quor
