/*
 * Each start() makes an event stream and a task, State::beginRun, which closes the run before it,
 * awaits a fresh audio source and starts a new engine on it. From then on readUpdates passes the
 * engine's updates to handle(), which gathers committed segments and the live line into partial
 * events and decides when an update ends the run. Stopping, a lost reader, a newer start and an
 * ending update meet in finishRun, where the `ended` flag lets just the first caller through.
 * Tasks hold the shared state weakly across their long waits, then lock it again and check that
 * their run is still current.
 */
#include "QuorRealtime/dictation/soniox_dictation_source.h"

#include "core/async/resume.h"
#include "core/text/text.h"

#include <atomic>
#include <chrono>

namespace quor {

using namespace std::chrono_literals;

namespace {

// Identity of one run, so that a late notice of an old stream cannot end a newer run.
struct Run {
  // The stream's reader went away; a beginning still under way gives up.
  std::atomic<bool> abandoned{false};
};

struct Outcome {
  std::optional<DictationFailure> failure;  // none: finished
};

}  // namespace

struct SonioxDictationSource::State {
  std::shared_ptr<TranslationChannel> channel;
  MakeAudioSource makeAudioSource;
  std::shared_ptr<SessionCredentialProviding> credentials;
  DeactivateAudio deactivateAudio;
  LiveSessionEngine::MakeTicks ticks;
  LiveSessionEngine::Sleep sleep;
  Clock* clock = nullptr;
  // The thread that built the source; the notice of a lost reader is posted here before it touches
  // any of this state.
  detail::JobReceiver* home = nullptr;

  // Set by beginRun and cleared by finishRun, so null means no run is current; stop() relies on
  // that.
  std::shared_ptr<Run> run;
  std::unique_ptr<LiveSessionEngine> engine;
  TaskHandle reader;
  std::optional<DictationStream::Continuation> continuation;
  QStringList committed;
  QString live;
  // The last partial text yielded, so that an update which leaves the joined text unchanged yields
  // nothing.
  QString sent;
  bool announcedReady = false;
  // True from the first step of finishRun until the next beginRun sets up its run.
  bool ended = false;

  // The stopped engine of the last run, kept while it winds down; replaced by the next one.
  std::unique_ptr<LiveSessionEngine> retired;
  // Keeps the tasks begun by start() and by lost readers; finished ones are swept out at the next
  // start().
  std::vector<TaskHandle> beginnings;

  // Committed segments in order, then the live line when there is one: "hello", "world" and a live
  // "again" give "hello world again".
  QString joinedText() const {
    QStringList parts = committed;
    if (!live.isEmpty()) parts.append(live);
    return parts.join(u' ');
  }

  void emitPartial() {
    const QString text = joinedText();
    if (text.isEmpty() || text == sent || !continuation) return;
    sent = text;
    continuation->yield(DictationEvent::partial(text));
  }

  static QCoro::Task<void> finishRun(std::shared_ptr<State> self, Outcome outcome) {
    if (self->ended) co_return;
    // Set before the first await, so a second ending that arrives during the audio deactivation
    // returns at once and the stream is closed once.
    self->ended = true;
    // Engine and continuation move into locals, because a newer run may fill the members while
    // this coroutine is suspended below.
    auto engine = std::move(self->engine);
    auto continuation = std::move(self->continuation);
    self->continuation.reset();
    self->run.reset();
    // This may be running inside the reader task itself, when handle() found an ending update; the
    // cancelled token makes readUpdates leave its loop after the call returns.
    self->reader.cancel();
    self->reader = TaskHandle();
    if (engine) {
      engine->stop();
      // stop() merely queues a command, and the reader may still hold the raw engine pointer.
      // Destroying the engine here would cut off its winding down, so it lives on until the next
      // finished run replaces it.
      self->retired = std::move(engine);
    }
    if (self->deactivateAudio) {
      auto deactivating = self->deactivateAudio();
      co_await std::move(deactivating);
    }
    if (continuation) {
      // A failure is yielded as the last item before the end; a normal finish just ends the
      // stream.
      if (outcome.failure) continuation->yield(std::unexpected(*outcome.failure));
      continuation->finish();
    }
  }

  static QCoro::Task<void> handle(std::shared_ptr<State> self, SessionUpdate update) {
    if (const auto* state = std::get_if<SessionUpdate::State>(&update.value)) {
      const auto& value = state->state.value;
      std::optional<Outcome> end;
      if (std::holds_alternative<SessionState::Live>(value)) {
        // The engine may report Live more than once in a run, yet the reader gets one ready event.
        if (!self->announcedReady) {
          self->announcedReady = true;
          if (self->continuation) self->continuation->yield(DictationEvent::ready());
        }
      } else if (std::holds_alternative<SessionState::Reconnecting>(value)) {
        // Dictation does not wait for the engine to reconnect: the first Reconnecting state ends
        // the run as a network failure.
        end = Outcome{DictationFailure::network};
      } else if (const auto* ended = std::get_if<SessionState::Ended>(&value)) {
        // Reached when the engine ends by itself. finishRun cancels the reader before it stops the
        // engine, so a run ended through stop() gets no final event from here.
        if (ended->reason == EndReason::user) {
          const QString text = self->joinedText();
          if (!text.isEmpty() && self->continuation) {
            self->continuation->yield(DictationEvent::final(text));
          }
          end = Outcome{};
        } else {
          end = Outcome{DictationFailure::failed};
        }
      } else if (const auto* failed = std::get_if<SessionState::Failed>(&value)) {
        switch (failed->failure) {
          case SessionFailure::permission:
            end = Outcome{DictationFailure::micDenied};
            break;
          case SessionFailure::network:
          case SessionFailure::serverBusy:
            end = Outcome{DictationFailure::network};
            break;
          default:
            end = Outcome{DictationFailure::failed};
            break;
        }
      }
      if (end) {
        auto finishing = finishRun(self, *end);
        co_await std::move(finishing);
      }
    } else if (const auto* live = std::get_if<SessionUpdate::Live>(&update.value)) {
      // An update without a line clears the live text, so the next joined text holds committed
      // segments alone.
      self->live = live->line ? text::trimmedContext(live->line->original.text) : QString();
      self->emitPartial();
    } else if (const auto* committed = std::get_if<SessionUpdate::Committed>(&update.value)) {
      for (const auto& segment : committed->segments) {
        const QString text = text::trimmedContext(segment.original.text);
        if (!text.isEmpty()) self->committed.append(text);
      }
      self->emitPartial();
    }
  }

  // The state is held weakly between updates so that this loop does not keep it alive. The raw
  // engine pointer stays usable after the run ends because finishRun retires the engine instead of
  // destroying it.
  static QCoro::Task<void> readUpdates(std::weak_ptr<State> weak, LiveSessionEngine* engine,
                                       CancellationToken token) {
    for (;;) {
      auto next = engine->updates().next(token);
      auto update = co_await std::move(next);
      if (!update) co_return;
      auto self = weak.lock();
      // An update may already have been on its way when the run ended; it must not reach the
      // stream of a newer run.
      if (!self || self->ended || token.isCancelled()) co_return;
      auto handling = handle(self, std::move(*update));
      co_await std::move(handling);
    }
  }

  static QCoro::Task<void> beginRun(std::weak_ptr<State> weak, std::shared_ptr<Run> run,
                                    QString localeIdentifier,
                                    DictationStream::Continuation continuation,
                                    CancellationToken token) {
    auto self = weak.lock();
    if (!self) co_return;
    // The flag starts out false, so the very first run passes through finishRun as well, with no
    // engine or stream to close.
    if (!self->ended) {
      auto finishing = finishRun(self, Outcome{});
      co_await std::move(finishing);
    }
    self->run = run;
    self->ended = false;
    self->committed.clear();
    self->live.clear();
    self->sent.clear();
    self->announcedReady = false;
    self->continuation = continuation;

    auto making = self->makeAudioSource();
    // Released during the wait, so that a slow audio source does not keep the state alive after
    // its owner has gone.
    self.reset();
    std::shared_ptr<AudioSource> source = co_await std::move(making);
    self = weak.lock();
    if (!self) co_return;
    // `ended` alone is not enough: a newer run sets it back to false, and then just the comparison
    // of the run pointers tells that this beginning is out of date.
    if (self->ended || token.isCancelled() || run->abandoned.load() || self->run != run) {
      // Stopped while the source was being made: it is never started.
      continuation.finish();
      co_return;
    }

    self->engine = std::make_unique<LiveSessionEngine>(self->channel, policy(), self->ticks,
                                                       self->sleep, *self->clock);
    LiveSessionEngine* engine = self->engine.get();
    self->reader = TaskHandle::start(
        [weak, engine](CancellationToken t) { return readUpdates(weak, engine, std::move(t)); });
    engine->start(request(localeIdentifier), std::move(source), self->credentials);
    // A run that ended while the start was handed over stops the start just queued too.
    if (self->ended) engine->stop();
  }
};

SonioxDictationSource::SonioxDictationSource(
    std::shared_ptr<TranslationChannel> channel, MakeAudioSource makeAudioSource,
    std::shared_ptr<SessionCredentialProviding> credentials, DeactivateAudio deactivateAudio,
    LiveSessionEngine::MakeTicks ticks, LiveSessionEngine::Sleep sleep, Clock& clock)
    : state_(std::make_shared<State>()) {
  state_->channel = std::move(channel);
  state_->makeAudioSource = std::move(makeAudioSource);
  state_->credentials = std::move(credentials);
  state_->deactivateAudio = std::move(deactivateAudio);
  state_->ticks = std::move(ticks);
  state_->sleep = std::move(sleep);
  state_->clock = &clock;
  state_->home = detail::currentResumeTarget();
}

// A destructor cannot await, so the audio deactivation is not called here; the reader is cancelled
// and the stream finished before the engine is told to stop.
SonioxDictationSource::~SonioxDictationSource() {
  state_->reader.cancel();
  state_->beginnings.clear();
  if (state_->continuation) state_->continuation->finish();
  if (state_->engine) state_->engine->stop();
}

// "vi_VN" gives vi, while "en_US" and "fr_FR" both give en. The comparison is case sensitive, so
// "VI" gives en too.
SessionRequest SonioxDictationSource::request(const QString& localeIdentifier) {
  const LanguageCode target(localeIdentifier.startsWith(u"vi") ? QStringLiteral("vi")
                                                               : QStringLiteral("en"));
  return SessionRequest(LanguagePair{SourceLanguage::automatic(), target},
                        TranslationMode::subtitles);
}

// Idle timeout is 2 minutes; rotation comes after 17400 s, which is 4 hours 50 minutes.
SessionPolicy SonioxDictationSource::policy() {
  SessionPolicy policy;
  policy.stopCaptureOnPause = false;
  policy.idleTimeout = 120s;
  policy.rotateAfter = 17400s;
  return policy;
}

DictationStream SonioxDictationSource::start(const QString& localeIdentifier) {
  auto [stream, continuation] = DictationStream::make(StreamBuffering::unbounded());
  auto run = std::make_shared<Run>();
  std::weak_ptr<State> weak = state_;
  std::weak_ptr<Run> weakRun = run;
  std::erase_if(state_->beginnings, [](const TaskHandle& t) { return t.isFinished(); });
  state_->beginnings.push_back(
      TaskHandle::start([weak, run, localeIdentifier, continuation](CancellationToken token) {
        return State::beginRun(weak, run, localeIdentifier, continuation, std::move(token));
      }));
  // The reader gone: the run ends as if stopped, when it is still the current one.
  continuation.setOnTermination([weak, weakRun, home = state_->home](StreamTermination) {
    // Set straight away, ahead of the posted job, so a beginning that is still waiting for its
    // audio source sees it as soon as it resumes.
    if (auto abandoned = weakRun.lock()) abandoned->abandoned.store(true);
    detail::postJob(home, [weak, weakRun] {
      auto self = weak.lock();
      auto run = weakRun.lock();
      // The notice may arrive after a newer start() has taken over; ending the current run is
      // right only when it is the one this stream belongs to.
      if (!self || !run || self->run != run) return;
      TaskHandle finishing = TaskHandle::start(
          [self](CancellationToken) { return State::finishRun(self, Outcome{}); });
      self->beginnings.push_back(std::move(finishing));
    });
  });
  return std::move(stream);
}

QCoro::Task<void> SonioxDictationSource::stop() {
  // With no current run there is nothing to finish, and the audio deactivation is not called
  // again.
  if (!state_->run) co_return;
  auto finishing = State::finishRun(state_, Outcome{});
  co_await std::move(finishing);
}

}  // namespace quor
