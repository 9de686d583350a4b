/*
 * Runs one dictation at a time as cooperating coroutines. toggle() records the draft and starts a
 * run, consume() turns the source's events into draft text, and a tap, timer, failure or user edit
 * ends the run through beginEnding() and finishEnding(). The first half is synchronous and raises
 * generation_, so work resumed later finds its number stale; the second waits for the source to
 * stop, and isEnding_ holds off a new run meanwhile. A move to the second source keeps the
 * generation and the recorded draft, since it continues the same dictation.
 */
#include "QuorFeatures/dictation/dictation_model.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/resume.h"
#include "core/session/enum_text.h"
#include "core/text/text.h"

namespace quor {

namespace {

// Both conversions below read this table, so a new reason needs a row here to have a name and to
// be parsed back.
constexpr EnumCase<DictationStopReason> kStopReasons[] = {
    {DictationStopReason::tap, u"tap"},
    {DictationStopReason::silence, u"silence"},
    {DictationStopReason::noSpeech, u"noSpeech"},
    {DictationStopReason::noSpeechReported, u"noSpeechReported"},
    {DictationStopReason::maxDuration, u"maxDuration"},
    {DictationStopReason::send, u"send"},
    {DictationStopReason::leftScreen, u"leftScreen"},
    {DictationStopReason::background, u"background"},
    {DictationStopReason::chatSwitch, u"chatSwitch"},
    {DictationStopReason::edited, u"edited"},
    {DictationStopReason::failed, u"failed"},
};

// Lets the other work already queued on this thread run first.
QCoro::Task<void> yieldToOtherWork() {
  auto [stream, continuation] = AsyncStream<std::monostate>::make();
  // The job joins the queue of the current thread, and its yield is what wakes the await below.
  detail::postJob(detail::currentResumeTarget(),
                  [continuation] { continuation.yield(std::monostate{}); });
  co_await stream.next();
}

}  // namespace

QString toString(DictationStopReason reason) { return enumName(kStopReasons, reason); }

template <>
std::optional<DictationStopReason> fromString<DictationStopReason>(QStringView text) {
  return enumCase(kStopReasons, text);
}

QString toString(DictationModel::Route route) {
  return route == DictationModel::Route::apple ? QStringLiteral("apple") : QStringLiteral("soniox");
}

DictationModel::DictationModel(std::shared_ptr<DictationSource> apple,
                               std::shared_ptr<DictationSource> soniox, SettingsStore& settings,
                               std::function<bool()> isSessionRunning,
                               std::function<QString()> localeIdentifier, AssistantClock clock,
                               std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent),
      apple_(std::move(apple)),
      soniox_(std::move(soniox)),
      settings_(settings),
      isSessionRunning_(std::move(isSessionRunning)),
      localeIdentifier_(std::move(localeIdentifier)),
      clock_(std::move(clock)),
      log_(std::move(log)) {}

DictationModel::~DictationModel() {
  iteration_.cancel();
  cancelTimers();
  // Releases a toggle() still suspended in settleRun(); neither of them touches the model after
  // that await.
  for (auto& waiter : runWaiters_) waiter.finish();
}

QString DictationModel::routeName() const { return route_ ? toString(*route_) : QString(); }

QString DictationModel::failureName() const { return failure_ ? toString(*failure_) : QString(); }

// Like the setters below, it stores the value before emitting, so a slot that reads the property
// sees the new state, and it stays silent when nothing changed.
void DictationModel::setListening(bool on) {
  if (isListening_ == on) return;
  isListening_ = on;
  emit isListeningChanged();
}

void DictationModel::setRoute(Route route) {
  if (route_ == route) return;
  route_ = route;
  emit routeChanged();
}

void DictationModel::setFailure(std::optional<DictationFailure> failure) {
  if (failure_ == failure) return;
  failure_ = failure;
  emit failureChanged();
}

void DictationModel::setNeedsAudioConsent(bool on) {
  if (needsAudioConsent_ == on) return;
  needsAudioConsent_ = on;
  emit needsAudioConsentChanged();
}

// "Hi" and "there" give "Hi there", and so does "Hi " with its own space. The result depends on
// the arguments alone, so repeated calls with one prefix replace earlier text instead of adding to
// it.
QString DictationModel::compose(const QString& prefix, const QString& recognized) {
  bool separate = !prefix.isEmpty();
  if (separate) {
    // The last scalar decides, so that a surrogate pair counts as one character.
    char32_t last = prefix.back().unicode();
    if (prefix.size() >= 2 && prefix.back().isLowSurrogate() &&
        prefix[prefix.size() - 2].isHighSurrogate()) {
      last = QChar::surrogateToUcs4(prefix[prefix.size() - 2], prefix.back());
    }
    separate = !text::isWhiteSpaceProperty(last);
  }
  QString result = prefix + (separate ? QStringLiteral(" ") : QString()) + recognized;
  // The cut falls between whole characters. A result of 32,001 characters has 32,002 boundaries,
  // which exceeds 32,001, so it is truncated at boundaries[32000], the end of the 32,000th. The
  // prefix counts towards the limit.
  const auto boundaries = text::graphemeBoundaries(result);
  // boundaries holds 0 and the end, so a text of n characters has n + 1 of them.
  if (static_cast<qsizetype>(boundaries.size()) > maxCharacters + 1) {
    result.truncate(boundaries[static_cast<std::size_t>(maxCharacters)]);
  }
  return result;
}

QCoro::Task<void> DictationModel::toggle() {
  if (isListening_) {
    auto stopping = stop(DictationStopReason::tap);
    co_await std::move(stopping);
    co_return;
  }
  // The previous source is still stopping, so the request is dropped, not queued.
  if (isEnding_) co_return;
  if (isMicBusy()) {
    setFailure(DictationFailure::micBusy);
    co_return;
  }
  setFailure(std::nullopt);
  setNeedsAudioConsent(false);
  // Forgets an unanswered consent question, so that a late answer cannot start a run in this new
  // dictation.
  consentGeneration_.reset();
  hasRecognizedText_ = false;
  // Stays fixed for the whole dictation, including a second route; without a reader the text
  // starts from an empty draft.
  prefix_ = draft_ && draft_->read ? draft_->read() : QString();
  // Starting from the prefix keeps a notification about the unchanged draft from counting as an
  // edit in draftChanged().
  lastWritten_ = prefix_;
  // Must come before startRun(), which hands the current number to the reading task.
  ++generation_;
  startRun(Route::apple);
  auto settling = settleRun();
  co_await std::move(settling);
}

QCoro::Task<void> DictationModel::settleRun() {
  // The run may have settled already, and a waiter added after that would miss the wake-up.
  if (runStarted_) co_return;
  auto [stream, continuation] = AsyncStream<std::monostate>::make();
  runWaiters_.push_back(continuation);
  co_await stream.next();
}

void DictationModel::settle() {
  if (runStarted_) return;
  runStarted_ = true;
  // Moved out first, so that a caller who resumes here and adds a new waiter does not change the
  // list being walked.
  auto waiters = std::move(runWaiters_);
  runWaiters_.clear();
  for (auto& waiter : waiters) waiter.finish();
}

// Replacing a handle cancels its timer. A firing timer gets here through its own stop() and still
// completes, because it no longer consults its token after the last sleep.
void DictationModel::cancelTimers() {
  silenceTimer_ = TaskHandle();
  noTextTimer_ = TaskHandle();
  maxTimer_ = TaskHandle();
}

// Opens a route within the current generation. Only toggle() and beginEnding() change that number,
// so a fallback run is still the same dictation.
void DictationModel::startRun(Route route) {
  if (isEnding_) return;
  cancelTimers();
  const auto& source = route == Route::apple ? apple_ : soniox_;
  setRoute(route);
  currentSource_ = source;
  // Records whether stopping the current source has been handed to someone, so that
  // handleFailure() and an ending do not both stop it.
  sourceReleased_ = false;
  // Lets the new run's own Ready arm the timers, so a fallback gets its full time limits again.
  timersArmed_ = false;
  runStarted_ = false;
  setListening(true);
  if (log_) log_(QStringLiteral("dictation.start ") + toString(route));
  auto stream = std::make_shared<DictationStream>(
      source->start(localeIdentifier_ ? localeIdentifier_() : QString()));
  const int generation = generation_;
  // The previous reading has either been cleared by an ending or is the failed run's own, which
  // ends right after this.
  iteration_ =
      TaskHandle::start([self = Self(this), stream, route, generation](CancellationToken token) {
        return consume(self, stream, route, generation, std::move(token));
      });
}

// The deadline is a point on the clock, not a length of time. The task keeps a copy of the clock
// and a guarded pointer, so it can outlive the model.
TaskHandle DictationModel::startTimer(Timer timer, Duration deadline) {
  const int generation = generation_;
  return TaskHandle::start([self = Self(this), clock = clock_, timer, deadline,
                            generation](CancellationToken token) -> QCoro::Task<void> {
    // Measures again after each sleep: with a deadline of 10 s, waking at 9.9 s leads to another
    // sleep of 0.1 s, not to an early firing.
    for (;;) {
      const Duration remaining = deadline - clock.now();
      if (remaining <= Duration::zero()) break;
      auto sleeping = clock.sleep(remaining, token);
      // A false result ends the timer without firing.
      if (!co_await std::move(sleeping)) co_return;
      if (!self) co_return;
    }
    if (!self) co_return;
    auto firing = fire(self, timer, generation);
    co_await std::move(firing);
  });
}

// Static with a guarded pointer because the model may be destroyed during an await; the pointer is
// tested again before each use that follows one.
QCoro::Task<void> DictationModel::fire(Self self, Timer timer, int generation) {
  if (!self || self->generation_ != generation || !self->isListening_) co_return;
  switch (timer) {
    case Timer::max: {
      auto stopping = self->stop(DictationStopReason::maxDuration);
      co_await std::move(stopping);
      break;
    }
    case Timer::noText: {
      // Arriving text does not cancel this timer; the flag makes it expire without effect.
      if (self->hasRecognizedText_) co_return;
      // Set before stop(), which passes the current failure on to finishEnding() and so keeps it
      // shown.
      self->setFailure(DictationFailure::noSpeech);
      auto stopping = self->stop(DictationStopReason::noSpeech);
      co_await std::move(stopping);
      break;
    }
    case Timer::silence: {
      // Text already queued when the timer expires can still reach the draft; once the run has
      // ended, consume() would discard it as stale.
      auto yielding = yieldToOtherWork();
      co_await std::move(yielding);
      // The work let through may have ended this run or destroyed the model.
      if (!self || self->generation_ != generation || !self->isListening_) co_return;
      auto stopping = self->stop(DictationStopReason::silence);
      co_await std::move(stopping);
      break;
    }
  }
}

// Reads until the stream ends, fails or goes stale. An empty step is the normal end, a step
// holding an error is a failure, and anything else is an event.
QCoro::Task<void> DictationModel::consume(Self self, std::shared_ptr<DictationStream> stream,
                                          Route route, int generation, CancellationToken token) {
  for (;;) {
    auto next = stream->next(token);
    auto step = co_await std::move(next);
    if (!self) co_return;
    if (!step) {
      // The stream ended normally.
      if (self->generation_ == generation && self->isListening_) {
        self->settle();
        if (auto ending = self->beginEnding(DictationStopReason::silence)) {
          auto finishing = finishEnding(self, *ending, std::nullopt);
          co_await std::move(finishing);
        }
      }
      co_return;
    }
    if (self->generation_ != generation || !self->isListening_) co_return;
    if (!*step) {
      self->settle();
      auto handling = handleFailure(self, step->error(), route, generation);
      co_await std::move(handling);
      co_return;
    }
    const DictationEvent& event = **step;
    if (std::holds_alternative<DictationEvent::Ready>(event.value)) {
      // Only the first Ready counts, so a repeated one cannot push the deadlines back. Ready at
      // 100 s puts the no-text limit at 108 s and the overall limit at 160 s.
      if (!self->timersArmed_) {
        self->timersArmed_ = true;
        const Duration at = self->clock_.now();
        self->maxTimer_ = self->startTimer(Timer::max, at + maxDuration);
        self->noTextTimer_ = self->startTimer(Timer::noText, at + noTextTimeout);
        self->settle();
      }
      continue;
    }
    self->settle();
    const QString text = text::trimmed(event.text().value_or(QString()));
    // Blank text neither marks the run as having recognised something nor restarts the silence
    // timer.
    if (text.isEmpty()) continue;
    self->hasRecognizedText_ = true;
    const QString composed = compose(self->prefix_, text);
    // A repeat of the same text leaves the silence timer running, so silence is counted from the
    // last change.
    if (composed == self->lastWritten_) continue;
    // Recorded before the write, since the write may report back through draftChanged() at once
    // and would otherwise look like a user's edit.
    self->lastWritten_ = composed;
    if (self->draft_ && self->draft_->write) self->draft_->write(composed);
    // The write is the owner's callback and may have destroyed the model.
    if (!self) co_return;
    self->silenceTimer_ = self->startTimer(Timer::silence, self->clock_.now() + silenceAfterText);
  }
}

QCoro::Task<void> DictationModel::handleFailure(Self self, DictationFailure failure, Route route,
                                                int generation) {
  const DictationRouteDecision decision =
      DictationRoute::afterFailure(failure, self->hasRecognizedText_, route == Route::soniox);
  if (!self->sourceReleased_ && self->currentSource_) {
    // Marked before the await, so an ending that begins meanwhile does not stop the source a
    // second time.
    self->sourceReleased_ = true;
    // A local copy keeps the source alive if that ending clears currentSource_.
    auto source = self->currentSource_;
    auto stopping = source->stop();
    co_await std::move(stopping);
  }
  // The user may have stopped or edited while the source was stopping; the decision then no longer
  // applies.
  if (!self || self->generation_ != generation || !self->isListening_) co_return;

  if (const auto* end = std::get_if<DictationRouteDecision::End>(&decision.value)) {
    DictationStopReason reason = DictationStopReason::silence;
    // Silence reported by the source gets its own reason, apart from the one used by the no-text
    // timer.
    if (end->failure == DictationFailure::noSpeech) {
      reason = DictationStopReason::noSpeechReported;
    } else if (end->failure) {
      reason = DictationStopReason::failed;
    }
    if (auto ending = self->beginEnding(reason)) {
      auto finishing = finishEnding(self, *ending, end->failure);
      co_await std::move(finishing);
    }
    co_return;
  }
  // Anything but a stored yes leads to the question below.
  if (self->settings_.settings().aiProcessingConsentStored == true) {
    self->startRun(Route::soniox);
    co_return;
  }
  // The owner asks the user; the answer comes through audioConsentAnswered.
  self->setListening(false);
  self->setNeedsAudioConsent(true);
  self->consentGeneration_ = self->generation_;
}

QCoro::Task<void> DictationModel::audioConsentAnswered(bool agreed) {
  if (!needsAudioConsent_) {
    consentGeneration_.reset();
    co_return;
  }
  setNeedsAudioConsent(false);
  // Taken and cleared before use, so one question can start at most one run, and only if no other
  // dictation has begun since.
  const auto taken = consentGeneration_;
  consentGeneration_.reset();
  if (agreed && taken && *taken == generation_) {
    settings_.update([](AppSettings& s) { s.aiProcessingConsentStored = true; });
    startRun(Route::soniox);
  }
}

// The synchronous half of an ending. An empty result means that nothing is listening or another
// ending is under way, and the caller then has nothing to finish.
std::optional<DictationModel::Ending> DictationModel::beginEnding(DictationStopReason reason) {
  if (!isListening_ || isEnding_) return std::nullopt;
  // Set before the signals below, so a slot that calls toggle() in response cannot start a run
  // halfway through.
  isEnding_ = true;
  setListening(false);
  setNeedsAudioConsent(false);
  consentGeneration_.reset();
  timersArmed_ = false;
  ++generation_;
  cancelTimers();
  // A source whose stream is abandoned ends its run.
  iteration_ = TaskHandle();
  settle();
  if (log_) log_(QStringLiteral("dictation.end ") + toString(reason));
  // Built before the two fields below are reset. A null source means that handleFailure() has
  // already taken over the stop.
  Ending ending{generation_, sourceReleased_ ? nullptr : currentSource_};
  currentSource_.reset();
  sourceReleased_ = true;
  return ending;
}

QCoro::Task<void> DictationModel::finishEnding(Self self, Ending ending,
                                               std::optional<DictationFailure> failure) {
  if (ending.source) {
    auto stopping = ending.source->stop();
    co_await std::move(stopping);
  }
  if (!self) co_return;
  self->isEnding_ = false;
  // The comparison keeps an old ending from replacing the failure of a newer dictation.
  if (ending.generation == self->generation_) self->setFailure(failure);
}

QCoro::Task<void> DictationModel::stop(DictationStopReason reason) {
  auto ending = beginEnding(reason);
  if (!ending) co_return;
  auto finishing = finishEnding(Self(this), *ending, failure_);
  co_await std::move(finishing);
}

void DictationModel::draftChanged(const QString& to) {
  // The model's own writes come back here equal to lastWritten_ and are ignored.
  if (!isListening_ || to == lastWritten_) return;
  // Read before beginEnding() emits signals, to which the owner may react by clearing the failure.
  const auto shown = failure_;
  auto ending = beginEnding(DictationStopReason::edited);
  if (!ending) return;
  // The user's edit stays in the draft.
  std::erase_if(endings_, [](const TaskHandle& t) { return t.isFinished(); });
  // The caller does not wait for the source to stop, so the handle is kept here; finished ones are
  // dropped at the next edit that ends a run.
  endings_.push_back(
      TaskHandle::start([self = Self(this), ending = *ending, shown](CancellationToken) {
        return finishEnding(self, ending, shown);
      }));
}

}  // namespace quor
