#pragma once

// The live session's state machine: a pure function of (state, event, now, policy) that changes
// the state in place and returns the effects for the engine to perform in order. It reads no
// clock: every instant is a Duration from the engine's start instant, handed in as `now`.

#include "core/async/clock.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quor {

struct SessionPolicy {
  // A user pause also stops capture, and resuming starts it again.
  bool stopCaptureOnPause = true;
  // A session paused this long is ended.
  Duration idleTimeout = std::chrono::seconds(300);
  // A stream open this long is replaced by a fresh one (the service caps stream length).
  Duration rotateAfter = std::chrono::seconds(17'400);

  // What the desktop app runs with: the values above.
  static SessionPolicy desktop() { return {}; }

  bool operator==(const SessionPolicy&) const = default;
};

// Selects the back-off table and the failure once retries run out.
enum class ReconnectCause { network, busy };
QString toString(ReconnectCause cause);

struct EngineState {
  SessionState session{SessionState::Idle{}};
  // Reconnect attempts since the last stream opened.
  int attempt = 0;
  bool isRotating = false;
  // The rotation closed the old stream gracefully and waits for it to go.
  bool rotationAwaitingClose = false;
  // The pause to return to once a new stream is open.
  std::optional<PauseReason> returnToPause{};
  EndReason pendingEnd = EndReason::user;
  // Audio is neither sent nor buffered.
  bool micGated = false;
  std::optional<Duration> streamOpenedAt{};
  std::optional<Duration> connectStartedAt{};
  std::optional<Duration> lastAudioSentAt{};
  std::optional<Duration> lastKeepaliveAt{};
  // Set by every decoded service frame, and when the stream opens.
  std::optional<Duration> lastMessageAt{};
  std::optional<Duration> pausedAt{};
  std::optional<Duration> closeRequestedAt{};
  std::optional<Duration> silentSince{};
  bool noAudioHint = false;
  // Stream time of all earlier streams of this transcript.
  std::int64_t streamOffsetMs = 0;
  // The user paused and has not resumed: a source lost and replaced meanwhile comes back to the
  // user's pause, not to live.
  bool userPaused = false;

  bool operator==(const EngineState&) const = default;
};

struct SessionEvent {
  // The first case carries no member initialisers: it must be default-constructible before
  // SessionEvent is complete.
  struct AudioFailed {
    AudioError error;
    bool operator==(const AudioFailed&) const = default;
  };
  struct AudioChunk {
    float rms = 0;
    bool operator==(const AudioChunk&) const = default;
  };
  struct CredentialFailed {
    CredentialError error{};
    bool operator==(const CredentialFailed&) const = default;
  };
  struct ChannelClosed {
    CloseReason reason = CloseReason::network;
    bool operator==(const ChannelClosed&) const = default;
  };
  struct MicGate {
    bool on = false;
    bool operator==(const MicGate&) const = default;
  };
#define QUOR_EMPTY_CASE(Name)                     \
  struct Name {                                   \
    bool operator==(const Name&) const = default; \
  }
  QUOR_EMPTY_CASE(Start);
  QUOR_EMPTY_CASE(AudioStarted);
  QUOR_EMPTY_CASE(AudioInterrupted);
  QUOR_EMPTY_CASE(AudioResumed);
  QUOR_EMPTY_CASE(AudioSourceLost);
  // A new source is in place; the engine opened it first when capturesAudio() said so.
  QUOR_EMPTY_CASE(SourceReplaced);
  QUOR_EMPTY_CASE(CaptureStoppedByUser);
  QUOR_EMPTY_CASE(ChannelOpened);
  // Any decoded service frame, with or without tokens.
  QUOR_EMPTY_CASE(ChannelMessage);
  QUOR_EMPTY_CASE(ChannelFinished);
  QUOR_EMPTY_CASE(Pause);
  QUOR_EMPTY_CASE(Resume);
  QUOR_EMPTY_CASE(Stop);
  QUOR_EMPTY_CASE(SignOut);
  QUOR_EMPTY_CASE(Tick);
  QUOR_EMPTY_CASE(ReconnectTimerFired);
  QUOR_EMPTY_CASE(NetworkAvailable);
  QUOR_EMPTY_CASE(ChangeRequest);
  QUOR_EMPTY_CASE(ContextChange);

  std::variant<AudioFailed, AudioChunk, CredentialFailed, ChannelClosed, MicGate, Start,
               AudioStarted, AudioInterrupted, AudioResumed, AudioSourceLost, SourceReplaced,
               CaptureStoppedByUser, ChannelOpened, ChannelMessage, ChannelFinished, Pause, Resume,
               Stop, SignOut, Tick, ReconnectTimerFired, NetworkAvailable, ChangeRequest,
               ContextChange>
      value;

  static SessionEvent audioFailed(AudioError error) { return {AudioFailed{std::move(error)}}; }
  static SessionEvent audioChunk(float rms) { return {AudioChunk{rms}}; }
  static SessionEvent credentialFailed(CredentialError error) {
    return {CredentialFailed{std::move(error)}};
  }
  static SessionEvent channelClosed(CloseReason reason) { return {ChannelClosed{reason}}; }
  static SessionEvent micGate(bool on) { return {MicGate{on}}; }
  static SessionEvent start() { return {Start{}}; }
  static SessionEvent audioStarted() { return {AudioStarted{}}; }
  static SessionEvent audioInterrupted() { return {AudioInterrupted{}}; }
  static SessionEvent audioResumed() { return {AudioResumed{}}; }
  static SessionEvent audioSourceLost() { return {AudioSourceLost{}}; }
  static SessionEvent sourceReplaced() { return {SourceReplaced{}}; }
  static SessionEvent captureStoppedByUser() { return {CaptureStoppedByUser{}}; }
  static SessionEvent channelOpened() { return {ChannelOpened{}}; }
  static SessionEvent channelMessage() { return {ChannelMessage{}}; }
  static SessionEvent channelFinished() { return {ChannelFinished{}}; }
  static SessionEvent pause() { return {Pause{}}; }
  static SessionEvent resume() { return {Resume{}}; }
  static SessionEvent stop() { return {Stop{}}; }
  static SessionEvent signOut() { return {SignOut{}}; }
  static SessionEvent tick() { return {Tick{}}; }
  static SessionEvent reconnectTimerFired() { return {ReconnectTimerFired{}}; }
  static SessionEvent networkAvailable() { return {NetworkAvailable{}}; }
  static SessionEvent changeRequest() { return {ChangeRequest{}}; }
  static SessionEvent contextChange() { return {ContextChange{}}; }

  bool operator==(const SessionEvent&) const = default;
};

// "audioChunk(rms: 0.5)", "channelClosed(serverBusy)", "tick".
QString toString(const SessionEvent& event);

struct SessionEffect {
  struct SetCaptureActive {
    bool active;
    bool operator==(const SetCaptureActive&) const = default;
  };
  struct CloseChannel {
    bool graceful = false;
    bool operator==(const CloseChannel&) const = default;
  };
  struct ScheduleReconnect {
    Duration after{};
    bool operator==(const ScheduleReconnect&) const = default;
  };
  struct NoAudioHint {
    bool shown = false;
    bool operator==(const NoAudioHint&) const = default;
  };
  struct ReportNonFatal {
    QString code{};
    bool operator==(const ReportNonFatal&) const = default;
  };
  QUOR_EMPTY_CASE(StartAudio);
  QUOR_EMPTY_CASE(StopAudio);
  QUOR_EMPTY_CASE(Connect);
  QUOR_EMPTY_CASE(SendKeepalive);
  QUOR_EMPTY_CASE(SendFinalize);
  QUOR_EMPTY_CASE(CancelReconnect);
  QUOR_EMPTY_CASE(FlushTranscript);
  QUOR_EMPTY_CASE(ResetAssembler);
#undef QUOR_EMPTY_CASE

  std::variant<SetCaptureActive, CloseChannel, ScheduleReconnect, NoAudioHint, ReportNonFatal,
               StartAudio, StopAudio, Connect, SendKeepalive, SendFinalize, CancelReconnect,
               FlushTranscript, ResetAssembler>
      value;

  static SessionEffect setCaptureActive(bool active) { return {SetCaptureActive{active}}; }
  static SessionEffect closeChannel(bool graceful) { return {CloseChannel{graceful}}; }
  static SessionEffect scheduleReconnect(Duration after) { return {ScheduleReconnect{after}}; }
  static SessionEffect noAudioHint(bool shown) { return {NoAudioHint{shown}}; }
  static SessionEffect reportNonFatal(QString code) { return {ReportNonFatal{std::move(code)}}; }
  static SessionEffect startAudio() { return {StartAudio{}}; }
  static SessionEffect stopAudio() { return {StopAudio{}}; }
  static SessionEffect connect() { return {Connect{}}; }
  static SessionEffect sendKeepalive() { return {SendKeepalive{}}; }
  static SessionEffect sendFinalize() { return {SendFinalize{}}; }
  static SessionEffect cancelReconnect() { return {CancelReconnect{}}; }
  static SessionEffect flushTranscript() { return {FlushTranscript{}}; }
  static SessionEffect resetAssembler() { return {ResetAssembler{}}; }

  bool operator==(const SessionEffect&) const = default;
};

// "closeChannel(graceful: false)", "scheduleReconnect(after: 2000 ms)", "connect".
QString toString(const SessionEffect& effect);

using SessionEffects = std::vector<SessionEffect>;

// A namespace of pure steps; it holds no state of its own.
class SessionReducer {
 public:
  SessionReducer() = delete;

  static constexpr Duration kConnectTimeout = std::chrono::seconds(10);
  static constexpr Duration kStallTimeout = std::chrono::seconds(20);
  static constexpr Duration kCloseWait = std::chrono::seconds(3);
  static constexpr Duration kKeepaliveInterval = std::chrono::seconds(5);
  static constexpr Duration kSilenceHintAfter = std::chrono::seconds(10);
  static constexpr float kSilenceRms = 0.001f;
  // Retries per lost stream before the session is given up.
  static constexpr int kMaxRetries = 3;

  static SessionEffects reduce(EngineState& state, const SessionEvent& event, Duration now,
                               const SessionPolicy& policy);

  // Whether capture should be running in this state. The engine opens a replaced source only
  // when this holds (and then reports sourceReplaced once it is open); otherwise it stores the
  // new source, leaves it closed and reports sourceReplaced at once, so a later resume starts it
  // exactly once.
  static bool capturesAudio(const EngineState& state, const SessionPolicy& policy);

  // A stream is being opened: connecting, or rotating once the old stream has gone.
  static bool inConnectingPhase(const EngineState& state);
  // The connecting phase, paused or live.
  static bool inStreamingPhase(const EngineState& state);

  // Adds the current stream's open time (whole milliseconds) to the offset, once per stream.
  static void accumulateStreamOffset(EngineState& state, Duration now);
  static SessionEffects terminate(EngineState& state, SessionState terminal, SessionEffects effects,
                                  Duration now);
  static SessionEffects retry(EngineState& state, ReconnectCause cause, Duration now);
  // The hard rotation of a request change.
  static SessionEffects beginRotation(EngineState& state, Duration now);
  static SessionEffects keepaliveIfDue(EngineState& state, Duration now);
  static SessionEffects credentialFailure(EngineState& state, const CredentialError& error,
                                          Duration now);

  // Back-off before retry number attempt + 1 (attempt 0, 1 or 2).
  static Duration backoff(ReconnectCause cause, int attempt);
  static SessionEffects stopEffects();
  static SessionEffects gracefulStopEffects();
};

}  // namespace quor
