/*
 * Drives a MicrophoneSwitchModel through fakes for the session, the microphone and the permission
 * prompt, and checks three outputs: the on state, the reported changes and the permission card. A
 * test sets the fakes' public fields first, then calls toggle(), which pumps the event loop until
 * the model's coroutine ends. The session state decides whether a switch reaches the microphone:
 * idle leaves it alone, live calls it and obeys its answer. Failed attempts must leave the switch
 * off and report no change.
 */
#include "QuorFeatures/interpreter/models/microphone_switch_model.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quor {
namespace {

class FakeSession final : public InterpreterSession {
 public:
  // Tests assign this directly; start() finishes at once and leaves it as it was.
  SessionState current{SessionState::Idle{}};
  SessionState state() const override { return current; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};

class FakeMicrophone final : public MicrophoneToggling {
 public:
  std::vector<bool> calls;
  std::optional<AudioError> failure;
  QCoro::Task<std::expected<void, AudioError>> setMicrophoneEnabled(bool enabled) override {
    // Recorded before the result is chosen, so a refused attempt shows up in calls as well.
    calls.push_back(enabled);
    std::expected<void, AudioError> result;
    if (failure) result = std::unexpected(*failure);
    co_return result;
  }
};

struct Rig {
  FakeSession session;
  std::shared_ptr<FakeMicrophone> mic = std::make_shared<FakeMicrophone>();
  MicrophonePermission permission = MicrophonePermission::authorized;
  // What the user answers to the permission request.
  MicrophonePermission answer = MicrophonePermission::authorized;
  int requests = 0;
  std::vector<bool> changes;
  // Declared last because it takes the session and its callbacks read the members above, which
  // must exist before it and outlive it.
  MicrophoneSwitchModel model{session,
                              [this]() -> std::shared_ptr<MicrophoneToggling> { return mic; },
                              [this] { return permission; },
                              [this]() -> QCoro::Task<void> {
                                ++requests;
                                // The request returns no value, so the user's answer reaches the
                                // model only through the permission callback, which reads this
                                // field.
                                permission = answer;
                                co_return;
                              }};
  Rig() {
    model.setOnChange([this](bool on) { changes.push_back(on); });
  }
  void toggle() {
    bool done = false;
    auto handle = TaskHandle::start([this, &done](CancellationToken) -> QCoro::Task<void> {
      auto toggling = model.toggle();
      co_await std::move(toggling);
      done = true;
    });
    // A failed ASSERT here returns from toggle() only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(testing::pumpUntil([&] { return done; }));
  }
};

TEST(MicrophoneSwitch, SwitchesOnWithoutASessionWithoutTouchingAGraph) {
  Rig rig;
  rig.toggle();
  EXPECT_TRUE(rig.model.isOn());
  EXPECT_EQ(rig.changes, (std::vector<bool>{true}));
  EXPECT_TRUE(rig.mic->calls.empty());
  rig.toggle();
  EXPECT_FALSE(rig.model.isOn());
  EXPECT_EQ(rig.changes, (std::vector<bool>{true, false}));
}

TEST(MicrophoneSwitch, PermissionDecidesWhetherItComesOn) {
  const struct {
    // Only an undetermined permission causes a request. An earlier denial goes straight to the
    // card with 0 requests, while "refused" reaches the same end after 1.
    const char* name;
    MicrophonePermission permission;
    MicrophonePermission answer;
    bool on;
    int requests;
  } cases[] = {
      {"authorized", MicrophonePermission::authorized, MicrophonePermission::authorized, true, 0},
      {"granted", MicrophonePermission::notDetermined, MicrophonePermission::authorized, true, 1},
      {"refused", MicrophonePermission::notDetermined, MicrophonePermission::denied, false, 1},
      {"denied", MicrophonePermission::denied, MicrophonePermission::denied, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.permission = c.permission;
    rig.answer = c.answer;
    rig.toggle();
    EXPECT_EQ(rig.model.isOn(), c.on);
    EXPECT_EQ(rig.model.wantsPermissionCard(), !c.on);
    EXPECT_EQ(rig.requests, c.requests);
    EXPECT_EQ(rig.changes.size(), c.on ? 1u : 0u);
  }
}

TEST(MicrophoneSwitch, LiveGraphRefusingLeavesItOffWithTheCard) {
  Rig rig;
  rig.session.current = SessionState{SessionState::Live{}};
  rig.mic->failure = AudioError::permissionDenied();
  rig.toggle();
  EXPECT_EQ(rig.mic->calls, (std::vector<bool>{true}));
  EXPECT_FALSE(rig.model.isOn());
  EXPECT_TRUE(rig.model.wantsPermissionCard());
  EXPECT_TRUE(rig.changes.empty());

  // A failure other than a denied permission must not raise the card. The first attempt left it
  // up, so it is lowered by hand before the second one.
  rig.mic->failure = AudioError::unavailable();
  rig.model.setWantsPermissionCard(false);
  rig.toggle();
  EXPECT_FALSE(rig.model.isOn());
  EXPECT_FALSE(rig.model.wantsPermissionCard());
}

TEST(MicrophoneSwitch, TurnOffHidesTheCardAndSwitchesOffOnlyWhenOn) {
  Rig rig;
  rig.session.current = SessionState{SessionState::Live{}};
  // The card is up while the switch is still off, so this turnOff() may only hide the card and
  // must report no change.
  rig.model.setWantsPermissionCard(true);
  rig.model.turnOff();
  EXPECT_FALSE(rig.model.wantsPermissionCard());
  EXPECT_TRUE(rig.changes.empty());
  rig.toggle();
  rig.model.turnOff();
  // turnOff() gives nothing to await; draining the events lets its call to the microphone finish
  // before calls is compared.
  testing::drainEvents();
  EXPECT_FALSE(rig.model.isOn());
  EXPECT_EQ(rig.changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(rig.mic->calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace quor
