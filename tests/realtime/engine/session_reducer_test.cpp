/*
 * Feeds scripted events to SessionReducer::reduce and compares the effects it returns and the
 * state it leaves behind. Time is a plain argument of each call, so hours of a session pass
 * without a clock or a wait. A script is a list of steps, often a prefix from liveAtZero or reach
 * followed by the events under test, and run carries one EngineState through them in order. Step
 * times are absolute, so a prefix and its continuation share the same zero. Tests that need the
 * whole state, or a value between two events, call reduce directly instead.
 */
#include "QuorRealtime/engine/session_reducer.h"
#include "QuorRealtime/engine/session_update.h"

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <type_traits>
#include <vector>

namespace quor {
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to live in the
// namespace of the types they print. In the anonymous namespace below they would be missed, and a
// failed comparison would print the values in a generic form.
void PrintTo(const SessionEffect& effect, std::ostream* os) {
  *os << toString(effect).toStdString();
}
// Appends the payload of the four states tested here in parentheses, so that a mismatch between
// two values of the same alternative can be read from the message: Reconnecting{2} adds "(2)" to
// the log name. A variant holds one alternative at a time, so at most one of the branches writes.
void PrintTo(const SessionState& state, std::ostream* os) {
  *os << state.logName().toStdString();
  if (const auto* p = std::get_if<SessionState::Paused>(&state.value))
    *os << "(" << toString(p->reason).toStdString() << ")";
  if (const auto* r = std::get_if<SessionState::Reconnecting>(&state.value))
    *os << "(" << r->attempt << ")";
  if (const auto* e = std::get_if<SessionState::Ended>(&state.value))
    *os << "(" << toString(e->reason).toStdString() << ")";
  if (const auto* f = std::get_if<SessionState::Failed>(&state.value))
    *os << "(" << toString(f->failure).toStdString() << ")";
}
}  // namespace quor

namespace {

using namespace quor;

// The engine's output is a plain value the update stream can hold.
static_assert(std::is_default_constructible_v<SessionUpdate> &&
              std::equality_comparable<SessionUpdate>);
using namespace std::chrono_literals;
using Ev = SessionEvent;
using Fx = SessionEffect;
using S = SessionState;

// Turns the literals of the step tables into the engine's Duration. The argument is 64 bits wide,
// which leaves ample room for the rotation scripts with their 17'400'000 ms.
Duration ms(std::int64_t n) { return std::chrono::milliseconds(n); }

// One event at a point of the manual time line, with the effects it must return when given.
struct Step {
  // Time since the start of the script, not since the previous step. It is passed to reduce as the
  // current time, so the steps of a script are listed in ascending order; equal times are fine.
  std::int64_t atMs;
  SessionEvent event;
  // Left out, the effects of the step go unchecked. That differs from kNone, which is a present
  // but empty list and demands that the step returns nothing.
  std::optional<SessionEffects> expect{};
};

// One self-contained case. The name appears in the failure messages, and finalState is compared
// once, after the last step. Scripts that don't depend on a special pause or idle setting keep the
// desktop policy.
struct Script {
  const char* name;
  std::vector<Step> steps;
  SessionState finalState;
  SessionPolicy policy = SessionPolicy::desktop();
};

// start, audioStarted and channelOpened at t = 0.
std::vector<Step> liveAtZero() {
  return {{0, Ev::start()}, {0, Ev::audioStarted()}, {0, Ev::channelOpened()}};
}

// The prefix is taken by value and extended, so the caller's list stays as it was. The times of
// the second list are not shifted: a step written as 1'000 runs at 1 s of the whole script, not 1
// s after the prefix.
std::vector<Step> concat(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Plays the script on a fresh EngineState, which reduce changes in place while it returns the
// effects. The final state is handed back so that a caller can check further fields or send more
// events from that point.
EngineState run(const Script& script) {
  EngineState st;
  for (size_t i = 0; i < script.steps.size(); ++i) {
    const auto& step = script.steps[i];
    const auto effects = SessionReducer::reduce(st, step.event, ms(step.atMs), script.policy);
    if (step.expect) {
      // A non-fatal check on purpose of the flow: the remaining steps still run after a mismatch,
      // so one report can show several wrong steps. The index and the event in the message tell
      // repeated ticks apart.
      EXPECT_EQ(effects, *step.expect)
          << script.name << ", step " << i << ": " << toString(step.event).toStdString() << " at "
          << step.atMs << " ms";
    }
  }
  // Compares the session state alone. Other fields of EngineState, such as micGated or pausedAt,
  // have to be checked by the caller on the returned value.
  EXPECT_EQ(st.session, script.finalState) << script.name;
  return st;
}

const SessionEffects kNone{};
// Both stop lists come from the reducer itself, so the tables assert which of the two an event
// leads to and leave their contents open. kStop goes with sessions that end or fail at once,
// kGracefulStop with those that pass through Stopping and wait for the service to finish.
const SessionEffects kStop = SessionReducer::stopEffects();
const SessionEffects kGracefulStop = SessionReducer::gracefulStopEffects();
// The effects of a loss that will be retried: the old channel is dropped first, then the timer is
// set to the given delay. The back-off tables differ from one another in this delay.
SessionEffects retryAfter(Duration d) {
  return {Fx::closeChannel(false), Fx::scheduleReconnect(d)};
}

// Sets the two values the pause tests vary and leaves the others as a default-constructed
// SessionPolicy has them, which is not the same starting point as the desktop() policy of a plain
// Script.
SessionPolicy policyWith(bool stopCaptureOnPause, Duration idle = 300s) {
  SessionPolicy p;
  p.stopCaptureOnPause = stopCaptureOnPause;
  p.idleTimeout = idle;
  return p;
}

// Limits are probed from both sides, usually with a tick 1 ms early that must do nothing and one
// exactly on the limit that must act. This fixes the comparisons as inclusive: the connect timeout
// is silent at 9'999 ms and fires at 10'000 ms.
TEST(SessionReducer, TimingRulesOnAManualTimeLine) {
  // Worked times: a pause at 10'000 ms plus 300 s idle ends at 310'000 ms. In the NaN script the
  // gate opens at 15'000 ms, the quiet count restarts there, and the hint comes at 25'000 ms. In
  // the busy script networkAvailable replaces the wait with an immediate connect but does not
  // reset the series, so the next delay is still 20 s. The paused rotation needs an idle limit of
  // 24 h, because the usual 300 s would end the pause long before the rotation at 17'400'000 ms.
  const std::vector<Script> scripts = {
      {"connect timeout fires at 10 s, not at 9.999 s",
       {{0, Ev::start()},
        {0, Ev::audioStarted(), SessionEffects{Fx::connect()}},
        {9'999, Ev::tick(), kNone},
        {10'000, Ev::tick(), retryAfter(1s)}},
       {S::Reconnecting{1}}},
      {"connect timeout counts from the reconnect, not the first attempt",
       {{0, Ev::start()},
        {0, Ev::audioStarted()},
        {10'000, Ev::tick()},
        {11'000, Ev::reconnectTimerFired(), SessionEffects{Fx::connect()}},
        {20'999, Ev::tick(), kNone},
        {21'000, Ev::tick(), retryAfter(2s)}},
       {S::Reconnecting{2}}},
      {"stall: audio flowing, no message for exactly 20 s",
       concat(liveAtZero(), {{1'000, Ev::audioChunk(0.5f)},
                             {19'000, Ev::audioChunk(0.5f)},
                             {20'000, Ev::tick(), retryAfter(1s)}}),
       {S::Reconnecting{1}}},
      {"stall: a frame without tokens counts as a message",
       concat(liveAtZero(), {{15'000, Ev::channelMessage()},
                             {19'000, Ev::audioChunk(0.5f)},
                             {20'000, Ev::tick(), kNone},
                             {34'999, Ev::audioChunk(0.5f)},
                             {35'000, Ev::tick(), retryAfter(1s)}}),
       {S::Reconnecting{1}}},
      {"stall: last audio 20.001 s ago sends a keepalive instead",
       concat(liveAtZero(), {{0, Ev::audioChunk(0.5f)},
                             {20'001, Ev::tick(), SessionEffects{Fx::sendKeepalive()}}}),
       {S::Live{}}},
      {"keepalive every 5 s on a silent stream",
       concat(liveAtZero(), {{4'000, Ev::tick(), kNone},
                             {5'000, Ev::tick(), SessionEffects{Fx::sendKeepalive()}},
                             {9'000, Ev::tick(), kNone},
                             {10'000, Ev::tick(), SessionEffects{Fx::sendKeepalive()}}}),
       {S::Live{}}},
      {"a stream carrying audio sends no keepalive",
       concat(liveAtZero(), {{4'500, Ev::audioChunk(0.2f)},
                             {6'000, Ev::tick(), kNone},
                             {9'499, Ev::tick(), kNone},
                             {9'500, Ev::tick(), SessionEffects{Fx::sendKeepalive()}}}),
       {S::Live{}}},
      {"idle timeout: paused exactly 300 s ends through stopping, then the service finishes",
       concat(
           liveAtZero(),
           {{10'000, Ev::pause(), SessionEffects{Fx::sendFinalize(), Fx::setCaptureActive(false)}},
            {309'999, Ev::tick()},
            {310'000, Ev::tick(), kGracefulStop},
            {311'000, Ev::channelFinished(), SessionEffects{Fx::flushTranscript()}}}),
       {S::Ended{EndReason::idleTimeout}}},
      {"idle timeout: a service that never finishes is dropped after the 3 s close wait",
       concat(liveAtZero(), {{0, Ev::pause()},
                             {300'000, Ev::tick(), kGracefulStop},
                             {302'999, Ev::tick(), kNone},
                             {303'000, Ev::tick(),
                              SessionEffects{Fx::closeChannel(false), Fx::flushTranscript()}}}),
       {S::Ended{EndReason::idleTimeout}}},
      {"stop while live: close wait of 3 s",
       concat(liveAtZero(),
              {{1'000, Ev::stop(), kGracefulStop},
               {3'999, Ev::tick(), kNone},
               {4'000, Ev::tick(), SessionEffects{Fx::closeChannel(false), Fx::flushTranscript()}},
               {5'000, Ev::channelFinished(), kNone}}),
       {S::Ended{EndReason::user}}},
      {"rotation after rotateAfter while live, keeping the transcript",
       concat(liveAtZero(), {{17'399'999, Ev::tick()},
                             {17'400'000, Ev::tick(), SessionEffects{Fx::closeChannel(true)}},
                             {17'401'000, Ev::channelFinished(), SessionEffects{Fx::connect()}},
                             {17'402'000, Ev::channelOpened(), kNone}}),
       {S::Live{}}},
      {"rotation close wait forces the drop and the connect",
       concat(liveAtZero(),
              {{17'400'000, Ev::tick()},
               {17'400'500, Ev::channelClosed(CloseReason::sessionReplaced), kNone},
               {17'403'000, Ev::tick(), SessionEffects{Fx::closeChannel(false), Fx::connect()}}}),
       {S::Rotating{}}},
      {"rotation while paused(user) comes back paused, even through a failed reconnect",
       concat(liveAtZero(), {{1'000, Ev::pause()},
                             {17'400'000, Ev::tick(), SessionEffects{Fx::closeChannel(true)}},
                             {17'400'100, Ev::channelFinished(), SessionEffects{Fx::connect()}},
                             {17'410'100, Ev::tick(), retryAfter(1s)},
                             {17'411'100, Ev::reconnectTimerFired(), SessionEffects{Fx::connect()}},
                             {17'412'000, Ev::channelOpened(), kNone}}),
       {S::Paused{PauseReason::user}},
       policyWith(true, 24h)},
      {"network back-off 1, 2, 4 s, then failed on the fourth loss",
       concat(liveAtZero(),
              {{1'000, Ev::channelClosed(CloseReason::network), retryAfter(1s)},
               {2'000, Ev::reconnectTimerFired(), SessionEffects{Fx::connect()}},
               {2'500, Ev::channelClosed(CloseReason::network), retryAfter(2s)},
               {4'500, Ev::reconnectTimerFired()},
               {5'000, Ev::credentialFailed(CredentialError::network()), retryAfter(4s)},
               {9'000, Ev::reconnectTimerFired()},
               {9'100, Ev::channelClosed(CloseReason::invalidCredential), kStop}}),
       {S::Failed{SessionFailure::network}}},
      {"busy back-off 5, 10, 20 s, then failed serverBusy",
       concat(liveAtZero(), {{1'000, Ev::channelClosed(CloseReason::serverBusy), retryAfter(5s)},
                             {6'000, Ev::reconnectTimerFired()},
                             {6'100, Ev::channelClosed(CloseReason::serverBusy), retryAfter(10s)},
                             {16'100, Ev::networkAvailable(),
                              SessionEffects{Fx::cancelReconnect(), Fx::connect()}},
                             {16'200, Ev::channelClosed(CloseReason::serverBusy), retryAfter(20s)},
                             {36'200, Ev::reconnectTimerFired()},
                             {36'300, Ev::channelClosed(CloseReason::serverBusy), kStop}}),
       {S::Failed{SessionFailure::serverBusy}}},
      {"an opened stream starts a fresh series of retries",
       concat(liveAtZero(), {{1'000, Ev::channelClosed(CloseReason::network)},
                             {2'000, Ev::reconnectTimerFired()},
                             {2'100, Ev::channelClosed(CloseReason::network)},
                             {4'100, Ev::reconnectTimerFired()},
                             {4'200, Ev::channelOpened()},
                             {5'000, Ev::channelClosed(CloseReason::network), retryAfter(1s)}}),
       {S::Reconnecting{1}}},
      {"a loss while paused(user) comes back paused(user)",
       concat(liveAtZero(), {{1'000, Ev::pause()},
                             {2'000, Ev::channelFinished(), retryAfter(1s)},
                             {3'000, Ev::reconnectTimerFired()},
                             {3'100, Ev::channelOpened(), kNone}}),
       {S::Paused{PauseReason::user}}},
      {"silence: hint at the first quiet chunk at or after 10 s, once; a loud chunk hides it",
       concat(liveAtZero(),
              {{0, Ev::audioChunk(0.0009f), kNone},
               {9'900, Ev::audioChunk(0.0009f), kNone},
               {10'000, Ev::audioChunk(0.0009f), SessionEffects{Fx::noAudioHint(true)}},
               {10'100, Ev::audioChunk(0.0f), kNone},
               {10'200, Ev::audioChunk(0.001f), SessionEffects{Fx::noAudioHint(false)}},
               {10'300, Ev::audioChunk(0.0f), kNone}}),
       {S::Live{}}},
      {"silence: a NaN level counts as loud; gated chunks count for nothing",
       concat(liveAtZero(),
              {{0, Ev::audioChunk(0.0f)},
               {9'000, Ev::audioChunk(std::numeric_limits<float>::quiet_NaN()), kNone},
               {10'000, Ev::micGate(true)},
               {10'000, Ev::audioChunk(0.0f), kNone},
               {15'000, Ev::micGate(false)},
               {15'000, Ev::audioChunk(0.0f), kNone},
               {20'000, Ev::audioChunk(0.0f), kNone},
               {24'999, Ev::audioChunk(0.0f), kNone},
               {25'000, Ev::audioChunk(0.0f), SessionEffects{Fx::noAudioHint(true)}}}),
       {S::Live{}}},
  };
  // run starts each script from its own EngineState, so the entries are independent and can be
  // reordered or extended freely.
  for (const auto& script : scripts) run(script);
}

// Checks that a second pause or resume is a no-op. Without that, a repeated key press would
// finalize the stream again or switch the capture twice.
TEST(SessionReducer, PauseAndResumeFollowThePolicy) {
  struct Row {
    bool stopCaptureOnPause;
    SessionEffects onPause;
    SessionEffects onResume;
  };
  // The policy decides whether the microphone is switched off during a pause. Finalize is sent in
  // both cases, since the words spoken so far have to be settled either way; resume has something
  // to undo only in the first row.
  const Row rows[] = {
      {true, {Fx::sendFinalize(), Fx::setCaptureActive(false)}, {Fx::setCaptureActive(true)}},
      {false, {Fx::sendFinalize()}, {}},
  };
  for (const auto& row : rows) {
    run({"pause and resume",
         concat(liveAtZero(), {{1'000, Ev::pause(), row.onPause},
                               {1'500, Ev::pause(), kNone},
                               {2'000, Ev::resume(), row.onResume},
                               {2'500, Ev::resume(), kNone}}),
         {S::Live{}},
         policyWith(row.stopCaptureOnPause)});
  }
  // An interruption is not the user's pause: resume does nothing, the source's recovery does.
  run({"interruption",
       concat(liveAtZero(), {{1'000, Ev::audioInterrupted(), SessionEffects{Fx::sendFinalize()}},
                             {2'000, Ev::resume(), kNone},
                             {3'000, Ev::audioResumed(), kNone}}),
       {S::Live{}}});
}

// Brings a fresh state to the named state at t = 0.
std::vector<Step> reach(const char* state) {
  // Copied into a std::string so that the comparisons below look at the text. Comparing two const
  // char* values would compare addresses.
  const std::string s = state;
  if (s == "idle") return {};
  if (s == "preparing") return {{0, Ev::start()}};
  if (s == "connecting") return {{0, Ev::start()}, {0, Ev::audioStarted()}};
  if (s == "live") return liveAtZero();
  if (s == "paused(user)") return concat(liveAtZero(), {{0, Ev::pause()}});
  if (s == "paused(interruption)") return concat(liveAtZero(), {{0, Ev::audioInterrupted()}});
  if (s == "reconnecting")
    return concat(liveAtZero(), {{0, Ev::channelClosed(CloseReason::network)}});
  // This rotation has dropped the old stream and asked for the new one in the same step, so
  // channelOpened can follow directly. The contextChange route below stands for a rotation that
  // still waits for the old stream to close.
  if (s == "rotating") return concat(liveAtZero(), {{0, Ev::changeRequest()}});
  if (s == "rotating(awaiting close)") return concat(liveAtZero(), {{0, Ev::contextChange()}});
  if (s == "stopping") return concat(liveAtZero(), {{0, Ev::stop()}});
  // The way in decides the payload that the tables expect: this path ends with EndReason::user,
  // and the failed path below carries SessionFailure::permission.
  if (s == "ended") return concat(liveAtZero(), {{0, Ev::stop()}, {0, Ev::channelFinished()}});
  if (s == "failed")
    return concat(liveAtZero(), {{0, Ev::audioFailed(AudioError::permissionDenied())}});
  // A misspelt state fails the test but does not stop it; the empty list that follows leaves the
  // session idle. ASSERT and FAIL cannot be used here, because they return void and this function
  // returns a list.
  ADD_FAILURE() << "unknown state " << s;
  return {};
}

// Losing the source is survivable only from Live and Paused, where the session waits in
// Paused{sourceLost}. Preparing, connecting, reconnecting and rotating fail with captureFailed,
// while idle, stopping and finished sessions keep their state. Finalize belongs to the live row
// alone, as a paused stream has had its turn already.
TEST(SessionReducer, SourceLossInEachState) {
  struct Row {
    const char* from;
    SessionState to;
    SessionEffects effects;
  };
  const Row rows[] = {
      {"idle", {S::Idle{}}, {}},
      {"preparing", {S::Failed{SessionFailure::captureFailed}}, kStop},
      {"connecting", {S::Failed{SessionFailure::captureFailed}}, kStop},
      {"live", {S::Paused{PauseReason::sourceLost}}, {Fx::sendFinalize()}},
      {"paused(user)", {S::Paused{PauseReason::sourceLost}}, {}},
      {"paused(interruption)", {S::Paused{PauseReason::sourceLost}}, {}},
      {"reconnecting", {S::Failed{SessionFailure::captureFailed}}, kStop},
      {"rotating", {S::Failed{SessionFailure::captureFailed}}, kStop},
      {"rotating(awaiting close)", {S::Failed{SessionFailure::captureFailed}}, kStop},
      {"stopping", {S::Stopping{}}, {}},
      {"ended", {S::Ended{EndReason::user}}, {}},
      {"failed", {S::Failed{SessionFailure::permission}}, {}},
  };
  for (const auto& row : rows) {
    auto steps = reach(row.from);
    // An empty effects list in a row still fills the optional of the step, so it is checked as "no
    // effects" and not skipped.
    steps.push_back({5'000, Ev::audioSourceLost(), row.effects});
    const auto st = run({row.from, steps, row.to});
    if (st.session.is<S::Failed>() && row.to.is<S::Failed>()) {
      EXPECT_FALSE(st.micGated);
    }
  }
}

// A loss overwrites the visible pause reason with sourceLost, so the reducer has to remember
// separately whether the user had paused. The replacement then leads back to Live or to the user's
// pause.
TEST(SessionReducer, SourceReplacementKeepsTheUsersPause) {
  // Lost while live, replaced: back to live.
  run({"lost while live",
       concat(liveAtZero(), {{1'000, Ev::audioSourceLost()}, {2'000, Ev::sourceReplaced(), kNone}}),
       {S::Live{}}});
  // Lost during the user's pause (capture kept running), replaced: still the user's pause, and
  // resume works from there.
  for (bool stopCapture : {false, true}) {
    auto st = run({"lost while paused by the user",
                   concat(liveAtZero(), {{1'000, Ev::pause()},
                                         {2'000, Ev::audioSourceLost()},
                                         {3'000, Ev::sourceReplaced(), kNone}}),
                   {S::Paused{PauseReason::user}},
                   policyWith(stopCapture)});
    // The time of the pause has to outlast both the loss and the replacement, since the session is
    // still in the pause that the user began at 1 s.
    EXPECT_TRUE(st.pausedAt.has_value());
    // Continues the returned state at 4 s, after the last scripted step at 3 s. If the policy had
    // stopped the capture, resume has to start it again; if it kept running, there is nothing to
    // do.
    EXPECT_EQ(SessionReducer::reduce(st, Ev::resume(), 4s, policyWith(stopCapture)),
              stopCapture ? SessionEffects{Fx::setCaptureActive(true)} : SessionEffects{});
    EXPECT_EQ(st.session, SessionState{S::Live{}});
  }
  // Replaced before the first source opened: the new one stands in for it.
  run({"replaced while preparing",
       {{0, Ev::start()}, {100, Ev::sourceReplaced(), SessionEffects{Fx::connect()}}},
       {S::Connecting{}}});
  // A late audioStarted after the stand-in does not connect twice.
  run({"replaced while preparing, late audioStarted",
       {{0, Ev::start()}, {100, Ev::sourceReplaced()}, {200, Ev::audioStarted(), kNone}},
       {S::Connecting{}}});
}

// capturesAudio answers from the state and a policy, without an event. The table covers the
// states, and the checks after it separate two losses that look the same from outside.
TEST(SessionReducer, CaptureRunsOnlyWhileASessionWantsIt) {
  struct Row {
    const char* state;
    bool stopCaptureOnPause;
    bool captures;
  };
  // The user's pause is listed with both policy values because the answer depends on the policy
  // there. An interruption keeps the capture wanted even with stopCaptureOnPause set, as the user
  // did not ask for the pause.
  const Row rows[] = {
      {"idle", true, false},
      {"preparing", true, true},
      {"connecting", true, true},
      {"live", true, true},
      {"paused(user)", true, false},
      {"paused(user)", false, true},
      {"paused(interruption)", true, true},
      {"reconnecting", true, true},
      {"rotating", true, true},
      {"stopping", true, false},
      {"ended", true, false},
      {"failed", true, false},
  };
  for (const auto& row : rows) {
    EngineState st;
    const auto policy = policyWith(row.stopCaptureOnPause);
    for (const auto& step : reach(row.state)) {
      SessionReducer::reduce(st, step.event, ms(step.atMs), policy);
    }
    EXPECT_EQ(SessionReducer::capturesAudio(st, policy), row.captures)
        << row.state << " stopCaptureOnPause=" << row.stopCaptureOnPause;
  }
  // A loss during the user's pause: the replacement stays closed until the user resumes.
  EngineState st;
  // The state is built with the capture running through the pause and then queried with both
  // policies. The answer follows the policy given to the query, not the one that was in force when
  // the events were reduced.
  const auto policy = policyWith(false);
  for (const auto& step : concat(reach("paused(user)"), {{1'000, Ev::audioSourceLost()}})) {
    SessionReducer::reduce(st, step.event, ms(step.atMs), policy);
  }
  EXPECT_TRUE(SessionReducer::capturesAudio(st, policy));
  EXPECT_FALSE(SessionReducer::capturesAudio(st, policyWith(true)));
  // The counterpart: here the source is lost while live, so the session is also in
  // Paused{sourceLost} but no pause of the user lies beneath it. Capture stays wanted even under
  // the policy that stops it on pause.
  EngineState plainLoss;
  for (const auto& step : concat(reach("live"), {{1'000, Ev::audioSourceLost()}})) {
    SessionReducer::reduce(plainLoss, step.event, ms(step.atMs), policyWith(true));
  }
  EXPECT_TRUE(SessionReducer::capturesAudio(plainLoss, policyWith(true)));
}

// Events can arrive after the state they belong to has passed, for example a late close of the
// stream that a rotation has just replaced. Such an event must leave no trace.
TEST(SessionReducer, StaleAndMisplacedEventsChangeNothing) {
  struct Row {
    const char* state;
    SessionEvent event;
  };
  // The pairing matters, not the event alone. A badRequest close is ignored while reconnecting but
  // fails a live session, and sessionReplaced is ignored while stopping although it ends a session
  // that is reconnecting.
  const Row rows[] = {
      {"reconnecting", Ev::channelOpened()},
      {"ended", Ev::credentialFailed(CredentialError::notSignedIn())},
      {"live", Ev::credentialFailed(CredentialError::network())},
      {"idle", Ev::tick()},
      {"failed", Ev::tick()},
      {"live", Ev::start()},
      {"paused(user)", Ev::start()},
      {"connecting", Ev::start()},
      {"stopping", Ev::start()},
      {"live", Ev::audioStarted()},
      {"live", Ev::reconnectTimerFired()},
      {"connecting", Ev::networkAvailable()},
      {"idle", Ev::changeRequest()},
      {"stopping", Ev::changeRequest()},
      {"ended", Ev::changeRequest()},
      {"idle", Ev::micGate(true)},
      {"failed", Ev::micGate(true)},
      {"paused(user)", Ev::contextChange()},
      {"ended", Ev::channelClosed(CloseReason::network)},
      {"reconnecting", Ev::channelClosed(CloseReason::badRequest)},
      {"stopping", Ev::channelClosed(CloseReason::sessionReplaced)},
      {"rotating", Ev::channelClosed(CloseReason::finished)},
      {"rotating", Ev::channelClosed(CloseReason::sessionReplaced)},
      {"ended", Ev::audioFailed(AudioError::unavailable())},
      {"stopping", Ev::audioFailed(AudioError::unavailable())},
      {"idle", Ev::stop()},
      {"live", Ev::audioResumed()},
      {"paused(user)", Ev::sourceReplaced()},
      {"idle", Ev::sourceReplaced()},
      {"paused(interruption)", Ev::resume()},
  };
  for (const auto& row : rows) {
    EngineState st;
    for (const auto& step : reach(row.state)) {
      SessionReducer::reduce(st, step.event, ms(step.atMs), SessionPolicy::desktop());
    }
    // The whole EngineState is kept for the comparison, so a changed time stamp, counter or flag
    // is caught too, even when the session state and the effects look right.
    const EngineState before = st;
    EXPECT_EQ(SessionReducer::reduce(st, row.event, 1s, SessionPolicy::desktop()), kNone)
        << row.state << " + " << toString(row.event).toStdString();
    EXPECT_EQ(st, before) << row.state << " + " << toString(row.event).toStdString();
  }
}

// Maps each cause to its outcome from a given state. The same close reason can lead to different
// ends, which is why the rows name the starting state as well.
TEST(SessionReducer, EndsAndFailuresByCause) {
  struct Row {
    const char* state;
    SessionEvent event;
    SessionState to;
    SessionEffects effects;
  };
  // Copies kStop and adds the report at the end; auto drops the const, so the shared list is not
  // touched. The code is the text the reducer is expected to report for that failure.
  auto withReport = [](const char* code) {
    auto e = kStop;
    e.push_back(Fx::reportNonFatal(QString::fromLatin1(code)));
    return e;
  };
  // streamMaxDuration shows the role of the state: a live stream has run its time and is replaced
  // at once, while the same close during connecting counts as a loss and waits 1 s. In stopping
  // even badRequest ends as EndReason::user, because the user's stop came first. Signing out
  // passes through Stopping while a stream is open, but ends directly while reconnecting.
  const Row rows[] = {
      {"live",
       Ev::channelClosed(CloseReason::badRequest),
       {S::Failed{SessionFailure::badRequest}},
       withReport("soniox_400")},
      {"connecting",
       Ev::channelClosed(CloseReason::serviceUnavailable),
       {S::Failed{SessionFailure::serviceUnavailable}},
       withReport("proxy_upstream_auth")},
      {"live",
       Ev::channelClosed(CloseReason::sessionReplaced),
       {S::Ended{EndReason::continuedElsewhere}},
       kStop},
      {"reconnecting",
       Ev::channelClosed(CloseReason::sessionReplaced),
       {S::Ended{EndReason::continuedElsewhere}},
       kStop},
      {"stopping",
       Ev::channelClosed(CloseReason::network),
       {S::Ended{EndReason::user}},
       {Fx::flushTranscript()}},
      {"stopping",
       Ev::channelClosed(CloseReason::badRequest),
       {S::Ended{EndReason::user}},
       {Fx::flushTranscript()}},
      {"live", Ev::channelClosed(CloseReason::streamMaxDuration), {S::Rotating{}}, {Fx::connect()}},
      {"connecting",
       Ev::channelClosed(CloseReason::streamMaxDuration),
       {S::Reconnecting{1}},
       retryAfter(1s)},
      {"connecting",
       Ev::credentialFailed(CredentialError::notSignedIn()),
       {S::Failed{SessionFailure::notSignedIn}},
       kStop},
      {"connecting",
       Ev::credentialFailed(CredentialError::rateLimited()),
       {S::Failed{SessionFailure::rateLimited}},
       kStop},
      {"rotating",
       Ev::credentialFailed(CredentialError::emailNotVerified()),
       {S::Failed{SessionFailure::emailNotVerified}},
       kStop},
      {"connecting",
       Ev::credentialFailed(CredentialError::server(u"X"_qs)),
       {S::Failed{SessionFailure::serviceUnavailable}},
       kStop},
      {"preparing",
       Ev::audioFailed(AudioError::permissionDenied()),
       {S::Failed{SessionFailure::permission}},
       kStop},
      {"live",
       Ev::audioFailed(AudioError::captureFailed(u"x"_qs)),
       {S::Failed{SessionFailure::captureFailed}},
       kStop},
      {"paused(user)",
       Ev::audioFailed(AudioError::unavailable()),
       {S::Failed{SessionFailure::captureFailed}},
       kStop},
      {"reconnecting",
       Ev::audioFailed(AudioError::configuration(u"x"_qs)),
       {S::Failed{SessionFailure::configuration}},
       kStop},
      {"preparing", Ev::stop(), {S::Ended{EndReason::user}}, kStop},
      {"reconnecting", Ev::signOut(), {S::Ended{EndReason::signedOut}}, kStop},
      {"paused(user)", Ev::signOut(), {S::Stopping{}}, kGracefulStop},
      {"live", Ev::captureStoppedByUser(), {S::Stopping{}}, kGracefulStop},
  };
  for (const auto& row : rows) {
    auto steps = reach(row.state);
    // Gates the microphone before the event under test, so that the check after the run has a set
    // flag to see cleared.
    steps.push_back({0, Ev::micGate(true)});
    steps.push_back({1'000, row.event, row.effects});
    const auto st = run({row.state, steps, row.to});
    // Rows that land in Stopping, Rotating or Reconnecting are left out, since the session is
    // still going there and the gate may rightly persist.
    if (st.session.is<S::Ended>() || st.session.is<S::Failed>()) {
      EXPECT_FALSE(st.micGated);
    }
  }
}

TEST(SessionReducer, RequestChangeCommitsThePendingLineBeforeTheReset) {
  // The order carries the meaning: the flush commits the pending line, and the reset would discard
  // it if it came first. The new connection comes last, so its tokens meet an empty assembler.
  const SessionEffects hard{Fx::closeChannel(false), Fx::flushTranscript(), Fx::resetAssembler(),
                            Fx::connect()};
  // Used where no stream is open. Preparing still waits for the audio and reconnecting has its
  // timer running, so both will connect later by themselves and must not be told to connect here.
  const SessionEffects soft{Fx::flushTranscript(), Fx::resetAssembler()};
  run({"live", concat(liveAtZero(), {{1'000, Ev::changeRequest(), hard}}), {S::Rotating{}}});
  run({"preparing", {{0, Ev::start()}, {1'000, Ev::changeRequest(), soft}}, {S::Preparing{}}});
  run({"reconnecting",
       concat(reach("reconnecting"), {{1'000, Ev::changeRequest(), soft}}),
       {S::Reconnecting{1}}});
  // While paused the rotation comes back to the pause.
  run({"paused",
       concat(reach("paused(user)"),
              {{1'000, Ev::changeRequest(), hard}, {2'000, Ev::channelOpened(), kNone}}),
       {S::Paused{PauseReason::user}}});
}

// streamOffsetMs adds up the length of the finished streams, so that times in a later stream can
// follow on from the earlier ones in one transcript.
TEST(SessionReducer, StreamOffsetCountsEachStreamOnce) {
  const auto policy = SessionPolicy::desktop();
  EngineState st;
  SessionReducer::reduce(st, Ev::start(), 0s, policy);
  SessionReducer::reduce(st, Ev::audioStarted(), 0s, policy);
  SessionReducer::reduce(st, Ev::channelOpened(), 1s, policy);
  // The stream opened at 1 s and is dropped at 3'456.7 ms, so it lasted 2'456.7 ms. The extra 700
  // µs show that the fraction is cut off and not rounded up to 2'457.
  SessionReducer::reduce(st, Ev::changeRequest(), ms(3'456) + std::chrono::microseconds(700),
                         policy);
  EXPECT_EQ(st.streamOffsetMs, 2'456);
  // A second accumulation without a new stream adds nothing.
  SessionReducer::accumulateStreamOffset(st, 10s);
  EXPECT_EQ(st.streamOffsetMs, 2'456);

  // The second stream runs from 4 s to the finish at 6 s and adds 2'000 ms. The stop at 5 s does
  // not end the count, since the service is still working on the stream until it reports the
  // finish.
  SessionReducer::reduce(st, Ev::channelOpened(), 4s, policy);
  SessionReducer::reduce(st, Ev::stop(), 5s, policy);
  SessionReducer::reduce(st, Ev::channelFinished(), 6s, policy);
  EXPECT_EQ(st.streamOffsetMs, 2'456 + 2'000);
  EXPECT_EQ(st.session, SessionState{S::Ended{EndReason::user}});

  // A new session starts from scratch but keeps the transcript's offset.
  SessionReducer::reduce(st, Ev::micGate(true), 6s, policy);
  EXPECT_EQ(SessionReducer::reduce(st, Ev::start(), 7s, policy), SessionEffects{Fx::startAudio()});
  // Starts from a default EngineState and sets the two fields that may differ. Anything else left
  // over from the old session, such as a retry count, a time stamp or the gate requested at 6 s,
  // makes the comparison fail.
  EngineState expected;
  expected.session = {S::Preparing{}};
  expected.streamOffsetMs = 4'456;
  EXPECT_EQ(st, expected);
}

}  // namespace
