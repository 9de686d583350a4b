/*
 * Runs live sessions on an engine and mirrors their state, transcript and notices as properties.
 * Commands go to the engine directly, while results come back as updates that one loop reads and
 * passes to apply(), so state_ lags behind a command. The optimizer's AI context and manual
 * context changes meet in pendingApply_, which hands them to the engine. startInFlight_ covers the
 * gap between a start and its first report, and acceptsTranscript_ keeps lines of a discarded
 * transcript out. Derived flags are announced by notifyDerived(), which must run after a change
 * they depend on.
 */
#include "live_session_model.h"

#include "../transcript_text.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "api/session/start_session.h"
#include "core/async/ticks.h"
#include "core/localization/localizer.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace quor {

namespace {

using Self = QPointer<LiveSessionModel>;

// Joins several lambdas into one callable whose call operators overload each other, so std::visit
// picks the handler by the type of the update.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Lets Overload{...} deduce its base types from the lambdas it is given.
template <class... F>
Overload(F...) -> Overload<F...>;

// One hour: the furthest that recordStarts dates a segment back.
constexpr std::int64_t kMaxSegmentDurationMs = 3'600'000;

QString systemTimeZone() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

// Idle does not count as an end, although a session can be started from it too.
bool isEnd(const SessionState& s) {
  return s.is<SessionState::Ended>() || s.is<SessionState::Failed>();
}

// The parameters are taken by value because a coroutine may outlive its caller's variables. If the
// engine is already gone, the change is answered as belonging to a stale session.
QCoro::Task<ContextApplyResult> applyOn(QPointer<LiveSessionEngine> engine, ContextChange change,
                                        int session) {
  if (!engine) co_return ContextApplyResult::staleSession;
  co_return co_await engine->applyContext(std::move(change), session);
}

// Reduces the reply to its context and passes an API error through unchanged.
QCoro::Task<std::expected<SonioxContext, APIError>> generateWith(APIClient api,
                                                                 GenerateContext endpoint) {
  auto reply = co_await api.send(std::move(endpoint));
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::move(reply->context);
}

QCoro::Task<void> readUpdates(Self self, AsyncStream<SessionUpdate>* updates,
                              CancellationToken token) {
  while (auto update = co_await updates->next(token)) {
    // The model may have been destroyed while the loop was suspended, so the guarded pointer is
    // tested after each wait.
    if (!self) co_return;
    self->apply(*update);
  }
}

QCoro::Task<void> runTicks(Self self, TickSource source, CancellationToken token) {
  // With no tick source the loop ends at once. The optimizer is then still ticked by committed
  // segments and settings changes, but flushIfDue is not called from here.
  if (!source) co_return;
  auto ticks = source();
  while (auto tick = co_await ticks.next(token)) {
    if (!self) co_return;
    self->autoContext().tick();
    self->pendingApply().flushIfDue();
  }
}

// Holds its own reference to the account, so a refresh under way does not depend on the model
// staying alive.
QCoro::Task<void> refreshAccount(Self self, std::shared_ptr<LiveSessionAccount> account) {
  if (!self || !account) co_return;
  co_await account->refresh();
}

QString caption(const std::optional<LanguageCode>& language) {
  return language ? language->rawValue : QString();
}

}  // namespace

LiveSessionModel::LiveSessionModel(Dependencies deps, LiveSessionSeams seams, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), seams_(std::move(seams)) {
  Clock* clock = seams_.clock ? seams_.clock : &ContinuousClock::shared();
  // The resolved clock is written back, so seams_.clock is non-null from here on.
  seams_.clock = clock;
  if (!seams_.timeZone) seams_.timeZone = systemTimeZone;
  // The settings are dereferenced here, so they must exist when the model is built, even though
  // later uses test for null.
  languages_ = std::make_unique<LanguagesModel>(*deps_.settings(), LanguageCatalog::soniox());
  LiveSessionEngine::MakeTicks ticks = seams_.engineTicks;
  if (!ticks) ticks = [clock] { return secondTicks(*clock); };
  engine_ = std::make_unique<LiveSessionEngine>(deps_.makeChannel()(), deps_.sessionPolicy(),
                                                std::move(ticks),
                                                LiveSessionEngine::sleepOn(*clock), *clock);
  clockOrigin_ = clock->now();

  const Self self(this);
  // Both context helpers measure time from the same origin, the moment of construction, so their
  // times are comparable and start near zero.
  auto sessionClock = [clock, origin = clockOrigin_] { return clock->now() - origin; };
  // Made before the optimizer, whose callbacks submit to it and withdraw from it. The callbacks
  // hold guarded pointers, since a coroutine started through them may resume after the model or
  // engine is gone.
  pendingApply_ = std::make_unique<PendingContextApply>(
      deps_.autoContext.applyMaxWait, sessionClock,
      [engine = QPointer<LiveSessionEngine>(engine_.get())](ContextChange change, int session) {
        return applyOn(engine, std::move(change), session);
      },
      [self] {
        if (self) self->markAIContextApplied();
      });
  // Reads the settings, segments and request through callbacks at the time it needs them, so it
  // keeps no copy that could go stale. Its result goes to pendingApply_ and not straight to the
  // engine.
  autoContext_ = std::make_unique<AutoContextOptimizer>(
      deps_.autoContext, sessionClock,
      [settings = deps_.settings()] {
        return settings && settings->settings().autoOptimizeContext();
      },
      [self] { return self ? self->segments_ : QList<TranscriptSegment>{}; },
      [self] { return self ? self->request_ : std::nullopt; },
      [api = deps_.api()](GenerateContext endpoint) {
        return generateWith(api, std::move(endpoint));
      },
      [self](SonioxContext context, int session) {
        if (self) self->pendingApply_->submitAI(std::move(context), session);
      },
      [self] {
        if (self) self->pendingApply_->withdrawAI();
      },
      seams_.timeZone);

  // Started only now because apply() uses pendingApply_ and autoContext_ without testing them.
  updatesTask_ = TaskHandle::start([self, updates = &engine_->updates()](CancellationToken token) {
    return readUpdates(self, updates, std::move(token));
  });
  pathMonitor_ = seams_.pathMonitor ? seams_.pathMonitor : makeSystemPathMonitor();
  pathMonitor_->start([self](bool satisfied) {
    if (!self) return;
    // Queued, so pathUpdated runs from the model's own event loop and not inside the monitor's
    // callback. The model is tested again because it may go away before the event is delivered.
    QMetaObject::invokeMethod(
        self.data(),
        [self, satisfied] {
          if (self) self->pathUpdated(satisfied);
        },
        Qt::QueuedConnection);
  });
  ticksTask_ = TaskHandle::start([self, source = deps_.autoContextTicks](CancellationToken token) {
    return runTicks(self, source, std::move(token));
  });
  if (SettingsStore* settings = deps_.settings().get()) {
    connect(settings, &SettingsStore::settingsChanged, this, [this] {
      // Queued so that the optimizer ticks after the other receivers of settingsChanged have run,
      // not in the middle of the signal.
      QMetaObject::invokeMethod(
          this, [this] { autoContext_->tick(); }, Qt::QueuedConnection);
    });
  }
  // Sets the baseline for notifyDerived() without a signal, so the first notification is a real
  // change.
  shownCanStart_ = canStart();
}

// The body runs before any member is destroyed, so both loops and the monitor are told to stop
// while the engine and the helpers still exist.
LiveSessionModel::~LiveSessionModel() {
  updatesTask_.cancel();
  ticksTask_.cancel();
  if (pathMonitor_) pathMonitor_->cancel();
}

// --- Operations -------------------------------------------------------------------------------

SessionRequest LiveSessionModel::desktopRequest(std::optional<SonioxContext> context) const {
  const LanguagePair pair = languages_->pair();
  return SessionRequest(pair, inferredTranslationMode(pair), std::move(context));
}

std::shared_ptr<AudioSource> LiveSessionModel::makeAudioSource(AudioSourceKind kind) const {
  // conversation_ has to be set before this call. It selects the conversation microphone only for
  // the microphone kind and only if such a factory was supplied; otherwise the general factory is
  // used.
  if (kind == AudioSourceKind::microphone && conversation_ && deps_.makeConversationMicrophone) {
    return deps_.makeConversationMicrophone();
  }
  return deps_.makeAudioSource()(kind);
}

std::shared_ptr<SessionCredentialProviding> LiveSessionModel::makeCredentials() const {
  return std::make_shared<ProxyCredentialProvider>(
      deps_.api(), deps_.environment().proxyWebSocketURL, seams_.timeZone);
}

// Starts from the desktop's languages and source and keeps the existing transcript, so new
// segments are added after the old ones.
QCoro::Task<void> LiveSessionModel::start(std::optional<SonioxContext> context) {
  // A second start before the engine reported the first one would build a second source.
  if (!canStart() || startInFlight_) co_return;
  conversation_ = false;
  SessionRequest request = desktopRequest(context);
  acceptsTranscript_ = true;
  // Read before the context is moved away on the next line.
  setContextApplied(context.has_value());
  setManualContext(std::move(context));
  aiAppliedThisSession_ = false;
  setRequest(request);
  auto source = makeAudioSource(sourceKind());
  // state_ changes only when the engine's update is read, so canStart() stays true for a while
  // after this call. The flag refuses a second start until SessionStarted or an end state arrives.
  startInFlight_ = true;
  engine_->start(std::move(request), std::move(source), makeCredentials());
}

// Starts from a ready-made request and, unlike the overload above, empties the transcript first,
// both here and in the engine.
QCoro::Task<void> LiveSessionModel::start(SessionRequest request, AudioSourceKind source,
                                          bool conversation) {
  if (!canStart() || startInFlight_) co_return;
  conversation_ = conversation;
  acceptsTranscript_ = false;
  clearTranscript();
  engine_->resetTranscript();
  acceptsTranscript_ = true;
  setContextApplied(request.context().has_value());
  setManualContext(request.context());
  aiAppliedThisSession_ = false;
  setRequest(request);
  // Called once the transcript is empty and the request is set, but before the audio source is
  // made.
  if (onSessionStarted) onSessionStarted();
  auto audio = makeAudioSource(source);
  startInFlight_ = true;
  engine_->start(std::move(request), std::move(audio), makeCredentials());
}

QCoro::Task<void> LiveSessionModel::stop() {
  engine_->stop();
  co_return;
}

QCoro::Task<void> LiveSessionModel::pause() {
  engine_->pause();
  co_return;
}

QCoro::Task<void> LiveSessionModel::resume() {
  // A pending account deletion blocks resuming as it blocks starting, while pausing and stopping
  // stay possible.
  if (seams_.account && seams_.account->pendingDeletionAt()) co_return;
  engine_->resume();
}

QCoro::Task<void> LiveSessionModel::setMicGate(bool on) {
  engine_->setMicGate(on);
  co_return;
}

QCoro::Task<void> LiveSessionModel::reselectSource() {
  // Only a running session takes a new capture graph; an idle or stopping engine would just be
  // handed devices it has no use for.
  if (!isRunning()) co_return;
  engine_->replaceSource(makeAudioSource(sourceKind()));
}

QCoro::Task<void> LiveSessionModel::newSession() {
  if (!canStart()) co_return;
  setContextApplied(false);
  aiAppliedThisSession_ = false;
  // Stays false until a TranscriptReset update or the next start, so segments still waiting in the
  // update stream are not added to the emptied transcript.
  acceptsTranscript_ = false;
  clearTranscript();
  engine_->resetTranscript();
}

QCoro::Task<void> LiveSessionModel::startAfresh() {
  if (!canStart()) co_return;
  auto clearing = newSession();
  co_await std::move(clearing);
  // newSession() leaves an ended or failed state in place. Sending Idle through apply() gives the
  // helpers and listeners the same treatment as a state reported by the engine. From Idle nothing
  // is left to do.
  if (isEnd(state_)) apply(SessionUpdate{SessionUpdate::State{SessionState{SessionState::Idle{}}}});
}

// Switches a running session to another pair and mode with an empty transcript. The context inside
// the given request is ignored: the session's own manual context is used in its place.
QCoro::Task<void> LiveSessionModel::change(SessionRequest request) {
  if (!isRunning()) co_return;
  acceptsTranscript_ = false;
  clearTranscript();
  std::optional<SonioxContext> ai;
  // Takes over what was waiting to be applied. Only the AI part is carried on, because a waiting
  // manual change is already reflected in manualContext_.
  if (auto batch = pendingApply_->takeBatch()) ai = std::move(batch->ai);
  SessionRequest changed(request.pair(), request.mode(), manualContext_);
  setRequest(changed);
  // The AI context travels with the changed request, so its notice waits until the state next
  // changes to Live.
  if (ai) noticeAIAfterLive_ = true;
  engine_->changeRequest(std::move(changed), std::move(ai));
}

QCoro::Task<void> LiveSessionModel::handleSignedOut() {
  setContextApplied(false);
  aiAppliedThisSession_ = false;
  co_await engine_->signOutAndWait();
}

void LiveSessionModel::setTopicContext(std::optional<SonioxContext> context, bool applyNow) {
  // Remembered even when it is not applied now, so a later change() includes it.
  setManualContext(context);
  if (!applyNow || !isRunning()) return;
  const bool given = context.has_value();
  pendingApply_->setManual(ContextChange::Manual::set(std::move(context)));
  // Removing the manual context does not remove AI context. If AI context was applied earlier in
  // this session, the flag stays true; otherwise it turns false.
  setContextApplied(given ? true : aiAppliedThisSession_);
}

// Drops manual and AI context alike, in contrast to setTopicContext(nullopt), which leaves the AI
// part. The flags are reset even without a running session; only the engine side needs one.
void LiveSessionModel::clearTopicContext() {
  setManualContext(std::nullopt);
  aiAppliedThisSession_ = false;
  setContextApplied(false);
  autoContext_->end();
  noticeAIAfterLive_ = false;
  if (isRunning()) {
    // Withdraws AI context that is still waiting, so it cannot be applied after the clearing.
    pendingApply_->withdrawAI();
    pendingApply_->setManual(ContextChange::Manual::set(std::nullopt));
  }
}

AudioSourceKind LiveSessionModel::sourceKind() const {
  return deps_.settings() ? deps_.settings()->settings().audioSource : AudioSourceKind::microphone;
}

void LiveSessionModel::setSourceKind(AudioSourceKind kind) {
  // The source setting can change only while a session could be started; during a session the call
  // is ignored.
  if (!canStart() || !deps_.settings()) return;
  deps_.settings()->update([kind](AppSettings& s) { s.audioSource = kind; });
}

// These wrappers drop the returned task, so the caller learns the outcome from the state signals
// alone.
void LiveSessionModel::startSession() { (void)start(); }
void LiveSessionModel::stopSession() { (void)stop(); }
void LiveSessionModel::pauseSession() { (void)pause(); }
void LiveSessionModel::resumeSession() { (void)resume(); }

// canStart() depends on the account's pending deletion, which this model does not observe, so the
// account's owner has to report a change here.
void LiveSessionModel::accountChanged() { notifyDerived(); }

// --- Engine updates ---------------------------------------------------------------------------

void LiveSessionModel::apply(const SessionUpdate& update) {
  using U = SessionUpdate;
  std::visit(Overload{
                 [this](const U::State& u) {
                   if (u.state == state_) return;
                   // Cleared before stateChanged is emitted, so a listener that starts a new
                   // session from that signal is not refused.
                   if (isEnd(u.state)) startInFlight_ = false;
                   setState(u.state);
                   // The engine sends no hint after its session; none may outlive it.
                   if (isEnd(u.state) || u.state.is<SessionState::Idle>()) {
                     setShowNoAudioHint(false);
                   }
                   handleStateChange();
                   autoContext_->stateChanged(u.state);
                   pendingApply_->stateChanged(u.state);
                   notifyDerived();
                   // Emitted last, when the context helpers and the derived flags already match
                   // the new state.
                   emit stateChangedTo(u.state);
                 },
                 [this](const U::SessionStarted& u) {
                   sessionNumber_ = u.number;
                   startInFlight_ = false;
                   // Both helpers learn the number, since the context changes they produce carry
                   // the session they were made for.
                   pendingApply_->sessionStarted(u.number);
                   autoContext_->sessionStarted(u.number);
                 },
                 [this](const U::Committed& u) {
                   if (!acceptsTranscript_) return;
                   // Recorded before the signals, so a listener that asks segmentStart() for a new
                   // segment finds it.
                   recordStarts(u.segments);
                   segments_.append(u.segments);
                   emit segmentsChanged();
                   emit subtitleLinesChanged();
                   emit segmentsCommitted(u.segments);
                   autoContext_->tick();
                 },
                 [this](const U::LiveTranslation& u) {
                   if (acceptsTranscript_) emit liveTranslationArrived(u.translation);
                 },
                 [this](const U::Live& u) {
                   if (!acceptsTranscript_) return;
                   setLiveLine(u.line);
                   // Passes on only whether a line is being spoken, not its text.
                   pendingApply_->liveLineChanged(u.line.has_value());
                 },
                 [this](const U::Level& u) {
                   if (level_ == u.rms) return;
                   level_ = u.rms;
                   emit levelChanged();
                 },
                 [this](const U::NoAudioHint& u) { setShowNoAudioHint(u.shown); },
                 [this](const U::NonFatal& u) {
                   if (deps_.reportNonFatal()) deps_.reportNonFatal()(u.code, {});
                 },
                 [this](const U::ServerSession& u) { emit serverSessionChanged(u.id); },
                 [this](const U::ContextRotation& u) {
                   if (isContextRotation_ == u.active) return;
                   isContextRotation_ = u.active;
                   emit isContextRotationChanged();
                 },
                 [this](const U::EchoPath& u) {
                   setEchoPath(u.path);
                   // Counts every report, also one with an unchanged path, for which
                   // echoPathChanged stays silent.
                   ++echoPathEpoch_;
                   emit echoPathEpochChanged();
                   if (onEchoPathChanged) onEchoPathChanged(u.path);
                 },
                 [this](const U::TranscriptReset&) { acceptsTranscript_ = true; },
             },
             update.value);
}

// Runs after state_ is set. Idle takes neither branch, so the cleanup below happens on Ended and
// Failed only.
void LiveSessionModel::handleStateChange() {
  applyKeepAwake();
  if (isEnd(state_)) {
    setManualContext(std::nullopt);
    noticeAIAfterLive_ = false;
    if (echoPath_) {
      setEchoPath(std::nullopt);
      if (onEchoPathChanged) onEchoPathChanged(std::nullopt);
    }
    const auto* ended = std::get_if<SessionState::Ended>(&state_.value);
    // Subtitles are hidden only when the user ended the session; after a failure or another end
    // reason they stay up.
    if (ended && ended->reason == EndReason::user && deps_.subtitlePresenter) {
      deps_.subtitlePresenter->hide();
    }
    // Detached so that handling the state does not wait for the account to refresh.
    runDetached(
        [self = Self(this), account = seams_.account] { return refreshAccount(self, account); });
    // Cleared directly, whatever acceptsTranscript_ says, so no unfinished line remains after the
    // end.
    setLiveLine(std::nullopt);
    if (onSessionEnded) onSessionEnded();
  } else if (state_.is<SessionState::Live>() && noticeAIAfterLive_) {
    noticeAIAfterLive_ = false;
    markAIContextApplied();
  }
}

// Replaces the notice and signals it each time, even when the context already counted as applied.
void LiveSessionModel::markAIContextApplied() {
  autoContextNotice_ = AutoContextNotice{};
  emit autoContextNoticeChanged();
  aiAppliedThisSession_ = true;
  setContextApplied(true);
}

void LiveSessionModel::applyKeepAwake() {
  // Either reason is enough: the explicit wish, or a Live session. A paused or reconnecting
  // session alone does not keep the screen awake.
  deps_.platform().setKeepAwake(keepsScreenAwake_ || state_.is<SessionState::Live>());
}

// Estimates when each segment began by taking the present as its end and going back by its length.
// A segment from 2000 to 5000 ms is dated 3 seconds ago. All segments of one batch share the same
// present.
void LiveSessionModel::recordStarts(const QList<TranscriptSegment>& segments) {
  const QDateTime now = deps_.now ? deps_.now() : QDateTime::currentDateTimeUtc();
  for (const auto& segment : segments) {
    std::int64_t duration = 0;
    // An end before the start, or a difference that overflows, counts as zero length, so the
    // segment is dated now. A length of 7,200,000 ms is cut to one hour.
    if (__builtin_sub_overflow(segment.endMs, segment.startMs, &duration) || duration < 0) {
      duration = 0;
    }
    segmentStarts_.insert(segment.id, now.addMSecs(-std::min(duration, kMaxSegmentDurationMs)));
  }
}

// Empties only the model's side; callers also tell the engine, by resetTranscript() or
// changeRequest().
void LiveSessionModel::clearTranscript() {
  setSegments({});
  setLiveLine(std::nullopt);
  segmentStarts_.clear();
}

void LiveSessionModel::pathUpdated(bool satisfied) {
  const bool previous = hasNetwork_;
  hasNetwork_ = satisfied;
  // Only the step from offline to online is passed on; repeated reports of a working network do
  // not disturb the engine.
  if (satisfied && !previous) engine_->networkBecameAvailable();
}

// Keeps the handles of tasks still under way. Finished ones are removed at each call, so the list
// does not grow with every session, and a task that completes at once is never stored.
void LiveSessionModel::runDetached(std::function<QCoro::Task<void>()> body) {
  std::erase_if(detached_, [](const TaskHandle& t) { return t.isFinished(); });
  TaskHandle task =
      TaskHandle::start([body = std::move(body)](CancellationToken) { return body(); });
  if (!task.isFinished()) detached_.push_back(std::move(task));
}

// --- Derived values ---------------------------------------------------------------------------

std::optional<QDateTime> LiveSessionModel::segmentStart(const QUuid& id) const {
  const auto it = segmentStarts_.constFind(id);
  if (it == segmentStarts_.constEnd()) return std::nullopt;
  return *it;
}

bool LiveSessionModel::canStart() const {
  if (seams_.account && seams_.account->pendingDeletionAt()) return false;
  return state_.is<SessionState::Idle>() || isEnd(state_);
}

// Paused, reconnecting and the setup states count as running. The list shares no state with
// canStart(), so the two are never true together.
bool LiveSessionModel::isRunning() const {
  using S = SessionState;
  return state_.is<S::Paused>() || state_.is<S::Reconnecting>() || state_.is<S::Preparing>() ||
         state_.is<S::Connecting>() || state_.is<S::Live>() || state_.is<S::Rotating>();
}

bool LiveSessionModel::isSubtitlesRunning() const {
  return request_ && request_->mode() == TranslationMode::subtitles && isRunning();
}

QString LiveSessionModel::autoContextNoticeId() const {
  return autoContextNotice_ ? autoContextNotice_->id.toString(QUuid::WithoutBraces) : QString();
}

QList<design::SubtitleLine> LiveSessionModel::subtitleLines() const {
  return quor::subtitleLines(segments_, liveLine_);
}

std::optional<QString> LiveSessionModel::subtitleNotice() const {
  QString key;
  // Reconnecting takes precedence over the missing-audio hint when both apply. Without a localizer
  // the text key itself is returned.
  if (state_.is<SessionState::Reconnecting>()) {
    key = QStringLiteral("common.reconnecting");
  } else if (showNoAudioHint_) {
    key = QStringLiteral("session.noAudio");
  } else {
    return std::nullopt;
  }
  return seams_.localizer ? seams_.localizer->text(key) : key;
}

QString LiveSessionModel::exportText() const { return quor::exportText(segments_); }

// Flattens the lines into maps for QML; the key names are what the view binds to. An unknown
// language becomes an empty string.
QVariantList LiveSessionModel::subtitleLineItems() const {
  QVariantList items;
  for (const auto& line : subtitleLines()) {
    items.append(
        QVariantMap{{QStringLiteral("id"), line.id},
                    {QStringLiteral("original"), line.original.text},
                    {QStringLiteral("originalLanguage"), caption(line.original.language)},
                    {QStringLiteral("translation"), line.translation.text},
                    {QStringLiteral("translationLanguage"), caption(line.translation.language)},
                    {QStringLiteral("isLive"), line.isLive}});
  }
  return items;
}

// --- Setters that notify only on change -------------------------------------------------------

void LiveSessionModel::setState(SessionState state) {
  if (state_ == state) return;
  state_ = std::move(state);
  emit stateChanged();
}

void LiveSessionModel::setRequest(std::optional<SessionRequest> request) {
  if (request_ == request) return;
  request_ = std::move(request);
  emit requestChanged();
  // isSubtitlesRunning() reads the request's mode, so a new request can change it without a change
  // of state.
  notifyDerived();
}

void LiveSessionModel::setManualContext(std::optional<SonioxContext> context) {
  if (manualContext_ == context) return;
  manualContext_ = std::move(context);
  emit manualContextChanged();
}

void LiveSessionModel::setSegments(QList<TranscriptSegment> segments) {
  if (segments_ == segments) return;
  segments_ = std::move(segments);
  emit segmentsChanged();
  // Subtitle lines are built from the segments and the live line together, so a change of either
  // one has to announce them.
  emit subtitleLinesChanged();
}

void LiveSessionModel::setLiveLine(std::optional<LiveLine> line) {
  if (liveLine_ == line) return;
  liveLine_ = std::move(line);
  emit liveLineChanged();
  emit subtitleLinesChanged();
}

void LiveSessionModel::setContextApplied(bool applied) {
  if (isContextApplied_ == applied) return;
  isContextApplied_ = applied;
  emit isContextAppliedChanged();
}

void LiveSessionModel::setEchoPath(std::optional<EchoPath> path) {
  if (echoPath_ == path) return;
  echoPath_ = path;
  emit echoPathChanged();
}

void LiveSessionModel::setShowNoAudioHint(bool shown) {
  if (showNoAudioHint_ == shown) return;
  showNoAudioHint_ = shown;
  emit showNoAudioHintChanged();
  notifyDerived();
}

void LiveSessionModel::setKeepsScreenAwake(bool on) {
  if (keepsScreenAwake_ != on) {
    keepsScreenAwake_ = on;
    emit keepsScreenAwakeChanged();
  }
  // Every write re-applies the rule, also an unchanged one.
  applyKeepAwake();
}

// Compares each derived value with the one last announced and signals only a difference. Going
// from Live to Ended emits canStartChanged once, and repeated calls stay silent. The new value is
// stored before the signal, so a listener that leads back here does not cause a second one.
void LiveSessionModel::notifyDerived() {
  if (const bool now = canStart(); now != shownCanStart_) {
    shownCanStart_ = now;
    emit canStartChanged();
  }
  if (const bool now = isSubtitlesRunning(); now != shownSubtitlesRunning_) {
    shownSubtitlesRunning_ = now;
    emit isSubtitlesRunningChanged();
  }
  if (auto now = subtitleNotice(); now != shownNotice_) {
    shownNotice_ = std::move(now);
    emit subtitleNoticeChanged();
  }
}

}  // namespace quor
