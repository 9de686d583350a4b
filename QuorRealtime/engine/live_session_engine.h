#pragma once

// Runs live sessions one after the other: owns the current audio source and speech stream,
// turns commands, audio, service events and timers into reducer events, performs the effects
// the reducer returns and reports everything as one ordered stream of SessionUpdates.
//
// The engine belongs to the thread that constructed it (which must run a Qt event loop): its
// command queue, its tasks and its state live there. The public operations may be called from
// any thread; they queue a command and return (the two that answer resume on the caller's
// thread).

#include "QuorRealtime/engine/session_reducer.h"
#include "QuorRealtime/engine/session_update.h"
#include "QuorRealtime/transcript/transcript_assembler.h"
#include "core/async/async_stream.h"
#include "core/async/cancellation.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/async/ticks.h"
#include "core/context/soniox_context.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

namespace detail {
class JobReceiver;
}

// A change of the running session's recogniser context.
struct ContextChange {
  struct Manual {
    // Replaces the manual context; none withdraws it.
    struct Set {
      std::optional<SonioxContext> context;
      bool operator==(const Set&) const = default;
    };
    struct Keep {
      bool operator==(const Keep&) const = default;
    };
    std::variant<Set, Keep> value;

    static Manual set(std::optional<SonioxContext> context) { return {Set{std::move(context)}}; }
    static Manual keep() { return {Keep{}}; }
    bool operator==(const Manual&) const = default;
  };

  Manual manual = Manual::keep();
  // Replaces the generated context when present; none leaves it.
  std::optional<SonioxContext> ai{};

  bool operator==(const ContextChange&) const = default;
};

enum class ContextApplyResult { accepted, notLive, staleSession };
QString toString(ContextApplyResult result);

namespace StreamContextLog {
// "stream_context general=<items> terms=<terms> text=<1|0>"; zeros for no context.
QString line(const std::optional<SonioxContext>& context);
}  // namespace StreamContextLog

class LiveSessionEngine final : public QObject {
 public:
  using Tick = quor::Tick;
  // Usually secondTicks(clock).
  using MakeTicks = std::function<AsyncStream<Tick>()>;
  // Waits for the duration; false when cancelled first.
  using Sleep = std::function<QCoro::Task<bool>(Duration, CancellationToken)>;

  // Audio held while a stream is being opened (3 s of 0.1 s chunks).
  static constexpr std::size_t kMaxHeldChunks = 30;
  static constexpr Duration kLevelInterval = std::chrono::milliseconds(100);

  LiveSessionEngine(std::shared_ptr<TranslationChannel> channel, SessionPolicy policy,
                    MakeTicks ticks, Sleep sleep, Clock& clock = ContinuousClock::shared());
  ~LiveSessionEngine() override;
  LiveSessionEngine(const LiveSessionEngine&) = delete;
  LiveSessionEngine& operator=(const LiveSessionEngine&) = delete;

  // A cancellable sleep on the clock.
  static Sleep sleepOn(Clock& clock);

  // The engine's only output, for one reader; never finished while the engine lives. Read it
  // from any thread, and stop reading before the engine goes.
  AsyncStream<SessionUpdate>& updates() { return updates_; }

  // The engine owns the source and the provider from here on.
  void start(SessionRequest request, std::shared_ptr<AudioSource> source,
             std::shared_ptr<SessionCredentialProviding> credentials);
  void pause();
  void resume();
  void stop();
  void signOut();
  // Returns once the sign-out and every command queued before it have been handled.
  QCoro::Task<void> signOutAndWait();
  void networkBecameAvailable();
  void replaceSource(std::shared_ptr<AudioSource> source);
  // A fresh transcript: new assembler, stream offset back to 0. Sends nothing.
  void resetTranscript();
  // A new language pair or mode for the running session; `ai` replaces the generated context
  // when given.
  void changeRequest(SessionRequest request, std::optional<SonioxContext> ai = std::nullopt);
  QCoro::Task<ContextApplyResult> applyContext(ContextChange change, int session);
  // Replaces the generated context, keeping the manual one.
  QCoro::Task<ContextApplyResult> applyContext(SonioxContext ai, int session);
  QCoro::Task<ContextApplyResult> applyManualContext(std::optional<SonioxContext> manual,
                                                     int session);
  // While on, audio is neither sent nor held (levels are still reported).
  void setMicGate(bool on);

 private:
  using Self = QPointer<LiveSessionEngine>;

  struct StartCommand {
    SessionRequest request;
    std::shared_ptr<AudioSource> source;
    std::shared_ptr<SessionCredentialProviding> credentials;
  };
  struct EventCommand {
    SessionEvent event;
  };
  struct OpenedCommand {
    int generation = 0;
    std::optional<QString> serverSessionId{};
  };
  struct ChannelCommand {
    ChannelEvent event;
    int generation = 0;
  };
  struct AudioCommand {
    AudioEvent event;
    int generation = 0;
  };
  struct ReplaceSourceCommand {
    std::shared_ptr<AudioSource> source;
  };
  struct ChangeRequestCommand {
    SessionRequest request;
    std::optional<SonioxContext> ai;
  };
  struct ApplyContextCommand {
    ContextChange change;
    int session = 0;
    AsyncStream<ContextApplyResult>::Continuation reply;
  };
  struct BarrierCommand {
    AsyncStream<std::monostate>::Continuation reply;
  };
  struct ResetTranscriptCommand {};

  using Command = std::variant<StartCommand, EventCommand, OpenedCommand, ChannelCommand,
                               AudioCommand, ReplaceSourceCommand, ChangeRequestCommand,
                               ApplyContextCommand, BarrierCommand, ResetTranscriptCommand>;

  // Runs `job` on the engine's thread: at once when already there.
  void onEngineThread(std::function<void(LiveSessionEngine&)> job);
  void enqueue(Command command);
  void send(SessionUpdate update);
  Duration now() const;

  static QCoro::Task<void> drain(Self self);
  static QCoro::Task<void> handle(Self self, Command command);
  static QCoro::Task<void> dispatch(Self self, SessionEvent event);
  static QCoro::Task<void> perform(Self self, SessionEffect effect);
  static QCoro::Task<void> handleChannel(Self self, ChannelEvent event);
  static QCoro::Task<void> handleAudio(Self self, AudioEvent event);
  static QCoro::Task<void> applyContextNow(Self self, ApplyContextCommand command);
  static QCoro::Task<void> runTicks(Self self, std::shared_ptr<AsyncStream<Tick>> stream,
                                    CancellationToken token);
  static QCoro::Task<void> runReconnect(Self self, Duration delay, CancellationToken token);

  void ensureTicks();
  void startAudio(bool fresh);
  static QCoro::Task<void> stopAudio(Self self);
  static QCoro::Task<void> replaceSourceNow(Self self, std::shared_ptr<AudioSource> source);
  void openAudio(std::shared_ptr<AudioSource> source, int generation,
                 std::optional<SessionEvent> followUp);
  static QCoro::Task<void> runOpen(Self self, std::shared_ptr<AudioSource> source, int generation,
                                   std::optional<SessionEvent> followUp, TaskHandle previous,
                                   CancellationToken token);
  static QCoro::Task<void> pumpAudio(Self self, AudioEventStream stream, int generation,
                                     CancellationToken token);
  static QCoro::Task<void> handleChunk(Self self, AudioChunk chunk);
  static QCoro::Task<void> flushBufferedAudio(Self self);
  void emitLevel(float rms);
  void connect();
  static QCoro::Task<void> runConnect(Self self, SessionRequest request,
                                      std::shared_ptr<SessionCredentialProviding> credentials,
                                      int generation, CancellationToken token);
  void closeConnection();
  void scheduleReconnect(Duration delay);
  void resetAssembler();

  const std::shared_ptr<TranslationChannel> channel_;
  const SessionPolicy policy_;
  const MakeTicks makeTicks_;
  const Sleep sleep_;
  Clock& clock_;
  detail::JobReceiver* const thread_;

  AsyncStream<SessionUpdate>::Continuation updateContinuation_;
  AsyncStream<SessionUpdate> updates_;

  EngineState state_{};
  TranscriptAssembler assembler_;
  std::optional<SessionRequest> request_{};
  std::optional<SonioxContext> manualContext_{};
  std::optional<SonioxContext> aiContext_{};
  bool rotatingForContext_ = false;
  int sessionNumber_ = 0;
  std::shared_ptr<SessionCredentialProviding> credentials_{};
  std::optional<Instant> startInstant_{};

  std::deque<Command> pending_{};
  bool draining_ = false;
  TaskHandle drainTask_{};

  std::shared_ptr<AudioSource> source_{};
  TaskHandle openTask_{};
  TaskHandle audioTask_{};
  int audioGeneration_ = 0;
  std::deque<AudioChunk> audioBuffer_{};
  std::optional<Duration> lastLevelAt_{};

  std::shared_ptr<ChannelConnection> connection_{};
  TaskHandle connectTask_{};
  int connectGeneration_ = 0;
  TaskHandle reconnectTask_{};
  bool ticksStarted_ = false;
  TaskHandle ticksTask_{};
};

}  // namespace quor
