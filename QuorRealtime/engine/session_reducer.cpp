/*
 * Decides how a session moves between its states: an event, the current time and the policy go
 * into reduce, which changes EngineState in place and returns the effects for the caller to
 * perform in order. Nothing here does I/O or reads a clock. The usual path is Start to Preparing,
 * AudioStarted to Connecting, then ChannelOpened to Live, or back to a remembered pause; retry and
 * the rotation helpers lead back to a new connection. A session with an open stream stops through
 * Stopping, so its last text can arrive, while terminate ends one at once. Time limits are checked
 * on Tick against optional time stamps in the state, and clearing a stamp switches its limit off.
 */
#include "QuorRealtime/engine/session_reducer.h"

#include "core/session/enum_text.h"

#include <cmath>
#include <utility>

namespace quor {

namespace {

using namespace std::chrono_literals;

// Merges the lambdas into one visitor, so std::visit picks the lambda by the type of the
// alternative. The visitors here have no catch-all, so a new event, effect or error alternative
// does not compile until it gets a lambda.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

using S = SessionState;
using E = SessionEffect;

// These are the states from which start is accepted and in which the mic gate is ignored. Stopping
// is not one of them, so a start during a graceful stop is dropped.
bool isIdleOrTerminal(const SessionState& s) {
  return s.is<S::Idle>() || s.is<S::Ended>() || s.is<S::Failed>();
}

// Preparing, connecting, rotating or reconnecting: a session whose stream is not (yet) usable.
bool isBeforeStream(const SessionState& s) {
  return s.is<S::Preparing>() || s.is<S::Connecting>() || s.is<S::Rotating>() ||
         s.is<S::Reconnecting>();
}

// None when the session is not paused. A test such as pauseReason(s) != PauseReason::user
// therefore rejects both another kind of pause and no pause at all.
std::optional<PauseReason> pauseReason(const SessionState& s) {
  if (const auto* p = std::get_if<S::Paused>(&s.value)) return p->reason;
  return std::nullopt;
}

// An unset time is never old enough, so resetting a time stamp disables the limit that depends on
// it. The limit itself counts: an age of exactly `age` gives true.
bool atLeast(std::optional<Duration> since, Duration now, Duration age) {
  return since && now - *since >= age;
}

SessionFailure audioFailure(const AudioError& error) {
  return std::visit(
      Overloaded{
          [](const AudioError::PermissionDenied&) { return SessionFailure::permission; },
          [](const AudioError::CaptureFailed&) { return SessionFailure::captureFailed; },
          [](const AudioError::Unavailable&) { return SessionFailure::captureFailed; },
          [](const AudioError::Configuration&) { return SessionFailure::configuration; },
      },
      error.value);
}

// The old stream went away on its own during a graceful rotation (or its close wait ran out):
// open the new one.
SessionEffects connectAfterRotationClose(EngineState& st, Duration now) {
  // With this flag off, Rotating counts as a connecting phase, so tick now applies the connect
  // timeout, measured from connectStartedAt. The session state itself stays Rotating until the new
  // stream opens.
  st.rotationAwaitingClose = false;
  SessionReducer::accumulateStreamOffset(st, now);
  st.connectStartedAt = now;
  return {E::connect()};
}

// Asks the old stream to finish and returns no connect yet; that follows from the close event or
// from tick once the close wait has run out. The stream offset is not advanced here, because the
// old stream is still open. A caller that rotates a paused session must set returnToPause first,
// since the pause is overwritten here.
SessionEffects gracefulRotation(EngineState& st, Duration now) {
  st.session = {S::Rotating{}};
  st.isRotating = true;
  st.rotationAwaitingClose = true;
  st.closeRequestedAt = now;
  return {E::closeChannel(true)};
}

// The reason is parked in pendingEnd because the session becomes Ended only when the stream
// finishes or the close wait runs out. closeRequestedAt starts that wait.
SessionEffects beginStopping(EngineState& st, EndReason reason, Duration now) {
  st.session = {S::Stopping{}};
  st.pendingEnd = reason;
  st.closeRequestedAt = now;
  return SessionReducer::gracefulStopEffects();
}

// A graceful stop has completed: the stream ended after the end of audio.
SessionEffects endStopping(EngineState& st, Duration now) {
  SessionReducer::accumulateStreamOffset(st, now);
  st.micGated = false;
  st.session = {S::Ended{st.pendingEnd}};
  // Audio and channel were already dealt with by gracefulStopEffects, so only the text that
  // arrived since then is left to commit.
  return {E::flushTranscript()};
}

// For close reasons that would mean a retry or a failure while streaming: during a graceful stop
// the same close simply completes it. In other states it does nothing.
SessionEffects stoppingRule(EngineState& st, Duration now) {
  if (st.session.is<S::Stopping>()) return endStopping(st, now);
  return {};
}

// A user's stop, sign-out or capture stopped from outside.
SessionEffects stopFor(EngineState& st, EndReason reason, Duration now) {
  // Live and Paused have an open stream that may still deliver final text, so they stop
  // gracefully. Before that there is nothing to wait for and the session ends at once.
  if (st.session.is<S::Live>() || st.session.is<S::Paused>()) return beginStopping(st, reason, now);
  if (isBeforeStream(st.session)) {
    return SessionReducer::terminate(st, {S::Ended{reason}}, SessionReducer::stopEffects(), now);
  }
  // Idle, ended and already stopping sessions land here. A second stop neither restarts the close
  // wait nor replaces the reason given by the first.
  return {};
}

SessionEffects failWithReport(EngineState& st, SessionFailure failure, const char* code,
                              Duration now) {
  auto effects = SessionReducer::stopEffects();
  effects.push_back(E::reportNonFatal(QString::fromLatin1(code)));
  return SessionReducer::terminate(st, {S::Failed{failure}}, std::move(effects), now);
}

// What a close means depends on the phase: expected during a graceful rotation, a fault to retry
// or report while streaming, and the normal end while stopping.
SessionEffects channelClosed(EngineState& st, CloseReason reason, Duration now) {
  const bool rotating = st.session.is<S::Rotating>();
  if (rotating && st.rotationAwaitingClose) {
    // This reason does not start the new connection. The rotation stays waiting until another
    // close arrives or tick runs out of patience and connects.
    if (reason == CloseReason::sessionReplaced) return {};
    return connectAfterRotationClose(st, now);
  }
  // The new connection is already being opened at this point. Falling through would treat the
  // finished close as a network fault and spend a retry on it.
  if (rotating && reason == CloseReason::finished) return {};

  const bool streaming = SessionReducer::inStreamingPhase(st);
  switch (reason) {
    // Even an orderly finish is unexpected while streaming, so it is retried like a lost network.
    case CloseReason::finished:
    case CloseReason::network:
    case CloseReason::invalidCredential:
      return streaming ? SessionReducer::retry(st, ReconnectCause::network, now)
                       : stoppingRule(st, now);
    case CloseReason::serverBusy:
      return streaming ? SessionReducer::retry(st, ReconnectCause::busy, now)
                       : stoppingRule(st, now);
    case CloseReason::streamMaxDuration:
      if (!streaming) return stoppingRule(st, now);
      // A length limit reported before the stream was even opened is handled as a failed attempt,
      // which keeps it under the retry limit. Past this check only Live and Paused remain.
      if (SessionReducer::inConnectingPhase(st)) {
        return SessionReducer::retry(st, ReconnectCause::network, now);
      }
      // Must be read before the session state is overwritten below; ChannelOpened uses it to come
      // back paused instead of live.
      if (auto r = pauseReason(st.session)) st.returnToPause = r;
      // The service ended the stream at its length limit: open a fresh one, keeping the transcript.
      st.session = {S::Rotating{}};
      st.isRotating = true;
      // There is no close to wait for, so the connecting phase starts immediately and no
      // closeChannel effect is returned.
      st.rotationAwaitingClose = false;
      SessionReducer::accumulateStreamOffset(st, now);
      st.connectStartedAt = now;
      return {E::connect()};
    case CloseReason::badRequest:
      return streaming ? failWithReport(st, SessionFailure::badRequest, "soniox_400", now)
                       : stoppingRule(st, now);
    case CloseReason::serviceUnavailable:
      return streaming ? failWithReport(st, SessionFailure::serviceUnavailable,
                                        "proxy_upstream_auth", now)
                       : stoppingRule(st, now);
    case CloseReason::sessionReplaced:
      // Ends the session without a retry. While isRotating is set the reason is ignored, so
      // swapping one stream for another does not end the session as continued elsewhere.
      if ((st.session.is<S::Paused>() || st.session.is<S::Live>() || isBeforeStream(st.session)) &&
          !st.isRotating) {
        return SessionReducer::terminate(st, {S::Ended{EndReason::continuedElsewhere}},
                                         SessionReducer::stopEffects(), now);
      }
      // A stopping session also gets here and keeps waiting; the close wait in tick then ends it
      // with its own pending reason.
      return {};
  }
  return {};
}

SessionEffects tickPaused(EngineState& st, PauseReason reason, Duration now,
                          const SessionPolicy& policy) {
  // Checked before rotation, so a session that is due for both ends instead of opening a stream
  // nobody is using. pausedAt is left alone by rotations and retries, so the idle time keeps
  // counting across streams.
  if (atLeast(st.pausedAt, now, policy.idleTimeout)) {
    return beginStopping(st, EndReason::idleTimeout, now);
  }
  if (atLeast(st.streamOpenedAt, now, policy.rotateAfter)) {
    // gracefulRotation replaces the Paused state, so the reason has to be saved before the call.
    st.returnToPause = reason;
    return gracefulRotation(st, now);
  }
  return SessionReducer::keepaliveIfDue(st, now);
}

SessionEffects tickLive(EngineState& st, Duration now, const SessionPolicy& policy) {
  // Comes before the stall check: a stream that is due for replacement is rotated and does not use
  // up a retry attempt.
  if (atLeast(st.streamOpenedAt, now, policy.rotateAfter)) return gracefulRotation(st, now);
  // Audio goes out but nothing has come back: the stream is dead without having said so.
  if (st.lastAudioSentAt && st.lastMessageAt &&
      now - *st.lastAudioSentAt <= SessionReducer::kStallTimeout &&
      now - *st.lastMessageAt >= SessionReducer::kStallTimeout) {
    return SessionReducer::retry(st, ReconnectCause::network, now);
  }
  return SessionReducer::keepaliveIfDue(st, now);
}

// Which limit applies depends on the state: connect timeout, idle and rotation age, stall, or
// close wait. Preparing and Reconnecting have none here and move on only through other events.
SessionEffects tick(EngineState& st, Duration now, const SessionPolicy& policy) {
  if (SessionReducer::inConnectingPhase(st)) {
    if (atLeast(st.connectStartedAt, now, SessionReducer::kConnectTimeout)) {
      return SessionReducer::retry(st, ReconnectCause::network, now);
    }
    return {};
  }
  if (auto reason = pauseReason(st.session)) return tickPaused(st, *reason, now, policy);
  if (st.session.is<S::Live>()) return tickLive(st, now, policy);
  if (st.session.is<S::Stopping>()) {
    // Normally the stream's own end completes the stop. If it does not come within the close wait,
    // the steps of endStopping are done here, with a hard close added before the transcript is
    // flushed.
    if (!atLeast(st.closeRequestedAt, now, SessionReducer::kCloseWait)) return {};
    SessionReducer::accumulateStreamOffset(st, now);
    st.micGated = false;
    st.session = {S::Ended{st.pendingEnd}};
    return {E::closeChannel(false), E::flushTranscript()};
  }
  if (st.session.is<S::Rotating>() && st.rotationAwaitingClose) {
    if (!atLeast(st.closeRequestedAt, now, SessionReducer::kCloseWait)) return {};
    auto effects = connectAfterRotationClose(st, now);
    // The old stream never confirmed its end, so its hard close is put in front; effects run in
    // order, and it must not come after the connect.
    effects.insert(effects.begin(), E::closeChannel(false));
    return effects;
  }
  return {};
}

// Only does the bookkeeping for a chunk and returns nothing but changes of the hint. Chunks that
// arrive while the session is not live or the mic is gated do not touch lastAudioSentAt, which the
// stall and keepalive checks read.
SessionEffects audioChunk(EngineState& st, float rms, Duration now) {
  if (!st.session.is<S::Live>() || st.micGated) return {};
  st.lastAudioSentAt = now;
  // A NaN level fails this test and so counts as loud.
  if (rms < SessionReducer::kSilenceRms) {
    // The first quiet chunk starts the silence and later ones measure from it. The noAudioHint
    // flag makes the hint go out once per silence; a single loud chunk ends both.
    if (!st.silentSince) st.silentSince = now;
    if (now - *st.silentSince >= SessionReducer::kSilenceHintAfter && !st.noAudioHint) {
      st.noAudioHint = true;
      return {E::noAudioHint(true)};
    }
    return {};
  }
  st.silentSince.reset();
  if (st.noAudioHint) {
    st.noAudioHint = false;
    return {E::noAudioHint(false)};
  }
  return {};
}

// Everything from the previous session is discarded except the stream offset, so the times of the
// new session continue after the old ones instead of starting at zero.
SessionEffects start(EngineState& st) {
  if (!isIdleOrTerminal(st.session)) return {};
  const auto offset = st.streamOffsetMs;
  st = EngineState{};
  st.streamOffsetMs = offset;
  st.session = {S::Preparing{}};
  return {E::startAudio()};
}

}  // namespace

constexpr EnumCase<ReconnectCause> kReconnectCauseNames[] = {
    {ReconnectCause::network, u"network"},
    {ReconnectCause::busy, u"busy"},
};

QString toString(ReconnectCause cause) { return enumName(kReconnectCauseNames, cause); }

// True while a new stream is awaited. Only then are ChannelOpened and CredentialFailed accepted,
// and only then does the connect timeout run. A rotation counts once its old stream has been let
// go.
bool SessionReducer::inConnectingPhase(const EngineState& state) {
  return state.session.is<S::Connecting>() ||
         (state.session.is<S::Rotating>() && !state.rotationAwaitingClose);
}

// Says whether a closed stream calls for a reaction such as a retry. Reconnecting is left out, so
// a late close of the stream that was just given up does not consume a second attempt.
bool SessionReducer::inStreamingPhase(const EngineState& state) {
  return inConnectingPhase(state) || state.session.is<S::Paused>() || state.session.is<S::Live>();
}

bool SessionReducer::capturesAudio(const EngineState& state, const SessionPolicy& policy) {
  const auto& s = state.session;
  if (isIdleOrTerminal(s) || s.is<S::Stopping>()) return false;
  if (auto reason = pauseReason(s)) {
    // A lost source overwrites the pause reason, so userPaused is checked too. If the user pauses
    // and the device then disappears, the reason is sourceLost but the user's pause still holds
    // and capture stays off under that policy.
    const bool heldByUser = *reason == PauseReason::user || state.userPaused;
    return !(heldByUser && policy.stopCaptureOnPause);
  }
  return true;
}

// Adds the length of the open stream in whole milliseconds and clears its start, so calling it
// twice counts the stream once. With an offset of 60000 and a stream opened at 100 s, a call at
// 102.5 s gives 62500; a second call leaves it there.
void SessionReducer::accumulateStreamOffset(EngineState& state, Duration now) {
  if (!state.streamOpenedAt) return;
  state.streamOffsetMs +=
      std::chrono::duration_cast<std::chrono::milliseconds>(now - *state.streamOpenedAt).count();
  state.streamOpenedAt.reset();
}

// The immediate way out, without a graceful close. The caller passes an Ended or Failed state and
// the effects, which are returned unchanged.
SessionEffects SessionReducer::terminate(EngineState& state, SessionState terminal,
                                         SessionEffects effects, Duration now) {
  accumulateStreamOffset(state, now);
  state.micGated = false;
  state.session = std::move(terminal);
  return effects;
}

// `attempt` counts from zero and is clamped to the table. For a busy service, attempt 0 waits 5 s,
// attempt 1 waits 10 s, and attempt 2 or higher waits 20 s.
Duration SessionReducer::backoff(ReconnectCause cause, int attempt) {
  static constexpr Duration network[] = {1s, 2s, 4s};
  static constexpr Duration busy[] = {5s, 10s, 20s};
  const int k = attempt < 0 ? 0 : (attempt > 2 ? 2 : attempt);
  return cause == ReconnectCause::network ? network[k] : busy[k];
}

// Gives up the current stream or connection attempt and plans the next one, or fails the session
// when the attempts are used up.
SessionEffects SessionReducer::retry(EngineState& state, ReconnectCause cause, Duration now) {
  state.isRotating = false;
  state.rotationAwaitingClose = false;
  state.connectStartedAt.reset();
  accumulateStreamOffset(state, now);
  // Assigned only when paused now. A retry out of Connecting keeps the reason saved earlier, so a
  // pause survives several failed attempts in a row.
  if (auto reason = pauseReason(state.session)) state.returnToPause = reason;
  // The count goes back to zero only when a stream opens, so this limits consecutive failures, not
  // failures over the whole session.
  if (state.attempt >= kMaxRetries) {
    const auto failure =
        cause == ReconnectCause::network ? SessionFailure::network : SessionFailure::serverBusy;
    return terminate(state, {S::Failed{failure}}, stopEffects(), now);
  }
  // The old count selects the delay and the new one is shown. With attempt at 1 and a retry left,
  // a network fault gives Reconnecting{2} and a wait of 2 s.
  const int k = state.attempt;
  state.attempt = k + 1;
  state.session = {S::Reconnecting{k + 1}};
  return {E::closeChannel(false), E::scheduleReconnect(backoff(cause, k))};
}

// Unlike gracefulRotation, this does not wait for the old stream: it closes hard and connects in
// the same step. It also replaces the assembler, which a graceful rotation keeps.
SessionEffects SessionReducer::beginRotation(EngineState& state, Duration now) {
  if (auto reason = pauseReason(state.session)) state.returnToPause = reason;
  state.session = {S::Rotating{}};
  state.isRotating = true;
  state.rotationAwaitingClose = false;
  accumulateStreamOffset(state, now);
  state.connectStartedAt = now;
  // The pending line is committed before the assembler is replaced, so a language change does
  // not lose text that was already final.
  return {E::closeChannel(false), E::flushTranscript(), E::resetAssembler(), E::connect()};
}

// Due only when neither audio nor a keepalive has gone out for a full interval. Before any audio
// was sent, the opening of the stream is the reference. lastKeepaliveAt is set here, when the
// effect is returned, so the next tick does not ask again.
SessionEffects SessionReducer::keepaliveIfDue(EngineState& state, Duration now) {
  const Duration reference = state.lastAudioSentAt.value_or(state.streamOpenedAt.value_or(0s));
  if (now - reference < kKeepaliveInterval) return {};
  if (now - state.lastKeepaliveAt.value_or(0s) < kKeepaliveInterval) return {};
  state.lastKeepaliveAt = now;
  return {E::sendKeepalive()};
}

// Only a network error is retried, and it counts towards the retry limit. The others end the
// session at once with a failure that names the cause.
SessionEffects SessionReducer::credentialFailure(EngineState& state, const CredentialError& error,
                                                 Duration now) {
  const auto fail = [&](SessionFailure failure) {
    return terminate(state, {S::Failed{failure}}, stopEffects(), now);
  };
  return std::visit(
      Overloaded{
          [&](const CredentialError::NotSignedIn&) { return fail(SessionFailure::notSignedIn); },
          [&](const CredentialError::RateLimited&) { return fail(SessionFailure::rateLimited); },
          [&](const CredentialError::EmailNotVerified&) {
            return fail(SessionFailure::emailNotVerified);
          },
          [&](const CredentialError::Server&) { return fail(SessionFailure::serviceUnavailable); },
          [&](const CredentialError::Network&) {
            return retry(state, ReconnectCause::network, now);
          },
      },
      error.value);
}

// The set for an immediate end from any running state. A session may end while it is waiting to
// reconnect, hence cancelReconnect; the flush comes last, after audio and channel have been shut
// down.
SessionEffects SessionReducer::stopEffects() {
  return {E::stopAudio(), E::closeChannel(false), E::cancelReconnect(), E::flushTranscript()};
}

// Leaves out flushTranscript on purpose: text may still arrive until the stream ends, so the flush
// is returned by endStopping or by the close wait in tick.
SessionEffects SessionReducer::gracefulStopEffects() {
  return {E::stopAudio(), E::closeChannel(true)};
}

// An event that does not fit the current state returns no effects, so late or duplicate events
// from timers, sources and connections can be passed in without checking first. New handlers need
// the same guard on the state.
SessionEffects SessionReducer::reduce(EngineState& st, const SessionEvent& event, Duration now,
                                      const SessionPolicy& policy) {
  using Ev = SessionEvent;
  return std::visit(
      Overloaded{
          [&](const Ev::Start&) { return start(st); },
          [&](const Ev::AudioStarted&) -> SessionEffects {
            if (!st.session.is<S::Preparing>()) return {};
            st.session = {S::Connecting{}};
            st.connectStartedAt = now;
            return {E::connect()};
          },
          [&](const Ev::AudioInterrupted&) -> SessionEffects {
            // Only a live session is paused this way. An interruption during a user's pause leaves
            // the reason alone, so the end of the interruption cannot resume what the user paused.
            if (!st.session.is<S::Live>()) return {};
            st.session = {S::Paused{PauseReason::interruption}};
            st.pausedAt = now;
            return {E::sendFinalize()};
          },
          [&](const Ev::AudioResumed&) -> SessionEffects {
            if (pauseReason(st.session) != PauseReason::interruption) return {};
            st.session = {S::Live{}};
            st.pausedAt.reset();
            return {};
          },
          [&](const Ev::AudioSourceLost&) -> SessionEffects {
            if (st.session.is<S::Live>()) {
              st.session = {S::Paused{PauseReason::sourceLost}};
              st.pausedAt = now;
              return {E::sendFinalize()};
            }
            if (st.session.is<S::Paused>()) {
              // Replaces the reason of the earlier pause but leaves userPaused set. No finalize is
              // needed, as it was returned when the pause began. pausedAt starts again, and with
              // it the idle timeout.
              st.session = {S::Paused{PauseReason::sourceLost}};
              st.pausedAt = now;
              return {};
            }
            // There is no usable stream to hold in a pause yet, so losing the source here fails
            // the session.
            if (isBeforeStream(st.session)) {
              return terminate(st, {S::Failed{SessionFailure::captureFailed}}, stopEffects(), now);
            }
            return {};
          },
          [&](const Ev::SourceReplaced&) -> SessionEffects {
            // A source replaced before the first one opened stands in for it: the replacement's
            // open reports sourceReplaced, not audioStarted, so staying in preparing would leave
            // the session waiting for an event that never comes.
            if (st.session.is<S::Preparing>()) {
              st.session = {S::Connecting{}};
              st.connectStartedAt = now;
              return {E::connect()};
            }
            // Replacing the source of a live session, or during another kind of pause, needs no
            // change of state.
            if (pauseReason(st.session) != PauseReason::sourceLost) return {};
            if (st.userPaused) {
              // The user's pause still holds; resume restarts capture on the new source.
              st.session = {S::Paused{PauseReason::user}};
              return {};
            }
            st.session = {S::Live{}};
            st.pausedAt.reset();
            return {};
          },
          [&](const Ev::CaptureStoppedByUser&) { return stopFor(st, EndReason::user, now); },
          [&](const Ev::Stop&) { return stopFor(st, EndReason::user, now); },
          [&](const Ev::SignOut&) { return stopFor(st, EndReason::signedOut, now); },
          [&](const Ev::ChannelOpened&) -> SessionEffects {
            // An open that arrives after the connect timeout finds the session Reconnecting and is
            // ignored.
            if (!inConnectingPhase(st)) return {};
            // A stream that opened gives back the full number of retries.
            st.attempt = 0;
            st.isRotating = false;
            st.rotationAwaitingClose = false;
            st.connectStartedAt.reset();
            if (st.returnToPause) {
              st.session = {S::Paused{*st.returnToPause}};
            } else {
              st.session = {S::Live{}};
            }
            st.returnToPause.reset();
            // Starts the age used for rotation and the stream offset. lastMessageAt is set as
            // well, because a time left from the previous stream could make the stall check fire
            // right after a reconnect.
            st.streamOpenedAt = now;
            st.lastMessageAt = now;
            return {};
          },
          [&](const Ev::ChannelMessage&) -> SessionEffects {
            if (st.session.is<S::Live>() || st.session.is<S::Paused>() ||
                st.session.is<S::Stopping>()) {
              st.lastMessageAt = now;
            }
            return {};
          },
          [&](const Ev::ChannelFinished&) -> SessionEffects {
            // Works like a finished close in channelClosed: it continues a waiting rotation, is
            // ignored once the new connection is under way, and completes a graceful stop.
            if (st.session.is<S::Rotating>()) {
              if (st.rotationAwaitingClose) return connectAfterRotationClose(st, now);
              return {};
            }
            if (inStreamingPhase(st)) return retry(st, ReconnectCause::network, now);
            if (st.session.is<S::Stopping>()) return endStopping(st, now);
            return {};
          },
          [&](const Ev::Pause&) -> SessionEffects {
            if (!st.session.is<S::Live>()) return {};
            st.session = {S::Paused{PauseReason::user}};
            st.pausedAt = now;
            // Kept apart from the pause reason, which a lost source may overwrite; SourceReplaced
            // reads it to restore the user's pause instead of going live.
            st.userPaused = true;
            SessionEffects effects{E::sendFinalize()};
            if (policy.stopCaptureOnPause) effects.push_back(E::setCaptureActive(false));
            return effects;
          },
          [&](const Ev::Resume&) -> SessionEffects {
            // Lifts only the user's own pause. An interruption waits for AudioResumed and a lost
            // source for SourceReplaced.
            if (pauseReason(st.session) != PauseReason::user) return {};
            st.session = {S::Live{}};
            st.pausedAt.reset();
            st.userPaused = false;
            if (policy.stopCaptureOnPause) return {E::setCaptureActive(true)};
            return {};
          },
          [&](const Ev::Tick&) { return tick(st, now, policy); },
          [&](const Ev::ReconnectTimerFired&) -> SessionEffects {
            // A timer that fires after NetworkAvailable has already begun connecting is dropped
            // here; otherwise a second connect would follow.
            if (!st.session.is<S::Reconnecting>()) return {};
            st.session = {S::Connecting{}};
            st.connectStartedAt = now;
            return {E::connect()};
          },
          [&](const Ev::NetworkAvailable&) -> SessionEffects {
            // Cuts the backoff short. The attempt count stays as it is, so a network that keeps
            // coming and going still reaches the retry limit.
            if (!st.session.is<S::Reconnecting>()) return {};
            st.session = {S::Connecting{}};
            st.connectStartedAt = now;
            return {E::cancelReconnect(), E::connect()};
          },
          [&](const Ev::ChangeRequest&) -> SessionEffects {
            const auto& s = st.session;
            if (s.is<S::Paused>() || s.is<S::Connecting>() || s.is<S::Live>() ||
                s.is<S::Rotating>()) {
              return beginRotation(st, now);
            }
            // No stream is open, so there is nothing to close. The connect that follows from the
            // audio start or the reconnect timer is still to come; only the transcript has to be
            // separated from the old request.
            if (s.is<S::Reconnecting>() || s.is<S::Preparing>()) {
              return {E::flushTranscript(), E::resetAssembler()};
            }
            return {};
          },
          [&](const Ev::ContextChange&) -> SessionEffects {
            // Uses the graceful rotation, so the old stream can deliver its final text and the
            // assembler stays.
            if (!st.session.is<S::Live>()) return {};
            return gracefulRotation(st, now);
          },
          [&](const Ev::AudioChunk& e) { return audioChunk(st, e.rms, now); },
          [&](const Ev::MicGate& e) -> SessionEffects {
            // start and every end of a session clear the gate, so it has to be set again for each
            // session.
            if (!isIdleOrTerminal(st.session)) st.micGated = e.on;
            return {};
          },
          [&](const Ev::CredentialFailed& e) -> SessionEffects {
            if (!inConnectingPhase(st)) return {};
            return credentialFailure(st, e.error, now);
          },
          [&](const Ev::AudioFailed& e) -> SessionEffects {
            // A stopping session ignores this: its audio is being shut down anyway, and its
            // graceful end should not turn into a failure.
            if (st.session.is<S::Paused>() || st.session.is<S::Live>() ||
                isBeforeStream(st.session)) {
              return terminate(st, {S::Failed{audioFailure(e.error)}}, stopEffects(), now);
            }
            return {};
          },
          [&](const Ev::ChannelClosed& e) { return channelClosed(st, e.reason, now); },
      },
      event.value);
}

// Text form of an event. Errors appear by their case name only, without any further details they
// carry.
QString toString(const SessionEvent& event) {
  using Ev = SessionEvent;
  return std::visit(
      Overloaded{
          [](const Ev::AudioFailed& e) {
            return QStringLiteral("audioFailed(%1)").arg(e.error.caseName());
          },
          [](const Ev::AudioChunk& e) {
            return QStringLiteral("audioChunk(rms: %1)").arg(static_cast<double>(e.rms));
          },
          [](const Ev::CredentialFailed& e) {
            return QStringLiteral("credentialFailed(%1)").arg(e.error.caseName());
          },
          [](const Ev::ChannelClosed& e) {
            return QStringLiteral("channelClosed(%1)").arg(toString(e.reason));
          },
          [](const Ev::MicGate& e) {
            return QStringLiteral("micGate(on: %1)").arg(e.on ? u"true" : u"false");
          },
          [](const Ev::Start&) { return QStringLiteral("start"); },
          [](const Ev::AudioStarted&) { return QStringLiteral("audioStarted"); },
          [](const Ev::AudioInterrupted&) { return QStringLiteral("audioInterrupted"); },
          [](const Ev::AudioResumed&) { return QStringLiteral("audioResumed"); },
          [](const Ev::AudioSourceLost&) { return QStringLiteral("audioSourceLost"); },
          [](const Ev::SourceReplaced&) { return QStringLiteral("sourceReplaced"); },
          [](const Ev::CaptureStoppedByUser&) { return QStringLiteral("captureStoppedByUser"); },
          [](const Ev::ChannelOpened&) { return QStringLiteral("channelOpened"); },
          [](const Ev::ChannelMessage&) { return QStringLiteral("channelMessage"); },
          [](const Ev::ChannelFinished&) { return QStringLiteral("channelFinished"); },
          [](const Ev::Pause&) { return QStringLiteral("pause"); },
          [](const Ev::Resume&) { return QStringLiteral("resume"); },
          [](const Ev::Stop&) { return QStringLiteral("stop"); },
          [](const Ev::SignOut&) { return QStringLiteral("signOut"); },
          [](const Ev::Tick&) { return QStringLiteral("tick"); },
          [](const Ev::ReconnectTimerFired&) { return QStringLiteral("reconnectTimerFired"); },
          [](const Ev::NetworkAvailable&) { return QStringLiteral("networkAvailable"); },
          [](const Ev::ChangeRequest&) { return QStringLiteral("changeRequest"); },
          [](const Ev::ContextChange&) { return QStringLiteral("contextChange"); },
      },
      event.value);
}

// Text form of an effect. Delays are shown in whole milliseconds, so a 2 s backoff reads
// "scheduleReconnect(after: 2000 ms)".
QString toString(const SessionEffect& effect) {
  return std::visit(
      Overloaded{
          [](const E::SetCaptureActive& e) {
            return QStringLiteral("setCaptureActive(%1)").arg(e.active ? u"true" : u"false");
          },
          [](const E::CloseChannel& e) {
            return QStringLiteral("closeChannel(graceful: %1)")
                .arg(e.graceful ? u"true" : u"false");
          },
          [](const E::ScheduleReconnect& e) {
            return QStringLiteral("scheduleReconnect(after: %1 ms)")
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(e.after).count());
          },
          [](const E::NoAudioHint& e) {
            return QStringLiteral("noAudioHint(%1)").arg(e.shown ? u"true" : u"false");
          },
          [](const E::ReportNonFatal& e) {
            return QStringLiteral("reportNonFatal(%1)").arg(e.code);
          },
          [](const E::StartAudio&) { return QStringLiteral("startAudio"); },
          [](const E::StopAudio&) { return QStringLiteral("stopAudio"); },
          [](const E::Connect&) { return QStringLiteral("connect"); },
          [](const E::SendKeepalive&) { return QStringLiteral("sendKeepalive"); },
          [](const E::SendFinalize&) { return QStringLiteral("sendFinalize"); },
          [](const E::CancelReconnect&) { return QStringLiteral("cancelReconnect"); },
          [](const E::FlushTranscript&) { return QStringLiteral("flushTranscript"); },
          [](const E::ResetAssembler&) { return QStringLiteral("resetAssembler"); },
      },
      effect.value);
}

}  // namespace quor
