/*
 * Turns translations into speech on two routes and keeps the switches, notices and popover state.
 * Text enters through liveTranslation or segmentsCommitted, passes the read plan and enqueue, and
 * waits in its route's queue until runLoop speaks it: prepare synthesizes a chunk, playPrepared
 * plays it, and the next one is prepared meanwhile. The speech coroutines are static and hold the
 * model through a QPointer, so after a wait they test it before use. Loop ids tell a halted loop
 * from its successor on the same route. Stopping has two halves: halt clears the model's state,
 * then the output is silenced.
 */
#include "interpreter_model.h"

#include "core/async/resume.h"
#include "core/async/sleep.h"
#include "core/text/text.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace quor {

namespace {

using Event = InterpreterEvent;

template <typename E>
void logEvent(E event) {
  interpreterLog(InterpreterEvent{std::move(event)});
}

// Lets the main-thread work already under way finish first, as a task started from it would.
struct Later {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    detail::Waker::forCurrentThread(handle)->wake(true);
  }
  void await_resume() const noexcept {}
};

// The cast truncates toward zero, so 1.9 ms is reported as 1.
std::int64_t wholeMs(Duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Counts graphemes, not UTF-16 units. The queue and the duration estimate both measure a chunk
// with this function, so their lengths agree.
std::int64_t characters(const InterpreterModel::Chunk& chunk) {
  return text::graphemeCount(chunk.text);
}

// How long the chunk should take to speak at its rate. prefetch passes it on as the time that lies
// ahead of the chunk after this one.
Duration estimate(const InterpreterModel::Prepared& prepared) {
  return SpeechPace::estimatedDuration(characters(prepared.chunk), prepared.rate);
}

// True when the source has no language code or has the target's code. A false result guarantees
// that source.code() holds a value, and route and refreshNotices dereference it on that strength.
bool invalid(const LanguagePair& pair) {
  const auto source = pair.source.code();
  return !source || source->rawValue == pair.target.rawValue;
}

// The arguments are taken by value so that the coroutine's own frame keeps the output and the
// speech alive across the wait.
QCoro::Task<void> playInto(std::shared_ptr<InterpreterAudioOutput> output, SynthesizedSpeech speech,
                           InterpreterRoute route, AsyncStream<bool>::Continuation done) {
  auto playing = output->play(std::move(speech), route);
  const bool played = co_await std::move(playing);
  done.yield(played);
}

// At the deadline the output is told to drop the route's speech, which ends a play that stalled;
// the play counts as not played even if the output never answers.
QCoro::Task<void> watchStall(Clock& clock, Instant deadline,
                             std::shared_ptr<InterpreterAudioOutput> output, InterpreterRoute route,
                             AsyncStream<bool>::Continuation done, CancellationToken token) {
  auto waiting = sleepUntil(clock, deadline, token);
  const bool due = co_await std::move(waiting);
  // A wait that ends before the deadline reports nothing and leaves the output alone.
  if (!due) co_return;
  done.yield(false);
  auto stopping = output->stop(route);
  co_await std::move(stopping);
}

TaskHandle startPlay(std::shared_ptr<InterpreterAudioOutput> output, SynthesizedSpeech speech,
                     InterpreterRoute route, AsyncStream<bool>::Continuation done) {
  return TaskHandle::start([output = std::move(output), speech = std::move(speech), route,
                            done = std::move(done)](CancellationToken) mutable {
    return playInto(output, std::move(speech), route, done);
  });
}

// The clock is captured by reference, so it must outlive the watch; the other captures are owned.
TaskHandle startStallWatch(Clock& clock, Instant deadline,
                           std::shared_ptr<InterpreterAudioOutput> output, InterpreterRoute route,
                           AsyncStream<bool>::Continuation done) {
  return TaskHandle::start([&clock, deadline, output = std::move(output), route,
                            done = std::move(done)](CancellationToken token) {
    return watchStall(clock, deadline, output, route, done, std::move(token));
  });
}

// Taking the output as an argument lets a caller fix which one is stopped before the task runs. A
// null output needs no stopping.
QCoro::Task<void> stopAllOn(std::shared_ptr<InterpreterAudioOutput> output) {
  if (!output) co_return;
  auto stopping = output->stopAll();
  co_await std::move(stopping);
}

}  // namespace

QString toString(InterpreterBlock block) {
  switch (block) {
    case InterpreterBlock::invalidPair:
      return QStringLiteral("invalidPair");
    case InterpreterBlock::noDirection:
      return QStringLiteral("noDirection");
    case InterpreterBlock::virtualMicMissing:
      return QStringLiteral("virtualMicMissing");
    case InterpreterBlock::virtualMicOutdated:
      return QStringLiteral("virtualMicOutdated");
    case InterpreterBlock::systemAudioDenied:
      return QStringLiteral("systemAudioDenied");
  }
  // The switch has no default, so a compiler can warn about an enumerator left out. A value
  // outside the enum ends here as an empty string, which blockedReasonText also gives for no
  // block.
  return {};
}

// Only missingVoice carries data: with language "de" the text is "missingVoice:de".
QString InterpreterNotice::text() const {
  switch (kind) {
    case Kind::headphones:
      return QStringLiteral("headphones");
    case Kind::missingVoice:
      return QStringLiteral("missingVoice:") + language;
    case Kind::virtualMicGone:
      return QStringLiteral("virtualMicGone");
  }
  return {};
}

InterpreterModel::InterpreterModel(InterpreterSession& session, SettingsStore& settings,
                                   DesktopSettingsStore& desktop, VirtualMicDriver& virtualMic,
                                   std::function<bool()> microphoneOn,
                                   SpeechSynthesizing& synthesizer, OutputProvider output,
                                   std::function<SystemAudioPermission()> systemAudioPermission,
                                   Clock& clock, QObject* parent)
    : QObject(parent),
      session_(session),
      settings_(settings),
      desktop_(desktop),
      virtualMic_(virtualMic),
      microphoneOn_(std::move(microphoneOn)),
      synthesizer_(synthesizer),
      output_(std::move(output)),
      systemAudioPermission_(std::move(systemAudioPermission)),
      clock_(clock),
      lastPair_(settings.settings().pair) {
  // Both queues must exist from the start, because enqueue, halt and the loops look them up with
  // at(), which throws for a route without an entry.
  for (InterpreterRoute r : kInterpreterRoutes) queues_.emplace(r, SpeechQueue<Chunk>{});
  // Seeded from the current state so that the first report counts as a change only if it differs.
  wasLive_ = session_.state().is<SessionState::Live>();
  connect(&settings_, &SettingsStore::settingsChanged, this, &InterpreterModel::pairChanged);
  // Most properties are read straight from the desktop settings, so a change there is passed on as
  // this model's own signal.
  connect(&desktop_, &DesktopSettingsStore::settingsChanged, this,
          &InterpreterModel::settingsChanged);
  refreshNotices();
}

InterpreterModel::~InterpreterModel() = default;

// ---- The speech path

bool InterpreterModel::interpreting() const {
  // A paused session may still count as active, so the pause is excluded separately.
  const SessionState state = session_.state();
  return isEnabled() && isActiveSession(state) && !state.is<SessionState::Paused>();
}

void InterpreterModel::liveTranslation(const LiveTranslation& translation) {
  // The plan is fed before the check below, so it keeps following the live line while interpreting
  // is off. Chunks it yields in that time are dropped, not saved for later.
  const PlanUpdate update = plan_.accept(translation, clock_.now());
  if (update.mismatch) {
    logEvent(Event::RevisionMismatch{update.mismatch->read, update.mismatch->final});
  }
  if (!interpreting() || !translation.language) return;
  for (const ReadChunk& chunk : update.chunks) {
    enqueue(chunk.text, *translation.language, chunk.source, chunk.firstAppearedAt);
  }
}

void InterpreterModel::segmentsCommitted(const std::vector<TranscriptSegment>& segments) {
  // Unlike live text, committed segments do not reach the plan while interpreting is off.
  if (!interpreting()) return;
  for (const TranscriptSegment& segment : segments) {
    if (!segment.translation) continue;
    // The commit is made before the language is checked, so a translation without a language still
    // reaches the plan though it is not spoken.
    const auto chunk = plan_.commit(segment.id, segment.translation->text, clock_.now());
    if (chunk && segment.translation->language) {
      enqueue(chunk->text, *segment.translation->language, chunk->source, chunk->firstAppearedAt);
    }
  }
}

// Drops text without notice when it is not speakable, has no voice or has no route. The route is
// fixed here, so whoever changes the pair or a direction must also clear what is already queued.
void InterpreterModel::enqueue(const QString& text, const LanguageCode& language,
                               ChunkSource source, Instant firstAppearedAt) {
  if (!InterpreterRouter::isSpeakable(text)) return;
  if (!synthesizer_.canSpeak(language)) return;
  const auto r = route(language);
  if (!r) return;
  const Instant now = clock_.now();
  // lagMs covers the time from first appearance to queueing, and enqueuedAt starts the wait that
  // playPrepared measures. Text first seen at 1000 ms and queued at 1400 ms has a lagMs of 400.
  Chunk chunk{text, language, source, wholeMs(now - firstAppearedAt), now};
  SpeechQueue<Chunk>& queue = queues_.at(*r);
  queue.enqueue(std::move(chunk), clock_.now());
  logEvent(Event::QueueDepth{*r, queue.count()});
  startLoop(*r);
}

// With source "en" and target "de", text in "de" goes toMe if interpreterReadsTheirs is set, and
// text in "en" goes toThem if interpreterReadsMine is set and the virtual microphone is there.
// Codes must match exactly; a third language gets no route.
std::optional<InterpreterRoute> InterpreterModel::route(const LanguageCode& language) const {
  const LanguagePair p = pair();
  // Must come first: the source comparison below dereferences the code without another test.
  if (invalid(p)) return std::nullopt;
  const DesktopSettings& d = desktop_.settings();
  if (language.rawValue == p.target.rawValue) {
    if (d.interpreterReadsTheirs) return InterpreterRoute::toMe;
    return std::nullopt;
  }
  if (language.rawValue == p.source.code()->rawValue) {
    if (d.interpreterReadsMine && !toThemGone_) return InterpreterRoute::toThem;
    return std::nullopt;
  }
  return std::nullopt;
}

void InterpreterModel::startLoop(InterpreterRoute r) {
  // One loop per route. A running loop finds the new chunk itself, either when it prepares the
  // next one or in awaitMoreSpeech.
  if (loops_.contains(r)) return;
  // Ids are not reused, so a halted loop that is still winding down cannot be taken for the one
  // that replaced it.
  const std::int64_t id = ++loopCount_;
  // The entry exists before the loop runs: a loop that ends at once removes it again.
  loops_[r] = Loop{id, {}};
  TaskHandle task = TaskHandle::start([self = Self(this), r, id](CancellationToken token) {
    return runLoop(self, r, id, std::move(token));
  });
  // The entry may be gone or belong to a newer loop by now, so the handle is stored only under a
  // matching id.
  if (auto it = loops_.find(r); it != loops_.end() && it->second.id == id) {
    it->second.task = std::move(task);
  }
}

// Alternates between speaking what is queued and waiting briefly for more. The route stays marked
// as speaking through that wait, so the original audio is not raised and lowered between clauses.
// Every wait is followed by a test of the model and the token.
QCoro::Task<void> InterpreterModel::runLoop(Self self, InterpreterRoute r, std::int64_t id,
                                            CancellationToken token) {
  co_await Later{};
  for (;;) {
    if (!self || token.isCancelled()) break;
    // Asked for again each round, since the provider may return another output or none. Without
    // one the queue is emptied, so old speech is not played when an output appears later.
    OutputPtr output = self->output_ ? self->output_() : nullptr;
    if (!output) {
      self->queues_.at(r).removeAll();
      break;
    }
    auto speaking = speakQueued(self, r, id, output, token);
    co_await std::move(speaking);
    if (!self || token.isCancelled()) break;
    auto waiting = awaitMoreSpeech(self, r, token);
    const bool more = co_await std::move(waiting);
    if (!self || token.isCancelled()) break;
    if (!more) {
      self->setSpeaking(r, false);
      auto quiet = output->setSpeaking(false, r);
      co_await std::move(quiet);
      if (!self || token.isCancelled()) break;
      // Text may have been queued while the output was being told. enqueue started no loop for it,
      // because this one was still registered, so leaving now would strand it until the next
      // chunk.
      if (self->queues_.at(r).count() == 0) break;
    }
  }
  // After a halt the entry is already gone or belongs to a successor, and loopEnded then changes
  // nothing.
  if (self) self->loopEnded(r, id);
}

// Polls the queue until it holds something or moreSpeechWait has passed. If a chunk arrives 120 ms
// in, the checks at about 0, 50 and 100 ms find nothing and the one at about 150 ms returns true.
QCoro::Task<bool> InterpreterModel::awaitMoreSpeech(Self self, InterpreterRoute r,
                                                    CancellationToken token) {
  if (!self) co_return false;
  Clock& clock = self->clock_;
  const Instant deadline = clock.now() + moreSpeechWait;
  for (;;) {
    if (!self) co_return false;
    const bool any = self->queues_.at(r).count() > 0;
    // At the deadline the answer is whatever the queue holds at that moment, so a chunk that came
    // during the last nap still counts.
    if (clock.now() >= deadline) co_return any;
    if (any) co_return true;
    if (token.isCancelled()) co_return false;
    auto napping = sleep(clock, moreSpeechPoll, token);
    co_await std::move(napping);
  }
}

QCoro::Task<void> InterpreterModel::speakQueued(Self self, InterpreterRoute r, std::int64_t id,
                                                OutputPtr output, CancellationToken token) {
  // Nothing is playing yet, so no time lies ahead of the first chunk.
  self->prefetch(r, id, Duration::zero());
  for (;;) {
    if (!self || token.isCancelled()) break;
    const auto it = self->pipelines_.find(r);
    // The pipeline is looked up on every turn because prefetch replaces it. A missing one means
    // the route was halted; another id means a newer loop owns it.
    if (it == self->pipelines_.end() || it->second.loop != id) break;
    // This shared copy keeps the preparation alive while the map entry is replaced or erased.
    const std::shared_ptr<Preparation> preparation = it->second.preparation;
    {
      // Halting this loop also cancels the synthesis it waits for.
      const CancellationRegistration link =
          token.onCancel([preparation] { preparation->task.cancel(); });
      auto ready = preparation->task.completion();
      co_await std::move(ready);
    }
    if (!self) co_return;
    // No result means the queue was empty or the synthesis was cancelled. A chunk queued after an
    // empty preparation is not lost: awaitMoreSpeech sees it and runLoop starts another round.
    if (!preparation->done || !preparation->result) break;
    Prepared prepared = std::move(*preparation->result);
    preparation->result.reset();
    if (token.isCancelled()) break;
    // A failed chunk is logged and skipped, and the loop goes on with the next one, so one bad
    // synthesis does not silence the route.
    if (prepared.failed) {
      logEvent(Event::RouteError{r});
      self->prefetch(r, id, estimate(prepared));
      continue;
    }
    // Started before playback, so that the next chunk is synthesized while this one is heard. The
    // estimate tells the queue how long that will take.
    self->prefetch(r, id, estimate(prepared));
    auto playing = playPrepared(self, std::move(prepared), r, output, token);
    co_await std::move(playing);
    if (!self) co_return;
    // Reported after the play has ended, so the queue knows when the route last finished a chunk.
    self->queues_.at(r).spoken(self->clock_.now());
  }
  if (self) self->endPipeline(r, id);
}

// Starts synthesis of the route's next chunk and makes it the route's pipeline.
void InterpreterModel::prefetch(InterpreterRoute r, std::int64_t id, Duration ahead) {
  // A halted loop may get here after its successor has set up a pipeline, and must not replace it.
  // A pipeline whose loop is no longer the current one may be overwritten.
  if (auto it = pipelines_.find(r); it != pipelines_.end() && it->second.loop != id) {
    const auto current = loops_.find(r);
    if (current != loops_.end() && current->second.id == it->second.loop) return;
  }
  auto preparation = std::make_shared<Preparation>();
  pipelines_[r] = Pipeline{id, preparation};
  TaskHandle task =
      TaskHandle::start([self = Self(this), r, ahead, preparation](CancellationToken token) {
        return prepare(self, r, ahead, preparation, std::move(token));
      });
  // prepare yields before it does anything else, so the handle is in place by the time it takes a
  // chunk.
  preparation->task = std::move(task);
}

// Takes one chunk from the queue and collects all its speech in into. Each return sets done;
// result is set only when a chunk was taken and the synthesis was not cancelled.
QCoro::Task<void> InterpreterModel::prepare(Self self, InterpreterRoute r, Duration ahead,
                                            std::shared_ptr<Preparation> into,
                                            CancellationToken token) {
  co_await Later{};
  if (!self || token.isCancelled()) {
    into->done = true;
    co_return;
  }
  SpeechQueue<Chunk>& queue = self->queues_.at(r);
  auto next = queue.next(self->clock_.now(), ahead, characters);
  if (!next) {
    into->done = true;
    co_return;
  }
  // The count is read after the chunk was taken, so depth is the number of chunks still behind it.
  // From the next statement on the model is not touched, so it may go away during the synthesis.
  Prepared prepared{std::move(next->item), next->rate, next->lag, queue.count(), {}, false};
  auto stream = self->synthesizer_.synthesize(prepared.chunk.text, prepared.chunk.language,
                                              static_cast<float>(prepared.rate));
  for (;;) {
    auto reading = stream.next(token);
    auto element = co_await std::move(reading);
    if (!element) break;
    // An element without a value is an error. Buffers received before it are not played, since
    // speakQueued skips a failed chunk as a whole.
    if (!element->has_value()) {
      prepared.failed = true;
      break;
    }
    prepared.buffers.push_back(std::move(**element));
  }
  // A cancelled chunk has already left the queue, so it is dropped here and not put back.
  if (!token.isCancelled()) into->result = std::move(prepared);
  into->done = true;
}

QCoro::Task<void> InterpreterModel::playPrepared(Self self, Prepared prepared, InterpreterRoute r,
                                                 OutputPtr output, CancellationToken token) {
  // Speech without a single sample returns before the original audio is lowered for nothing.
  const bool any = std::any_of(prepared.buffers.begin(), prepared.buffers.end(),
                               [](const SynthesizedSpeech& s) { return !s.samples.empty(); });
  if (!any) co_return;
  // Only the first chunk of a run lowers the original audio; later ones find the route already
  // speaking. runLoop ends the run.
  const bool wasSpeaking = self->speakingRoutes_.contains(r);
  if (!wasSpeaking) {
    self->setSpeaking(r, true);
    auto ducking = output->setSpeaking(true, r);
    co_await std::move(ducking);
    if (!self) co_return;
  }
  if (token.isCancelled()) co_return;
  logEvent(Event::RouteStart{r});
  Clock& clock = self->clock_;
  std::optional<Instant> firstAudio;
  std::int64_t waitMs = 0;
  bool played = false;
  for (SynthesizedSpeech& buffer : prepared.buffers) {
    if (!self || token.isCancelled()) {
      // Closes the RouteStart logged above on this early exit too.
      logEvent(Event::RouteEnd{r});
      co_return;
    }
    // Empty buffers do not count as the first audio. A chunk queued at 10.0 s whose first samples
    // are handed over at 10.8 s has a waitMs of 800.
    if (!firstAudio && !buffer.samples.empty()) {
      firstAudio = clock.now();
      waitMs = wholeMs(*firstAudio - prepared.chunk.enqueuedAt);
    }
    auto playing = boundedPlay(self, output, std::move(buffer), r, token);
    const bool ok = co_await std::move(playing);
    // One buffer that played is enough for the chunk to count as played.
    played = played || ok;
  }
  logEvent(Event::RouteEnd{r});
  if (!self || token.isCancelled()) co_return;
  // If nothing was heard and this chunk had lowered the original audio, it is restored now and not
  // after the wait for more speech. An earlier chunk's run is left for runLoop to end.
  if (!played && !wasSpeaking && self) {
    self->setSpeaking(r, false);
    auto quiet = output->setSpeaking(false, r);
    co_await std::move(quiet);
  }
  const std::int64_t playMs = firstAudio ? wholeMs(clock.now() - *firstAudio) : 0;
  logEvent(Event::ChunkPlayed{r, characters(prepared.chunk), prepared.chunk.source,
                              prepared.chunk.lagMs, wholeMs(prepared.lag), waitMs, playMs,
                              prepared.rate, prepared.depth, played});
}

// Races the play against a stall watch; whichever first puts a value into the stream decides the
// result.
QCoro::Task<bool> InterpreterModel::boundedPlay(Self self, OutputPtr output,
                                                SynthesizedSpeech speech, InterpreterRoute r,
                                                CancellationToken token) {
  if (!self) co_return false;
  Clock& clock = self->clock_;
  // 48000 samples at a rate of 24000 last 2 s, which puts the deadline 4 s from now. A rate of
  // zero would divide by zero, so it counts as no length and leaves only the allowance.
  const double seconds =
      speech.sampleRate > 0 ? double(speech.samples.size()) / speech.sampleRate : 0.0;
  const Instant deadline =
      clock.now() + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)) +
      playStallAllowance;
  auto [finished, done] = AsyncStream<bool>::make();
  // Both handles are held until the result is in, so neither task loses its owner during the race.
  const TaskHandle player = startPlay(output, std::move(speech), r, done);
  const TaskHandle watch = startStallWatch(clock, deadline, output, r, done);
  // Lets go of this coroutine's own end of the stream, so that only the player and the watch hold
  // one.
  done = {};
  auto waiting = finished.next(token);
  const auto result = co_await std::move(waiting);
  // A wait that ends without a value, as on cancellation, counts as not played.
  const bool played = result.value_or(false);
  co_return played;
}

// Cancels a preparation left over when its loop stops speaking. The id test keeps an old loop from
// cancelling its successor's synthesis.
void InterpreterModel::endPipeline(InterpreterRoute r, std::int64_t id) {
  auto it = pipelines_.find(r);
  if (it == pipelines_.end() || it->second.loop != id) return;
  const auto preparation = std::move(it->second.preparation);
  pipelines_.erase(it);
  preparation->task.cancel();
}

void InterpreterModel::loopEnded(InterpreterRoute r, std::int64_t id) {
  auto it = loops_.find(r);
  // Without the id test, a loop that finishes late would erase the entry of the one that replaced
  // it.
  if (it == loops_.end() || it->second.id != id) return;
  // The handle is this loop's own: keep it until the body has returned.
  TaskHandle own = std::move(it->second.task);
  loops_.erase(it);
  keep(std::move(own));
}

// The immediate half of stopping a route. It does not tell the output, so callers must follow with
// a stop there or speech already handed over plays on. Since the entry is erased at once, a new
// chunk can start a fresh loop while the cancelled one winds down.
void InterpreterModel::halt(InterpreterRoute r) {
  if (auto it = loops_.find(r); it != loops_.end()) {
    it->second.task.cancel();
    // The cancelled body may still be suspended, so its handle moves to the chores until it has
    // finished.
    keep(std::move(it->second.task));
    loops_.erase(it);
  }
  if (auto it = pipelines_.find(r); it != pipelines_.end()) {
    it->second.preparation->task.cancel();
    pipelines_.erase(it);
  }
  queues_.at(r).removeAll();
  setSpeaking(r, false);
}

void InterpreterModel::haltAll() {
  halt(InterpreterRoute::toMe);
  halt(InterpreterRoute::toThem);
}

QCoro::Task<void> InterpreterModel::stopRoute(InterpreterRoute r) {
  halt(r);
  const Self self(this);
  if (OutputPtr output = output_ ? output_() : nullptr) {
    auto stopping = output->stop(r);
    co_await std::move(stopping);
  }
  if (!self) co_return;
  // Fetched again because the provider may return a different output after the wait.
  if (OutputPtr output = output_ ? output_() : nullptr) {
    auto quiet = output->setSpeaking(false, r);
    co_await std::move(quiet);
  }
}

void InterpreterModel::sessionStateChanged(const SessionState& state) {
  sessionLiveChanged(state.is<SessionState::Live>());
  const bool ended = state.is<SessionState::Ended>() || state.is<SessionState::Failed>();
  // Only a pause or an end silences the routes; in other states speech carries on.
  if (!ended && !state.is<SessionState::Paused>()) return;
  haltAll();
  // The capture is evaluated here, so the task stops the output in use at the time of the change,
  // even if the provider returns another by the time it runs.
  keep(TaskHandle::start(
      [output = output_ ? output_() : nullptr](CancellationToken) { return stopAllOn(output); }));
  // A pause keeps the plan's memory of what was handled, because the same session may go on.
  if (ended) plan_.forgetHandled();
}

void InterpreterModel::pairChanged() {
  const LanguagePair current = pair();
  // The slot runs for every settings change, so a change that leaves the pair alone must not cut
  // off speech.
  if (current == lastPair_) return;
  lastPair_ = current;
  // The pair decides the block.
  emit settingsChanged();
  if (!isEnabled()) return;
  // With an invalid pair no text has a route, so interpreting is switched off altogether.
  if (blockedReason() == InterpreterBlock::invalidPair) {
    keep(TaskHandle::start([self = Self(this)](CancellationToken) -> QCoro::Task<void> {
      if (!self) co_return;
      auto stopping = self->stop();
      co_await std::move(stopping);
    }));
    return;
  }
  // Queued chunks got their route from the old pair and could now reach the wrong listener, so
  // they are dropped.
  haltAll();
  keep(TaskHandle::start(
      [output = output_ ? output_() : nullptr](CancellationToken) { return stopAllOn(output); }));
  refreshNotices();
}

// playPrepared reads this set to decide whether the original audio still has to be lowered, so it
// must be cleared whenever a route falls silent.
void InterpreterModel::setSpeaking(InterpreterRoute r, bool speaking) {
  // Every insertion and removal is announced.
  if (speaking) {
    speakingRoutes_.insert(r);
  } else {
    speakingRoutes_.erase(r);
  }
  emit speakingRoutesChanged();
}

// Each call first drops the finished handles, which keeps the list from growing over a long
// session.
void InterpreterModel::keep(TaskHandle task) {
  chores_.remove_if([](const TaskHandle& t) { return t.isFinished(); });
  if (!task.isFinished()) chores_.push_back(std::move(task));
}

QCoro::Task<void> InterpreterModel::settled() {
  const Self self(this);
  for (;;) {
    if (!self) co_return;
    // The search starts afresh after each wait, because chores may have been added or removed
    // meanwhile and an old iterator could be stale.
    auto it = std::find_if(self->chores_.begin(), self->chores_.end(),
                           [](const TaskHandle& t) { return !t.isFinished(); });
    if (it == self->chores_.end()) co_return;
    auto done = it->completion();
    co_await std::move(done);
  }
}

// ---- Controls, blocks and notices

bool InterpreterModel::showsMicNote() const {
  // A missing microphoneOn_ callback counts as the microphone being off.
  return readsMine() && !(microphoneOn_ && microphoneOn_());
}

bool InterpreterModel::routeChipVisible() const {
  return speakingRoutes_.contains(InterpreterRoute::toThem) &&
         session_.state().is<SessionState::Live>();
}

// The order decides which block is shown when several apply. The virtual microphone is required
// even if only their side is read aloud.
std::optional<InterpreterBlock> InterpreterModel::blockedReason() const {
  if (invalid(pair())) return InterpreterBlock::invalidPair;
  if (!readsTheirs() && !readsMine()) return InterpreterBlock::noDirection;
  switch (virtualMic_.state()) {
    case VirtualMicStateCase::installed:
      // Only an outright denial blocks; an unknown permission lets interpreting start.
      if (systemAudioPermission_ && systemAudioPermission_() == SystemAudioPermission::denied) {
        return InterpreterBlock::systemAudioDenied;
      }
      return std::nullopt;
    case VirtualMicStateCase::outdated:
      return InterpreterBlock::virtualMicOutdated;
    case VirtualMicStateCase::notInstalled:
    // A driver waiting for a restart is reported as missing, so both cases lead to the same
    // prompt.
    case VirtualMicStateCase::needsRestart:
      return InterpreterBlock::virtualMicMissing;
  }
  return std::nullopt;
}

// Builds the whole list anew and announces it only if it differs. While interpreting is off the
// list is empty, so old notices disappear.
void InterpreterModel::refreshNotices() {
  std::vector<InterpreterNotice> list;
  if (isEnabled()) {
    // Before the first report outputKind_ is empty and does not equal remote, so no headphones
    // notice appears.
    if (outputKind_ == OutputKind::remote) list.push_back(InterpreterNotice::headphones());
    const LanguagePair p = pair();
    if (!invalid(p)) {
      if (!synthesizer_.canSpeak(p.target)) {
        list.push_back(InterpreterNotice::missingVoice(p.target.rawValue));
      }
      const LanguageCode source = *p.source.code();
      if (!synthesizer_.canSpeak(source)) {
        list.push_back(InterpreterNotice::missingVoice(source.rawValue));
      }
    }
    if (toThemGone_) list.push_back(InterpreterNotice::virtualMicGone());
  }
  if (list == notices_) return;
  notices_ = std::move(list);
  emit noticesChanged();
}

QCoro::Task<void> InterpreterModel::start() {
  // Read before the update below, which would make it true in every case.
  const bool wasOn = isEnabled();
  const auto block = blockedReason();
  if (block) {
    if (*block == InterpreterBlock::virtualMicMissing ||
        *block == InterpreterBlock::virtualMicOutdated) {
      virtualMic_.requestPrompt();
      // Once the prompt is answered, the popover tells why interpreting has not started.
      if (virtualMic_.hasPrompt()) configAfterPrompt_ = true;
    }
    co_return;
  }
  desktop_.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
  // Skipped when interpreting was already on, so a repeated start does not disturb the line being
  // read.
  if (!wasOn) plan_.skipLine();
  refreshNotices();
  // The choice is stored even without a session; only an active one has its output told.
  if (!isActiveSession(session_.state())) co_return;
  if (OutputPtr output = output_ ? output_() : nullptr) {
    auto mode = output->setInterpreterMode(true);
    co_await std::move(mode);
  }
}

QCoro::Task<void> InterpreterModel::stop() {
  const Self self(this);
  // Switched off first, so that interpreting() refuses new text while the output is still
  // stopping.
  desktop_.update([](DesktopSettings& d) { d.interpreterEnabled = false; });
  refreshNotices();
  haltAll();
  if (OutputPtr output = output_ ? output_() : nullptr) {
    auto stopping = output->stopAll();
    co_await std::move(stopping);
  }
  if (!self || !isActiveSession(session_.state())) co_return;
  if (OutputPtr output = output_ ? output_() : nullptr) {
    // Passes the current setting and not false, since interpreting may have been switched on again
    // during the wait above.
    auto mode = output->setInterpreterMode(isEnabled());
    co_await std::move(mode);
  }
}

QCoro::Task<void> InterpreterModel::setReadsTheirs(bool on) {
  // Stored before the route is stopped, so route() already refuses new chunks for it.
  desktop_.update([on](DesktopSettings& d) { d.interpreterReadsTheirs = on; });
  if (!on && isEnabled()) {
    auto stopping = stopRoute(InterpreterRoute::toMe);
    co_await std::move(stopping);
  }
}

QCoro::Task<void> InterpreterModel::setReadsMine(bool on) {
  const Self self(this);
  desktop_.update([on](DesktopSettings& d) { d.interpreterReadsMine = on; });
  if (!on && isEnabled()) {
    auto stopping = stopRoute(InterpreterRoute::toThem);
    co_await std::move(stopping);
    if (!self) co_return;
  }
  // The output is told of both values, and also while interpreting is off.
  if (OutputPtr output = output_ ? output_() : nullptr) {
    auto telling = output->setReadsMine(on);
    co_await std::move(telling);
  }
}

QCoro::Task<void> InterpreterModel::setOriginalLevel(InterpreterOriginalLevel level) {
  desktop_.update([level](DesktopSettings& d) { d.interpreterOriginalLevel = level; });
  if (OutputPtr output = output_ ? output_() : nullptr) {
    auto telling = output->setOriginalLevel(level);
    co_await std::move(telling);
  }
}

QCoro::Task<void> InterpreterModel::startSession(std::optional<SonioxContext> context) {
  // A block holds back the session only while interpreting is on; otherwise the session starts
  // without it.
  if (isEnabled()) {
    if (const auto block = blockedReason()) {
      if (*block == InterpreterBlock::virtualMicMissing ||
          *block == InterpreterBlock::virtualMicOutdated) {
        virtualMic_.requestPrompt();
      }
      // One question at a time: the driver's prompt first, then the popover saying why the
      // session did not start.
      if (virtualMic_.hasPrompt()) {
        configAfterPrompt_ = true;
      } else {
        setConfigPresented(true);
      }
      co_return;
    }
  }
  refreshNotices();
  auto starting = session_.start(std::move(context));
  co_await std::move(starting);
}

void InterpreterModel::setConfigPresented(bool presented) {
  if (presented == isConfigPresented_) return;
  // toggleConfig compares against this time to recognise a press that follows a dismissal.
  if (isConfigPresented_ && !presented) configDismissedAt_ = clock_.now();
  isConfigPresented_ = presented;
  emit isConfigPresentedChanged();
}

void InterpreterModel::toggleConfig(Instant now) {
  if (isConfigPresented_) {
    setConfigPresented(false);
    return;
  }
  // A press that dismisses the popover may also reach its button, which would open it again.
  // Dismissed at 5.0 s and toggled at 5.1 s, it stays closed, because 100 ms is under
  // configReopenGuard. The time is then cleared, so the next press opens it.
  if (configDismissedAt_ && now - *configDismissedAt_ < configReopenGuard) {
    configDismissedAt_.reset();
    return;
  }
  setConfigPresented(true);
}

void InterpreterModel::privacyPaneOpened(AudioSourceKind kind) {
  if (kind == AudioSourceKind::systemAudio) awaitingSystemAudioSettings_ = true;
}

std::function<void(AudioSourceKind)> InterpreterModel::recordingPrivacyPane(
    std::function<void(AudioSourceKind)> open) {
  // The wrapper may outlive the model: the pane is still opened then, only without being noted.
  return [self = Self(this), open = std::move(open)](AudioSourceKind kind) {
    if (self) self->privacyPaneOpened(kind);
    if (open) open(kind);
  };
}

// The block and the microphone note are computed on each read and share this signal, so emitting
// it is enough.
void InterpreterModel::controlInputsChanged() { emit settingsChanged(); }

void InterpreterModel::driverPromptChanged() {
  // Acts only on a prompt that held the popover back, and only once that prompt is gone. The flag
  // is cleared so that later prompts do not open it.
  if (!configAfterPrompt_ || virtualMic_.hasPrompt()) return;
  configAfterPrompt_ = false;
  setConfigPresented(true);
}

void InterpreterModel::sessionLiveChanged(bool live) {
  if (live == wasLive_) return;
  wasLive_ = live;
  // The route chip shows only while live.
  if (speakingRoutes_.contains(InterpreterRoute::toThem)) emit speakingRoutesChanged();
}

void InterpreterModel::appBecameActive() {
  if (!awaitingSystemAudioSettings_) return;
  awaitingSystemAudioSettings_ = false;
  // The stored denial may no longer hold after a visit to the settings. It becomes unknown and not
  // granted, because nothing has been checked yet.
  if (desktop_.settings().lastSystemAudioPermission == SystemAudioPermission::denied) {
    desktop_.update(
        [](DesktopSettings& d) { d.lastSystemAudioPermission = SystemAudioPermission::unknown; });
  }
}

void InterpreterModel::outputKindChanged(OutputKind kind) {
  outputKind_ = kind;
  logEvent(Event::EchoPath{kind});
  refreshNotices();
}

void InterpreterModel::virtualMicAvailabilityChanged(bool available) {
  // Set before the halt, so that no new chunk is routed to the missing microphone.
  toThemGone_ = !available;
  refreshNotices();
  if (available) return;
  // Clears the route at once; the task below then tells the output, which takes a wait. When the
  // microphone returns, nothing restarts here: the next chunk starts the loop.
  halt(InterpreterRoute::toThem);
  keep(TaskHandle::start([self = Self(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto stopping = self->stopRoute(InterpreterRoute::toThem);
    co_await std::move(stopping);
  }));
}

// ---- For views

void InterpreterModel::requestStart() {
  // The view does not wait for the operation. Its handle goes to the chores, so settled() covers
  // it too, and the task tests the model in case it is gone.
  keep(TaskHandle::start([self = Self(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto work = self->start();
    co_await std::move(work);
  }));
}

void InterpreterModel::requestStop() {
  keep(TaskHandle::start([self = Self(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto work = self->stop();
    co_await std::move(work);
  }));
}

void InterpreterModel::requestReadsTheirs(bool on) {
  keep(TaskHandle::start([self = Self(this), on](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto work = self->setReadsTheirs(on);
    co_await std::move(work);
  }));
}

void InterpreterModel::requestReadsMine(bool on) {
  keep(TaskHandle::start([self = Self(this), on](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto work = self->setReadsMine(on);
    co_await std::move(work);
  }));
}

void InterpreterModel::requestOriginalLevel(const QString& level) {
  const auto parsed = fromString<InterpreterOriginalLevel>(level);
  // A text that names no known level is ignored and the setting stays as it was.
  if (!parsed) return;
  keep(TaskHandle::start([self = Self(this), l = *parsed](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto work = self->setOriginalLevel(l);
    co_await std::move(work);
  }));
}

void InterpreterModel::requestStartSession() {
  keep(TaskHandle::start([self = Self(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    // The context is read when the task runs, not when the view asks.
    auto context = self->desktop_.startContext();
    auto work = self->startSession(std::move(context));
    co_await std::move(work);
  }));
}

void InterpreterModel::toggleConfigNow() { toggleConfig(clock_.now()); }

QString InterpreterModel::originalLevelText() const {
  return toString(desktop_.settings().interpreterOriginalLevel);
}

// An empty string tells the view that nothing blocks.
QString InterpreterModel::blockedReasonText() const {
  const auto block = blockedReason();
  return block ? toString(*block) : QString();
}

QStringList InterpreterModel::noticeTexts() const {
  QStringList out;
  for (const InterpreterNotice& n : notices_) out.append(n.text());
  return out;
}

}  // namespace quor
