/*
 * Runs one capture of system sound at a time, from the start request to the last event. start
 * opens the server, records a pending wait in Shared and launches Run::body, which receives server
 * events, foreground changes, deadlines and stall checks through one notice queue. When hello
 * arrives in time, the body swaps pending for running and reports on the ready stream, where start
 * is waiting. From then on pcm goes to the audio stream until the helper ends, stalls or is
 * stopped. Whoever ends a wait or capture first takes its claim under the lock and closes it after
 * unlocking.
 */
#include "QuorAudio/broadcast/broadcast_audio_source.h"

#include "QuorAudio/pcm/pcm_chunker.h"
#include "core/async/sleep.h"
#include "core/log/log.h"

#include <QProcess>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace quor {

namespace {

constexpr char kCancelled[] = "the capture start was cancelled";

// A cancelled start has no error kind of its own: it reaches the caller as captureFailed with this
// fixed text.
AudioError cancelledStart() { return AudioError::captureFailed(QString::fromLatin1(kCancelled)); }

void logEnd(const QString& reason) {
  log::info(Log::audio(), "broadcast_end reason=%1", pub(reason));
}

}  // namespace

namespace BroadcastWaitPolicy {

// Pure function of the times passed in. The limits are tested with >=, so a wake-up exactly at the
// returned instant yields a final verdict rather than another wait of zero length.
Verdict verdict(Instant now, Instant triggeredAt, std::optional<Instant> leftActiveAt,
                std::optional<Instant> activeAgainAt, const BroadcastTimings& timings) {
  if (!leftActiveAt && now - triggeredAt >= timings.leaveActive) {
    return Verdict::unavailable();
  }
  if (activeAgainAt && now - *activeAgainAt >= timings.cancelGrace) {
    return Verdict::permissionDenied();
  }
  if (now - triggeredAt >= timings.ceiling) {
    return Verdict::permissionDenied();
  }
  // The nearest limit that still applies wins. With the default timings and the picker shown at 0
  // s, the first wait ends at 10 s; after leaving at 2 s it ends at 120 s; after returning at 20 s
  // it ends at 23 s.
  Instant until = triggeredAt + timings.ceiling;
  if (!leftActiveAt) until = std::min(until, triggeredAt + timings.leaveActive);
  if (activeAgainAt) until = std::min(until, *activeAgainAt + timings.cancelGrace);
  return Verdict::keepWaiting(until);
}

}  // namespace BroadcastWaitPolicy

namespace SystemAudioBackendRule {

// Neither branch falls back to the other backend: version 26 without ReplayKit gives none even
// when screen capture is available, and a forced broadcast on version 27 behaves the same way.
SystemAudioBackend choose(bool isSimulator, int osMajorVersion, bool forceBroadcast,
                          bool screenCaptureAvailable, bool replayKitAvailable) {
  if (isSimulator) return SystemAudioBackend::none;
  if (osMajorVersion < 27 || forceBroadcast) {
    return replayKitAvailable ? SystemAudioBackend::broadcast : SystemAudioBackend::none;
  }
  return screenCaptureAvailable ? SystemAudioBackend::screenCapture : SystemAudioBackend::none;
}

}  // namespace SystemAudioBackendRule

namespace {

// One queue element for everything the body waits on, so a single coroutine handles the events one
// after another and needs no lock for its own state.
struct Signal {
  struct Server {
    BroadcastServer::Event event;
  };
  struct Activity {
    AppActivity activity;
  };
  struct Deadline {};
  struct ServerFinished {};
  // The heartbeat's check found the running helper silent for too long.
  struct Stalled {};
  std::variant<Server, Activity, Deadline, ServerFinished, Stalled> value;
};

struct StartOutcome {
  struct Failure {
    AudioError error;
  };
  struct Connected {};
  struct Cancelled {};
  std::variant<Failure, Connected, Cancelled> value;
};

// Held by shared_ptr from both Run and Running, so endClaim can read the total without reaching
// into the Run.
struct Counters {
  std::atomic<std::int64_t> droppedChunks{0};
};

}  // namespace

// State shared by the source and its run. The lock guards token, pending and running; a wait sits
// in pending until hello, and promotion moves it to running, so the two are not set together.
struct BroadcastAudioSource::Shared {
  struct Pending {
    std::shared_ptr<BroadcastServer> server;
    std::function<void()> cancel;
  };
  struct Running {
    std::shared_ptr<BroadcastServer> server;
    TaskHandle heartbeat;
    AudioEventStream::Continuation continuation;
    std::shared_ptr<Counters> counters;
  };
  struct Claim {
    std::optional<Pending> pending;
    std::optional<Running> running;
  };

  std::mutex lock;
  std::int64_t token = 0;
  std::optional<Pending> pending;
  std::optional<Running> running;
  TaskHandle runTask;

  // Moves the wait and the capture out when `expected` is still the current token.
  std::optional<Claim> takeClaim(std::int64_t expected) {
    std::lock_guard guard(lock);
    // A mismatch means a newer start, a stop or another ending got here first, and the caller must
    // then leave the wait or capture alone. Advancing the token on success makes a second
    // takeClaim with the same value fail.
    if (token != expected) return std::nullopt;
    ++token;
    return takeAll();
  }
  // The caller must hold the lock. The resets are needed because a moved-from optional still
  // counts as engaged and would be ended a second time.
  Claim takeAll() {
    Claim claim{std::move(pending), std::move(running)};
    pending.reset();
    running.reset();
    return claim;
  }

  // Call this without the lock: finishing the streams may wake code that calls takeClaim, and
  // std::mutex cannot be locked twice by one thread. An empty claim returns before logging, so
  // stopping an idle source leaves no end line.
  static void endClaim(Claim claim, const QString& reason,
                       std::optional<AudioEvent> finalEvent = std::nullopt) {
    if (claim.pending) {
      claim.pending->server->close();
      claim.pending->cancel();
    }
    if (!claim.pending && !claim.running) {
      return;
    }
    if (auto& running = claim.running) {
      // A final event means the helper ended or went silent, so the listener is told and no stop
      // frame is sent. Without one this side is stopping, and the stop frame has to go out before
      // the server is closed.
      if (finalEvent) {
        running->heartbeat.cancel();
        running->continuation.yield(std::move(*finalEvent));
      } else {
        running->server->send(BroadcastFrame::stop());
        running->heartbeat.cancel();
      }
      running->server->close();
      running->continuation.finish();
      const std::int64_t chunks = running->counters->droppedChunks.load();
      const std::int64_t events = running->server->droppedEvents();
      if (chunks > 0 || events > 0) {
        log::info(Log::audio(), "broadcast_dropped chunks=%1 events=%2", pub(chunks), pub(events));
      }
    }
    logEnd(reason);
  }
};

// Everything one start needs, kept alive by its coroutine. Shared is held weakly because it owns
// runTask, whose coroutine holds the Run; a strong pointer would close an ownership cycle.
struct BroadcastAudioSource::Run {
  std::weak_ptr<Shared> shared;
  std::shared_ptr<BroadcastServer> server;
  std::int64_t token = 0;
  TriggerPicker trigger;
  AsyncStream<AppActivity> activity;
  Timings timings;
  Clock* clock = nullptr;
  AudioEventStream::Continuation continuation;
  AsyncStream<StartOutcome>::Continuation ready;
  AsyncStream<Signal> notices;
  AsyncStream<Signal>::Continuation noticeContinuation;
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();

  TaskHandle serverForwarder;
  TaskHandle activityForwarder;
  TaskHandle deadline;
  // Empty until the running loop begins; the stall check is skipped while it is.
  std::optional<Instant> lastHeard;

  // Ends the wait if this run still owns it, then reports the failure either way, because start is
  // suspended on ready and needs an outcome. If stop took the claim first, the reason given here
  // is not logged.
  void failStart(AudioError error, const QString& reason) {
    if (auto state = shared.lock()) {
      if (auto claim = state->takeClaim(token)) Shared::endClaim(std::move(*claim), reason);
    }
    ready.yield(StartOutcome{StartOutcome::Failure{std::move(error)}});
    ready.finish();
    continuation.finish();
  }

  // The notice carries no verdict: it only wakes the wait loop, which works out the limits again.
  // A deadline that arrives late or after promotion therefore does no harm.
  void armDeadline(Instant until) {
    deadline = TaskHandle::start([clock = clock, until, notices = noticeContinuation](
                                     CancellationToken token) -> QCoro::Task<void> {
      auto waiting = sleepUntil(*clock, until, token);
      if (co_await std::move(waiting)) notices.yield(Signal{Signal::Deadline{}});
    });
  }

  // Heartbeats from one interval after promotion on; each one also checks that the helper is
  // still sending.
  TaskHandle startHeartbeat(const std::shared_ptr<Run>& self) {
    // The task holds the Run weakly and drops its strong pointer before each sleep, so a sleeping
    // heartbeat does not keep a finished Run alive.
    std::weak_ptr<Run> weak = self;
    return TaskHandle::start([weak](CancellationToken token) -> QCoro::Task<void> {
      auto run = weak.lock();
      if (!run) co_return;
      Clock& clock = *run->clock;
      Instant next = clock.now();
      const Duration interval = run->timings.heartbeat;
      run.reset();
      for (;;) {
        // Adding to the previous target instead of to the current time keeps late wake-ups from
        // accumulating: beats stay due at 1, 2 and 3 s after the start.
        next += interval;
        auto waiting = sleepUntil(clock, next, token);
        if (!co_await std::move(waiting)) co_return;
        run = weak.lock();
        if (!run) co_return;
        run->server->send(BroadcastFrame::heartbeat());
        // Silence is noticed only on a beat, so detection can lag by up to one interval: if the
        // helper was last heard at 10.3 s, the beat at 15 s sees 4.7 s and the one at 16 s reports
        // the stall.
        if (run->lastHeard && clock.now() - *run->lastHeard >= run->timings.stalled) {
          run->noticeContinuation.yield(Signal{Signal::Stalled{}});
        }
        run.reset();
      }
    });
  }

  void deliverPcm(const QByteArray& bytes, PCMChunker& chunker,
                  std::vector<std::int16_t>& scratch) {
    // Division by 2 leaves out an odd last byte: 641 bytes give 320 samples. memcpy is used
    // because the byte array need not be aligned for int16, and scratch keeps its memory between
    // frames.
    scratch.resize(static_cast<std::size_t>(bytes.size() / 2));
    std::memcpy(scratch.data(), bytes.constData(), scratch.size() * sizeof(std::int16_t));
    chunker.append(scratch);
  }

  static QCoro::Task<void> body(std::shared_ptr<Run> run, CancellationToken token);
};

QCoro::Task<void> BroadcastAudioSource::Run::body(std::shared_ptr<Run> run,
                                                  CancellationToken token) {
  // Captures the server and the queue but not the Run, so this forwarder does not extend the Run's
  // life.
  run->serverForwarder =
      TaskHandle::start([server = run->server, notices = run->noticeContinuation](
                            CancellationToken t) -> QCoro::Task<void> {
        for (;;) {
          auto event = co_await server->events().next(t);
          if (!event) break;
          notices.yield(Signal{Signal::Server{std::move(*event)}});
        }
        // An end caused by cancelling the forwarder is not the server finishing, so it posts
        // nothing.
        if (!t.isCancelled()) notices.yield(Signal{Signal::ServerFinished{}});
      });
  run->activityForwarder = TaskHandle::start(
      [run, notices = run->noticeContinuation](CancellationToken t) -> QCoro::Task<void> {
        for (;;) {
          auto activity = co_await run->activity.next(t);
          if (!activity) break;
          notices.yield(Signal{Signal::Activity{*activity}});
        }
      });

  Clock& clock = *run->clock;
  const Instant triggeredAt = clock.now();
  // An empty trigger function counts as a picker that could not be shown.
  if (!run->trigger || !run->trigger()) {
    log::info(Log::audio(), "broadcast_picker_no_button");
    run->failStart(AudioError::unavailable(), QStringLiteral("unavailable"));
    co_return;
  }
  if (token.isCancelled()) {
    run->failStart(cancelledStart(), QStringLiteral("cancel"));
    co_return;
  }

  std::optional<Instant> leftActiveAt;
  std::optional<Instant> activeAgainAt;
  bool promoted = false;
  while (!promoted) {
    // Judged again before every wait, so any notice, not just a deadline, can bring out an expired
    // limit. hello leaves the loop without another check.
    const auto verdict = BroadcastWaitPolicy::verdict(clock.now(), triggeredAt, leftActiveAt,
                                                      activeAgainAt, run->timings);
    if (std::holds_alternative<BroadcastWaitPolicy::Verdict::Unavailable>(verdict.value)) {
      run->failStart(AudioError::unavailable(), QStringLiteral("unavailable"));
      co_return;
    }
    if (std::holds_alternative<BroadcastWaitPolicy::Verdict::PermissionDenied>(verdict.value)) {
      run->failStart(AudioError::permissionDenied(), QStringLiteral("timeout"));
      co_return;
    }
    run->armDeadline(std::get<BroadcastWaitPolicy::Verdict::KeepWaiting>(verdict.value).until);

    auto signal = co_await run->notices.next(token);
    if (!signal || std::holds_alternative<Signal::ServerFinished>(signal->value)) {
      run->failStart(cancelledStart(), QStringLiteral("cancel"));
      co_return;
    }
    if (const auto* server = std::get_if<Signal::Server>(&signal->value)) {
      const auto& event = server->event.value;
      if (const auto* hello = std::get_if<BroadcastServer::Event::Hello>(&event)) {
        // The time limits and foreground changes matter only while waiting. The version must match
        // exactly; older and newer helpers are both refused.
        run->deadline.cancel();
        run->activityForwarder.cancel();
        if (hello->version != BroadcastWire::version) {
          run->failStart(AudioError::configuration(QStringLiteral("broadcast_version")),
                         QStringLiteral("version"));
          co_return;
        }
        promoted = true;
      } else if (const auto* ended = std::get_if<BroadcastServer::Event::Ended>(&event)) {
        // However the helper ended, an end before hello is reported to the caller as unavailable;
        // its own reason goes only to the log.
        run->failStart(AudioError::unavailable(), ended->end.logReason());
        co_return;
      }
      // pcm and footprint before hello are dropped.
    } else if (const auto* activity = std::get_if<Signal::Activity>(&signal->value)) {
      // Only the first departure and the first return after it count. Leaving at 2 s, returning at
      // 20 s, leaving at 21 s and returning at 22 s keeps the grace period ending at 23 s. A
      // becameActive before any departure is ignored.
      if (activity->activity == AppActivity::resignedActive) {
        if (!leftActiveAt) leftActiveAt = clock.now();
      } else if (leftActiveAt && !activeAgainAt) {
        activeAgainAt = clock.now();
      }
    }
  }

  // Promotion.
  auto state = run->shared.lock();
  bool registered = false;
  if (state) {
    std::lock_guard guard(state->lock);
    // A stop or newer start may have taken the wait while hello was queued. Checking and swapping
    // under one lock means that a stop finds either the pending wait or the running capture, never
    // a gap between them.
    if (state->token == run->token && state->pending && state->pending->server == run->server) {
      state->pending.reset();
      // The first heartbeat comes one interval after promotion.
      state->running =
          Shared::Running{run->server, run->startHeartbeat(run), run->continuation, run->counters};
      registered = true;
    }
  }
  // Dropped before the long running loop, which would otherwise keep Shared alive for as long as
  // the capture lasts.
  state.reset();
  if (!registered) {
    run->ready.yield(StartOutcome{StartOutcome::Failure{cancelledStart()}});
    run->ready.finish();
    run->continuation.finish();
    co_return;
  }
  // Sent after registration, so by the time start returns the stream, stop can already find the
  // capture.
  run->ready.yield(StartOutcome{StartOutcome::Connected{}});
  run->ready.finish();
  log::info(Log::audio(), "broadcast_connected");

  // Running: peer audio is cut into 1600-sample chunks whatever the frames' size.
  std::vector<std::int16_t> scratch;
  PCMChunker chunker(samplesPerChunk, [run](std::span<const std::int16_t> samples) {
    if (run->continuation.yield({AudioEvent::Chunk{AudioChunk::fromSamples(samples)}}) ==
        YieldResult::dropped) {
      run->counters->droppedChunks.fetch_add(1);
    }
  });
  // Silence is counted from here, so a helper that says hello and then sends nothing is also taken
  // as stalled.
  run->lastHeard = clock.now();
  for (;;) {
    auto signal = co_await run->notices.next(token);
    if (!signal || std::holds_alternative<Signal::ServerFinished>(signal->value)) break;
    if (const auto* server = std::get_if<Signal::Server>(&signal->value)) {
      const auto& event = server->event.value;
      if (const auto* pcm = std::get_if<BroadcastServer::Event::Pcm>(&event)) {
        run->lastHeard = clock.now();
        run->deliverPcm(pcm->bytes, chunker, scratch);
      } else if (const auto* footprint = std::get_if<BroadcastServer::Event::Footprint>(&event)) {
        // A footprint report is a sign of life just like pcm, so a helper with no sound to send
        // can still avoid the stall limit.
        run->lastHeard = clock.now();
        log::info(Log::audio(), "broadcast_footprint_kb=%1", pub(footprint->kilobytes));
      } else if (const auto* ended = std::get_if<BroadcastServer::Event::Ended>(&event)) {
        if (auto shared = run->shared.lock()) {
          // Without a claim, stop has already closed the capture, and no final event is added.
          if (auto claim = shared->takeClaim(run->token)) {
            Shared::endClaim(std::move(*claim), ended->end.logReason(), ended->end.event());
          }
        }
        break;
      }
    } else if (std::holds_alternative<Signal::Stalled>(signal->value)) {
      // A helper that hangs without closing would otherwise leave the capture running silent.
      if (auto shared = run->shared.lock()) {
        if (auto claim = shared->takeClaim(run->token)) {
          Shared::endClaim(std::move(*claim), QStringLiteral("stalled"),
                           AudioEvent{AudioEvent::SourceLost{}});
        }
      }
      break;
    }
  }
  run->serverForwarder.cancel();
}

BroadcastAudioSource::BroadcastAudioSource(std::optional<QString> socketPath,
                                           TriggerPicker triggerPicker,
                                           AppActivityStream appActivity, Timings timings,
                                           Clock& clock)
    : socketPath_(std::move(socketPath)),
      triggerPicker_(std::move(triggerPicker)),
      appActivity_(std::move(appActivity)),
      timings_(timings),
      clock_(clock),
      shared_(std::make_shared<Shared>()) {}

// Does the work of stop without a coroutine, since a destructor cannot await. Clearing the state
// under the lock first means the run finds no claim left when it is cancelled.
BroadcastAudioSource::~BroadcastAudioSource() {
  Shared::Claim claim;
  {
    std::lock_guard guard(shared_->lock);
    ++shared_->token;
    claim = shared_->takeAll();
  }
  Shared::endClaim(std::move(claim), QStringLiteral("stop"));
  shared_->runTask.cancel();
}

QCoro::Task<void> BroadcastAudioSource::stop() {
  Shared::Claim claim;
  {
    std::lock_guard guard(shared_->lock);
    ++shared_->token;
    claim = shared_->takeAll();
  }
  // Read before the claim is moved away. A capture that was running ends as stop, a wait for the
  // helper as cancel.
  const QString reason = claim.running ? QStringLiteral("stop") : QStringLiteral("cancel");
  Shared::endClaim(std::move(claim), reason);
  co_return;
}

QCoro::Task<std::expected<AudioEventStream, AudioError>> BroadcastAudioSource::start() {
  // Ends the previous wait or capture first, so its server is closed before a new one is created
  // on the same path.
  auto stopping = stop();
  co_await std::move(stopping);
  std::int64_t token = 0;
  {
    std::lock_guard guard(shared_->lock);
    token = ++shared_->token;
  }
  if (!socketPath_) {
    logEnd(QStringLiteral("socket"));
    co_return std::unexpected(AudioError::configuration(QStringLiteral("broadcast_socket")));
  }
  auto created = BroadcastServer::create(*socketPath_);
  if (!created) {
    logEnd(QStringLiteral("socket"));
    co_return std::unexpected(created.error());
  }
  std::shared_ptr<BroadcastServer> server = std::move(*created);

  auto [audio, audioContinuation] = AudioEventStream::make(StreamBuffering::newest(eventBuffer));
  auto [notices, noticeContinuation] =
      AsyncStream<Signal>::make(StreamBuffering::newest(eventBuffer));
  // One slot is enough, because the run reports a single outcome and then finishes the stream.
  auto [ready, readyContinuation] = AsyncStream<StartOutcome>::make(StreamBuffering::newest(1));
  {
    std::lock_guard guard(shared_->lock);
    // Another start or a stop has moved the token on. Nothing is registered yet, so the server and
    // stream are closed here directly.
    if (shared_->token != token) {
      server->close();
      audioContinuation.finish();
      co_return std::unexpected(cancelledStart());
    }
    shared_->pending =
        Shared::Pending{server, [noticeContinuation] { noticeContinuation.finish(); }};
  }

  auto run = std::make_shared<Run>();
  run->shared = shared_;
  run->server = server;
  run->token = token;
  run->trigger = triggerPicker_;
  run->activity = appActivity_ ? appActivity_() : AsyncStream<AppActivity>();
  run->timings = timings_;
  run->clock = &clock_;
  run->continuation = audioContinuation;
  run->ready = readyContinuation;
  run->notices = std::move(notices);
  run->noticeContinuation = noticeContinuation;
  shared_->runTask =
      TaskHandle::start([run](CancellationToken t) { return Run::body(run, std::move(t)); });
  // The task's lambda now holds the Run; keeping this pointer would tie the Run to the suspended
  // start as well.
  run.reset();

  auto outcome = co_await ready.next();
  if (outcome && std::holds_alternative<StartOutcome::Connected>(outcome->value)) {
    co_return std::move(audio);
  }
  // Covers every outcome but Connected, including a ready stream that ended without one.
  server->close();
  audioContinuation.finish();
  if (outcome) {
    if (auto* failure = std::get_if<StartOutcome::Failure>(&outcome->value)) {
      AudioError error = failure->error;
      co_return std::unexpected(error);
    }
  }
  // Succeeds only if nobody has ended the wait yet, so the end is not logged twice.
  if (auto claim = shared_->takeClaim(token)) {
    Shared::endClaim(std::move(*claim), QStringLiteral("cancel"));
  }
  co_return std::unexpected(cancelledStart());
}

BroadcastAudioSource::TriggerPicker startingBroadcastHelper(QString program, QString socketPath) {
  // A detached process is not tied to this one's lifetime. The lambda owns copies of both strings,
  // so it can be called again for each start.
  return [program = std::move(program), socketPath = std::move(socketPath)] {
    return QProcess::startDetached(program, {QStringLiteral("--socket"), socketPath});
  };
}

}  // namespace quor
