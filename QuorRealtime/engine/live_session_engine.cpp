/*
 * Runs a live session as a queue of commands on one thread. Public calls, ticks, audio events and
 * channel events become commands, drain() handles them one at a time, and most end in dispatch(),
 * which lets SessionReducer change the state and then performs the effects it returns, in order. A
 * failed credential or connection attempt is dispatched directly from runConnect. Two generation
 * counters, one for the connection and one for the audio, mark work as out of date when either is
 * replaced. Coroutines hold the engine through a pointer that reads null once it is destroyed, so
 * they must check it after an await before touching a member.
 */
#include "QuorRealtime/engine/live_session_engine.h"

#include "core/async/resume.h"
#include "core/async/sleep.h"
#include "core/context/context_merge.h"
#include "core/log/log.h"
#include "core/session/enum_text.h"

#include <QThread>

#include <utility>

namespace quor {

using namespace std::chrono_literals;
using S = SessionState;

// toString() looks names up here, so a new ContextApplyResult value needs its own entry.
constexpr EnumCase<ContextApplyResult> kContextApplyResultNames[] = {
    {ContextApplyResult::accepted, u"accepted"},
    {ContextApplyResult::notLive, u"notLive"},
    {ContextApplyResult::staleSession, u"staleSession"},
};

QString toString(ContextApplyResult result) { return enumName(kContextApplyResultNames, result); }

// This text goes to the public log, so it gives sizes and a flag but none of the context's
// content. Two general entries, five terms and a text give "general=2 terms=5 text=1"; no context
// at all gives three zeros.
QString StreamContextLog::line(const std::optional<SonioxContext>& context) {
  const qsizetype general = context && context->general ? context->general->size() : 0;
  const qsizetype terms = context && context->terms ? context->terms->size() : 0;
  const int text = context && context->text ? 1 : 0;
  return QStringLiteral("stream_context general=%1 terms=%2 text=%3")
      .arg(general)
      .arg(terms)
      .arg(text);
}

namespace {

// A session in one of these states is over: its contexts are dropped, and a new start is accepted
// as it is from Idle.
bool isTerminal(const SessionState& s) { return s.is<S::Ended>() || s.is<S::Failed>(); }

// Kept out of coroutines (the g++ 12 coroutine rule, core/async/task.h).
void logPublicLine(const QString& line) { log::notice(Log::realtime(), "%1", pub(line)); }

}  // namespace

// The clock is captured by reference, so it must outlive the returned function and any sleep begun
// with it.
LiveSessionEngine::Sleep LiveSessionEngine::sleepOn(Clock& clock) {
  return [&clock](Duration duration, CancellationToken token) {
    return sleep(clock, duration, std::move(token));
  };
}

// The constructing thread becomes the engine's thread, to which calls from elsewhere are posted.
// The update stream is unbounded, so updates sent before a reader begins are kept for it.
LiveSessionEngine::LiveSessionEngine(std::shared_ptr<TranslationChannel> channel,
                                     SessionPolicy policy, MakeTicks ticks, Sleep sleep,
                                     Clock& clock)
    : channel_(std::move(channel)),
      policy_(policy),
      makeTicks_(std::move(ticks)),
      sleep_(std::move(sleep)),
      clock_(clock),
      thread_(detail::currentResumeTarget()),
      assembler_(TranscriptAssembler::withRandomIds()) {
  auto [stream, continuation] = AsyncStream<SessionUpdate>::make(StreamBuffering::unbounded());
  updates_ = std::move(stream);
  updateContinuation_ = continuation;
}

LiveSessionEngine::~LiveSessionEngine() {
  // Tasks see the engine gone (their QPointer reads null) when they next resume.
  ticksTask_.cancel();
  connectTask_.cancel();
  reconnectTask_.cancel();
  openTask_.cancel();
  audioTask_.cancel();
  // Covers just a connection already adopted. An attempt still waiting for the channel finds the
  // engine gone when it resumes, and runConnect then closes the late connection itself.
  if (connection_) connection_->close();
}

// ---- public operations ----

void LiveSessionEngine::onEngineThread(std::function<void(LiveSessionEngine&)> job) {
  // On the engine's thread the job runs before this returns; from another thread it is posted, and
  // dropped if the engine has gone by then.
  if (QThread::currentThread() == thread()) {
    job(*this);
    return;
  }
  detail::postJob(thread_, [self = Self(this), job = std::move(job)] {
    if (self) job(*self);
  });
}

void LiveSessionEngine::start(SessionRequest request, std::shared_ptr<AudioSource> source,
                              std::shared_ptr<SessionCredentialProviding> credentials) {
  StartCommand command{std::move(request), std::move(source), std::move(credentials)};
  onEngineThread([command = std::move(command)](LiveSessionEngine& engine) mutable {
    // Ticks begin with the first start and are shared by the later sessions of this engine.
    engine.ensureTicks();
    engine.enqueue(std::move(command));
  });
}

// Like the calls below, this just queues an event and returns; the reducer decides what it means
// in the state reached when its turn comes.
void LiveSessionEngine::pause() {
  onEngineThread([](LiveSessionEngine& e) { e.enqueue(EventCommand{SessionEvent::pause()}); });
}
void LiveSessionEngine::resume() {
  onEngineThread([](LiveSessionEngine& e) { e.enqueue(EventCommand{SessionEvent::resume()}); });
}
void LiveSessionEngine::stop() {
  onEngineThread([](LiveSessionEngine& e) { e.enqueue(EventCommand{SessionEvent::stop()}); });
}
void LiveSessionEngine::signOut() {
  onEngineThread([](LiveSessionEngine& e) { e.enqueue(EventCommand{SessionEvent::signOut()}); });
}
void LiveSessionEngine::networkBecameAvailable() {
  onEngineThread(
      [](LiveSessionEngine& e) { e.enqueue(EventCommand{SessionEvent::networkAvailable()}); });
}
void LiveSessionEngine::setMicGate(bool on) {
  onEngineThread(
      [on](LiveSessionEngine& e) { e.enqueue(EventCommand{SessionEvent::micGate(on)}); });
}
void LiveSessionEngine::replaceSource(std::shared_ptr<AudioSource> source) {
  onEngineThread([source = std::move(source)](LiveSessionEngine& e) mutable {
    e.enqueue(ReplaceSourceCommand{std::move(source)});
  });
}
void LiveSessionEngine::resetTranscript() {
  onEngineThread([](LiveSessionEngine& e) { e.enqueue(ResetTranscriptCommand{}); });
}
void LiveSessionEngine::changeRequest(SessionRequest request, std::optional<SonioxContext> ai) {
  ChangeRequestCommand command{std::move(request), std::move(ai)};
  onEngineThread([command = std::move(command)](LiveSessionEngine& e) mutable {
    e.enqueue(std::move(command));
  });
}

// The barrier is queued in the same job as the sign-out, directly behind it, so the reply comes
// once the sign-out and its effects have been handled.
QCoro::Task<void> LiveSessionEngine::signOutAndWait() {
  auto [reply, continuation] = AsyncStream<std::monostate>::make();
  onEngineThread([continuation](LiveSessionEngine& e) {
    e.enqueue(EventCommand{SessionEvent::signOut()});
    e.enqueue(BarrierCommand{continuation});
  });
  // Also resumes when the engine goes first (the reply side is then dropped).
  co_await reply.next();
}

// `session` is the number announced by the sessionStarted update. If the engine goes away before
// it replies, the stream ends empty and the caller gets staleSession.
QCoro::Task<ContextApplyResult> LiveSessionEngine::applyContext(ContextChange change, int session) {
  auto [reply, continuation] = AsyncStream<ContextApplyResult>::make();
  ApplyContextCommand command{std::move(change), session, continuation};
  onEngineThread([command = std::move(command)](LiveSessionEngine& e) mutable {
    e.enqueue(std::move(command));
  });
  auto result = co_await reply.next();
  co_return result.value_or(ContextApplyResult::staleSession);
}

// Replaces the AI part and leaves the manual part as it is.
QCoro::Task<ContextApplyResult> LiveSessionEngine::applyContext(SonioxContext ai, int session) {
  ContextChange change{ContextChange::Manual::keep(), std::move(ai)};
  co_return co_await applyContext(std::move(change), session);
}

// Replaces the manual part, where an empty value removes it, and leaves the AI part as it is.
QCoro::Task<ContextApplyResult> LiveSessionEngine::applyManualContext(
    std::optional<SonioxContext> manual, int session) {
  ContextChange change{ContextChange::Manual::set(std::move(manual)), std::nullopt};
  co_return co_await applyContext(std::move(change), session);
}

// ---- queue ----

void LiveSessionEngine::send(SessionUpdate update) { updateContinuation_.yield(std::move(update)); }

// Time since the engine's first start, or zero before it. dispatch() sets the starting instant
// just once, so a second session goes on counting from the first.
Duration LiveSessionEngine::now() const {
  return startInstant_ ? clock_.now() - *startInstant_ : Duration::zero();
}

void LiveSessionEngine::enqueue(Command command) {
  pending_.push_back(std::move(command));
  if (draining_) return;
  // Raised before the task starts, so a command queued while another is being handled joins the
  // queue and does not begin a second drain.
  draining_ = true;
  drainTask_ = TaskHandle::start([self = Self(this)](CancellationToken) { return drain(self); });
}

// The command leaves the queue before it is handled, because handling may append more. No await
// lies between finding the queue empty and lowering the flag, so no command can slip in and be
// left without a drain.
QCoro::Task<void> LiveSessionEngine::drain(Self self) {
  while (self && !self->pending_.empty()) {
    Command command = std::move(self->pending_.front());
    self->pending_.pop_front();
    co_await handle(self, std::move(command));
  }
  if (self) self->draining_ = false;
}

QCoro::Task<void> LiveSessionEngine::handle(Self self, Command command) {
  if (auto* start = std::get_if<StartCommand>(&command)) {
    // A start during a running session is ignored; it neither replaces the request nor uses up a
    // session number.
    if (!(self->state_.session.is<S::Idle>() || isTerminal(self->state_.session))) co_return;
    ++self->sessionNumber_;
    self->send(SessionUpdate::sessionStarted(self->sessionNumber_));
    // The request's own context is the manual part. The AI part belongs to a session, so it is
    // emptied before the two are merged.
    self->manualContext_ = start->request.context();
    self->aiContext_.reset();
    self->request_ =
        start->request.withContext(ContextMerge::merge(self->manualContext_, self->aiContext_));
    self->credentials_ = std::move(start->credentials);
    self->source_ = std::move(start->source);
    co_await dispatch(self, SessionEvent::start());
  } else if (auto* event = std::get_if<EventCommand>(&command)) {
    co_await dispatch(self, std::move(event->event));
  } else if (auto* opened = std::get_if<OpenedCommand>(&command)) {
    // The stream may have been closed or replaced while this command waited its turn.
    if (opened->generation != self->connectGeneration_ || !self->connection_) co_return;
    co_await dispatch(self, SessionEvent::channelOpened());
    if (!self) co_return;
    self->send(SessionUpdate::serverSession(opened->serverSessionId));
    // Held audio goes out within this same command. Newer chunks are still waiting in the queue,
    // so the service receives the audio in the order it was captured.
    co_await flushBufferedAudio(self);
  } else if (auto* channel = std::get_if<ChannelCommand>(&command)) {
    // Checked when handled as well as when queued: an earlier command in the queue may have closed
    // this connection.
    if (channel->generation != self->connectGeneration_) co_return;
    co_await handleChannel(self, std::move(channel->event));
  } else if (auto* audio = std::get_if<AudioCommand>(&command)) {
    if (audio->generation != self->audioGeneration_) co_return;
    co_await handleAudio(self, std::move(audio->event));
  } else if (auto* replace = std::get_if<ReplaceSourceCommand>(&command)) {
    co_await replaceSourceNow(self, std::move(replace->source));
  } else if (auto* change = std::get_if<ChangeRequestCommand>(&command)) {
    // The manual part is taken from the new request even when that is empty; the AI part stays
    // unless a new one came along.
    self->manualContext_ = change->request.context();
    if (change->ai) self->aiContext_ = std::move(change->ai);
    self->request_ =
        change->request.withContext(ContextMerge::merge(self->manualContext_, self->aiContext_));
    // A context rotation still under way is reported as over, since the new request already
    // carries the merged context.
    if (self->rotatingForContext_) {
      self->rotatingForContext_ = false;
      self->send(SessionUpdate::contextRotation(false));
    }
    co_await dispatch(self, SessionEvent::changeRequest());
  } else if (auto* apply = std::get_if<ApplyContextCommand>(&command)) {
    co_await applyContextNow(self, std::move(*apply));
  } else if (auto* barrier = std::get_if<BarrierCommand>(&command)) {
    barrier->reply.yield(std::monostate{});
  } else if (std::holds_alternative<ResetTranscriptCommand>(command)) {
    // Unlike resetAssembler(), this sends no transcriptReset update, and it sets the stream offset
    // back to zero.
    self->assembler_.reset();
    self->state_.streamOffsetMs = 0;
  }
}

// Stale is tested before not live: a command for session 2 during session 3 gets staleSession even
// while Live, whereas one for session 3 during Connecting gets notLive. A refused change leaves
// both context parts untouched.
QCoro::Task<void> LiveSessionEngine::applyContextNow(Self self, ApplyContextCommand command) {
  const auto& s = self->state_.session;
  if (command.session != self->sessionNumber_ || s.is<S::Idle>() || s.is<S::Stopping>() ||
      isTerminal(s)) {
    command.reply.yield(ContextApplyResult::staleSession);
    co_return;
  }
  if (!s.is<S::Live>()) {
    command.reply.yield(ContextApplyResult::notLive);
    co_return;
  }
  if (auto* set = std::get_if<ContextChange::Manual::Set>(&command.change.manual.value)) {
    self->manualContext_ = set->context;
  }
  if (command.change.ai) self->aiContext_ = command.change.ai;
  auto merged = ContextMerge::merge(self->manualContext_, self->aiContext_);
  // Replied before the rotation, so the caller does not wait for a new stream. Accepted is also
  // the answer when the merged context equals the current one, and then no rotation follows.
  command.reply.yield(ContextApplyResult::accepted);
  if (!self->request_ || merged == self->request_->context()) co_return;
  self->request_ = self->request_->withContext(std::move(merged));
  // Raised before the dispatch, which lowers it again once the session moves to a state other than
  // Rotating.
  self->rotatingForContext_ = true;
  self->send(SessionUpdate::contextRotation(true));
  co_await dispatch(self, SessionEvent::contextChange());
}

// ---- dispatch and effects ----

QCoro::Task<void> LiveSessionEngine::dispatch(Self self, SessionEvent event) {
  if (!self) co_return;
  if (std::holds_alternative<SessionEvent::Start>(event.value) && !self->startInstant_) {
    // Set before the reducer runs, so the first start is reduced at time zero or just after it.
    self->startInstant_ = self->clock_.now();
  }
  // A copy, because the reducer changes the state in place and the two are compared below.
  const SessionState before = self->state_.session;
  SessionEffects effects = SessionReducer::reduce(self->state_, event, self->now(), self->policy_);
  const SessionState after = self->state_.session;
  if (after != before) {
    // The new state is announced before its effects run, so readers see it ahead of any update the
    // effects send.
    self->send(SessionUpdate::state(after));
    if (isTerminal(after)) {
      if (auto line = after.endLogLine()) logPublicLine(*line);
      // A finished session keeps its request but none of its context.
      if (self->request_) self->request_ = self->request_->withContext(std::nullopt);
      self->manualContext_.reset();
      self->aiContext_.reset();
    }
    // Going from Live to Rotating keeps the flag; going on from Rotating to Live lowers it and
    // tells the reader.
    if (self->rotatingForContext_ && !after.is<S::Rotating>()) {
      self->rotatingForContext_ = false;
      self->send(SessionUpdate::contextRotation(false));
    }
  }
  // Effects run strictly in the reducer's order, each awaited before the next. The engine may be
  // destroyed during any of them, and the rest are then dropped.
  for (auto& effect : effects) {
    co_await perform(self, std::move(effect));
    if (!self) co_return;
  }
}

QCoro::Task<void> LiveSessionEngine::perform(Self self, SessionEffect effect) {
  using E = SessionEffect;
  const auto& v = effect.value;
  if (auto* capture = std::get_if<E::SetCaptureActive>(&v)) {
    if (capture->active) {
      // Capture switched back on reports no audioStarted event; the StartAudio effect below does.
      self->startAudio(false);
    } else {
      co_await stopAudio(self);
    }
  } else if (auto* close = std::get_if<E::CloseChannel>(&v)) {
    if (!close->graceful) {
      self->closeConnection();
    } else if (auto connection = self->connection_) {
      // A graceful close just ends the audio. The connection stays in place, so what the service
      // still has to send is handled as usual.
      co_await connection->endAudio();
    }
  } else if (auto* reconnect = std::get_if<E::ScheduleReconnect>(&v)) {
    self->scheduleReconnect(reconnect->after);
  } else if (auto* hint = std::get_if<E::NoAudioHint>(&v)) {
    self->send(SessionUpdate::noAudioHint(hint->shown));
  } else if (auto* report = std::get_if<E::ReportNonFatal>(&v)) {
    self->send(SessionUpdate::nonFatal(report->code));
  } else if (std::holds_alternative<E::StartAudio>(v)) {
    self->startAudio(true);
  } else if (std::holds_alternative<E::StopAudio>(v)) {
    co_await stopAudio(self);
  } else if (std::holds_alternative<E::Connect>(v)) {
    self->connect();
  } else if (std::holds_alternative<E::SendKeepalive>(v)) {
    // The local copy keeps the connection alive through the await, even if connection_ is reset in
    // the meantime.
    if (auto connection = self->connection_) {
      co_await connection->sendControl(ControlMessage::keepalive);
    }
  } else if (std::holds_alternative<E::SendFinalize>(v)) {
    if (auto connection = self->connection_) {
      co_await connection->sendControl(ControlMessage::finalize);
    }
  } else if (std::holds_alternative<E::CancelReconnect>(v)) {
    self->reconnectTask_ = TaskHandle();
  } else if (std::holds_alternative<E::FlushTranscript>(v)) {
    auto segments = self->assembler_.flush();
    // An assembler with nothing pending sends no update.
    if (!segments.isEmpty()) self->send(SessionUpdate::committed(std::move(segments)));
  } else if (std::holds_alternative<E::ResetAssembler>(v)) {
    self->resetAssembler();
  }
}

// Readers are told as well, so that they can drop the text they built from earlier updates.
void LiveSessionEngine::resetAssembler() {
  assembler_.reset();
  send(SessionUpdate::transcriptReset());
}

QCoro::Task<void> LiveSessionEngine::handleChannel(Self self, ChannelEvent event) {
  if (auto* tokens = std::get_if<ChannelEvent::Tokens>(&event.value)) {
    // The stream offset goes in with the tokens, so the assembler can place this stream's times
    // within the whole session.
    AssemblerUpdate update = self->assembler_.ingest(tokens->tokens, self->state_.streamOffsetMs);
    if (!update.committed.isEmpty()) {
      self->send(SessionUpdate::committed(std::move(update.committed)));
    }
    // Sent for each token event, after any committed segments, so the reader's live lines are
    // replaced even when nothing was committed.
    self->send(SessionUpdate::liveTranslation(std::move(update.liveTranslation)));
    self->send(SessionUpdate::live(std::move(update.live)));
    co_await dispatch(self, SessionEvent::channelMessage());
  } else if (std::holds_alternative<ChannelEvent::Received>(event.value)) {
    // A message without tokens is reported to the reducer in the same way as one with them.
    co_await dispatch(self, SessionEvent::channelMessage());
  } else if (auto* closed = std::get_if<ChannelEvent::Closed>(&event.value)) {
    co_await dispatch(self, SessionEvent::channelClosed(closed->reason));
  } else if (std::holds_alternative<ChannelEvent::Finished>(event.value)) {
    co_await dispatch(self, SessionEvent::channelFinished());
  }
}

QCoro::Task<void> LiveSessionEngine::handleAudio(Self self, AudioEvent event) {
  using A = AudioEvent;
  const auto& v = event.value;
  if (auto* chunk = std::get_if<A::Chunk>(&v)) {
    co_await handleChunk(self, std::move(chunk->chunk));
  } else if (auto* failed = std::get_if<A::Failed>(&v)) {
    co_await dispatch(self, SessionEvent::audioFailed(failed->error));
  } else if (auto* echo = std::get_if<A::EchoPath>(&v)) {
    // Passed straight to the reader; the session state does not depend on it.
    self->send(SessionUpdate::echoPath(echo->path));
  } else if (std::holds_alternative<A::Interrupted>(v)) {
    co_await dispatch(self, SessionEvent::audioInterrupted());
  } else if (std::holds_alternative<A::Resumed>(v)) {
    co_await dispatch(self, SessionEvent::audioResumed());
  } else if (std::holds_alternative<A::SourceLost>(v)) {
    co_await dispatch(self, SessionEvent::audioSourceLost());
  } else if (std::holds_alternative<A::StoppedByUser>(v)) {
    co_await dispatch(self, SessionEvent::captureStoppedByUser());
  }
}

// ---- ticks ----

void LiveSessionEngine::ensureTicks() {
  if (ticksStarted_) return;
  ticksStarted_ = true;
  AsyncStream<Tick> ticks = makeTicks_ ? makeTicks_() : AsyncStream<Tick>();
  // Shared ownership keeps the stream alive for as long as the tick coroutine reads it.
  auto stream = std::make_shared<AsyncStream<Tick>>(std::move(ticks));
  ticksTask_ = TaskHandle::start([self = Self(this), stream](CancellationToken token) {
    return runTicks(self, stream, std::move(token));
  });
}

QCoro::Task<void> LiveSessionEngine::runTicks(Self self, std::shared_ptr<AsyncStream<Tick>> stream,
                                              CancellationToken token) {
  while (auto tick = co_await stream->next(token)) {
    if (!self) co_return;
    // A tick queues like any other command, so it waits while an earlier one is being handled.
    self->enqueue(EventCommand{SessionEvent::tick()});
  }
}

// ---- audio ----

void LiveSessionEngine::startAudio(bool fresh) {
  if (!source_) return;
  audioTask_ = TaskHandle();
  // Raising the number makes an earlier open or pump out of date: what it still delivers no longer
  // matches.
  const int generation = ++audioGeneration_;
  std::optional<SessionEvent> followUp;
  if (fresh) followUp = SessionEvent::audioStarted();
  openAudio(source_, generation, std::move(followUp));
}

void LiveSessionEngine::openAudio(std::shared_ptr<AudioSource> source, int generation,
                                  std::optional<SessionEvent> followUp) {
  TaskHandle previous = std::move(openTask_);
  // The earlier open is cancelled but its handle is passed on, because the new task has to wait
  // for it to complete before it may start the source.
  previous.cancel();
  auto previousHolder = std::make_shared<TaskHandle>(std::move(previous));
  openTask_ = TaskHandle::start(
      [self = Self(this), source, generation, followUp, previousHolder](CancellationToken token) {
        return runOpen(self, source, generation, followUp, std::move(*previousHolder),
                       std::move(token));
      });
}

QCoro::Task<void> LiveSessionEngine::runOpen(Self self, std::shared_ptr<AudioSource> source,
                                             int generation, std::optional<SessionEvent> followUp,
                                             TaskHandle previous, CancellationToken token) {
  // A source is never asked to start while an earlier start of it is still under way.
  co_await previous.completion();
  // A newer open or a stop may have cancelled this one while it waited; the source is then not
  // started here.
  if (!self || token.isCancelled()) co_return;
  auto started = co_await source->start();
  if (!self) {
    // Nobody else is left to stop a source that started after the engine had gone.
    if (started) co_await source->stop();
    co_return;
  }
  if (!started) {
    // A failure of an open that has been overtaken is dropped, so it cannot fail the audio that
    // replaced it.
    if (generation == self->audioGeneration_) {
      self->enqueue(EventCommand{SessionEvent::audioFailed(started.error())});
    }
    co_return;
  }
  // Audio was stopped or replaced during the start. If this open has generation 4 and stopAudio()
  // raised the counter to 5, then 4 no longer matches and the source just started is stopped
  // again.
  if (generation != self->audioGeneration_) {
    co_await source->stop();
    co_return;
  }
  // The follow-up goes first, so chunks already waiting in the stream are handled after it.
  if (followUp) self->enqueue(EventCommand{std::move(*followUp)});
  auto stream = std::make_shared<AudioEventStream>(std::move(*started));
  self->audioTask_ = TaskHandle::start([self, stream, generation](CancellationToken token) {
    return pumpAudio(self, std::move(*stream), generation, std::move(token));
  });
}

QCoro::Task<void> LiveSessionEngine::pumpAudio(Self self, AudioEventStream stream, int generation,
                                               CancellationToken token) {
  while (auto event = co_await stream.next(token)) {
    if (!self || generation != self->audioGeneration_) co_return;
    // Events carry their generation, because the audio may be replaced while they wait in the
    // queue; handle() compares it again.
    self->enqueue(AudioCommand{std::move(*event), generation});
  }
}

QCoro::Task<void> LiveSessionEngine::stopAudio(Self self) {
  // Cancelled but not dropped: the next openAudio() takes this handle and waits for the old start
  // to complete.
  self->openTask_.cancel();
  self->audioTask_ = TaskHandle();
  // Raised before the await, so chunks that arrive or are still queued while the source stops are
  // ignored.
  ++self->audioGeneration_;
  if (auto source = self->source_) co_await source->stop();
}

QCoro::Task<void> LiveSessionEngine::replaceSourceNow(Self self,
                                                      std::shared_ptr<AudioSource> source) {
  self->audioTask_ = TaskHandle();
  ++self->audioGeneration_;
  // The old source stops before the new one may start: both may share a device (or be the
  // same source, which must not be started while it runs).
  if (auto old = self->source_) {
    co_await old->stop();
    if (!self) co_return;
  }
  // A second step, taken after the wait: the new source gets a number that nothing begun before or
  // during the old one's stop can carry.
  const int generation = ++self->audioGeneration_;
  self->source_ = source;
  // While capturing, sourceReplaced is queued once the new source has started; otherwise it is
  // dispatched at once.
  if (SessionReducer::capturesAudio(self->state_, self->policy_)) {
    self->openAudio(std::move(source), generation, SessionEvent::sourceReplaced());
  } else {
    // Left closed: a later resume or start opens it exactly once.
    co_await dispatch(self, SessionEvent::sourceReplaced());
  }
}

// While Live the chunk is sent; while Connecting or Rotating it is held for the stream to come. In
// other states, or with the microphone gated, its audio is dropped, yet its level still reaches
// the reader.
QCoro::Task<void> LiveSessionEngine::handleChunk(Self self, AudioChunk chunk) {
  const EngineState& st = self->state_;
  if (st.session.is<S::Live>() && !st.micGated) {
    if (auto connection = self->connection_) {
      co_await connection->sendAudio(chunk.pcm);
      if (!self) co_return;
    }
    co_await dispatch(self, SessionEvent::audioChunk(chunk.rms));
    if (!self) co_return;
  } else if (!st.micGated && !st.returnToPause &&
             (st.session.is<S::Connecting>() || st.session.is<S::Rotating>())) {
    // When the buffer is full the oldest chunk makes way, so the latest kMaxHeldChunks remain for
    // the new stream.
    if (self->audioBuffer_.size() >= kMaxHeldChunks) self->audioBuffer_.pop_front();
    self->audioBuffer_.push_back(chunk);
  }
  self->emitLevel(chunk.rms);
}

QCoro::Task<void> LiveSessionEngine::flushBufferedAudio(Self self) {
  std::deque<AudioChunk> held;
  // Emptied before the connection is checked, so without a connection the held audio is dropped
  // and cannot turn up in a later stream.
  held.swap(self->audioBuffer_);
  auto connection = self->connection_;
  if (!connection) co_return;
  for (auto& chunk : held) {
    co_await connection->sendAudio(std::move(chunk.pcm));
    if (!self) co_return;
  }
}

void LiveSessionEngine::emitLevel(float rms) {
  const Duration t = now();
  // Levels that come too soon are skipped, not delayed. The first one passes, and so does one
  // exactly kLevelInterval after the last that was sent.
  if (lastLevelAt_ && t - *lastLevelAt_ < kLevelInterval) return;
  lastLevelAt_ = t;
  send(SessionUpdate::level(rms));
}

// ---- connection ----

void LiveSessionEngine::connect() {
  if (!request_ || !credentials_) return;
  logPublicLine(StreamContextLog::line(request_->context()));
  connectTask_.cancel();
  const int generation = ++connectGeneration_;
  // The attempt works on copies of the request and credentials, so a change made meanwhile affects
  // the next connection and not this one.
  connectTask_ =
      TaskHandle::start([self = Self(this), request = *request_, credentials = credentials_,
                         generation](CancellationToken token) {
        return runConnect(self, request, credentials, generation, std::move(token));
      });
}

QCoro::Task<void> LiveSessionEngine::runConnect(
    Self self, SessionRequest request, std::shared_ptr<SessionCredentialProviding> credentials,
    int generation, CancellationToken token) {
  // A fresh credential for every stream: a ticket is never used twice.
  auto credential = co_await credentials->credential(request);
  if (!self) co_return;
  if (!credential) {
    // Checked and dispatched in one step: no await lies between, so a newer attempt cannot
    // have started in between.
    if (generation == self->connectGeneration_) {
      co_await dispatch(self, SessionEvent::credentialFailed(credential.error()));
    }
    co_return;
  }
  // A newer attempt or a close came during the wait, so no connection is opened with this
  // credential.
  if (generation != self->connectGeneration_) co_return;
  // Copied out first, because the credential is moved into connect() on the next line.
  const std::optional<QString> serverSessionId = credential->serverSessionId;
  auto opened = co_await self->channel_->connect(request, std::move(*credential));
  if (!self) {
    if (opened && opened->connection) opened->connection->close();
    co_return;
  }
  if (!opened) {
    if (generation == self->connectGeneration_) {
      co_await dispatch(self, SessionEvent::channelClosed(opened.error().reason));
    }
    co_return;
  }
  std::shared_ptr<ChannelConnection> connection = std::move(opened->connection);
  if (!connection) co_return;
  // The channel opened too late for this attempt. It was not yet stored in connection_, so it has
  // to be closed here.
  if (generation != self->connectGeneration_ || token.isCancelled()) {
    connection->close();
    co_return;
  }
  // Stored before the opened command is queued, since its handler gives up without a connection.
  // Channel events are queued behind that command, so they are handled after the session has
  // learned that the channel is open.
  self->connection_ = connection;
  self->enqueue(OpenedCommand{generation, serverSessionId});
  bool sawClose = false;
  while (auto event = co_await connection->events().next(token)) {
    if (!self || generation != self->connectGeneration_) co_return;
    const bool isClose = std::holds_alternative<ChannelEvent::Closed>(event->value);
    self->enqueue(ChannelCommand{std::move(*event), generation});
    if (isClose) {
      sawClose = true;
      break;
    }
  }
  // A reported close, a cancellation or a newer connection already accounts for the end of the
  // stream; otherwise a close is made up below.
  if (!self || sawClose || token.isCancelled() || generation != self->connectGeneration_) {
    co_return;
  }
  // A stream that ends without saying why counts as a lost network. Tagged with the
  // generation, so it cannot reach a newer stream once this one has been replaced.
  ChannelEvent lost{ChannelEvent::Closed{CloseReason::network}};
  self->enqueue(ChannelCommand{std::move(lost), generation});
}

void LiveSessionEngine::closeConnection() {
  // The generation moves first: nothing the old stream still reports can pass the check.
  ++connectGeneration_;
  std::shared_ptr<ChannelConnection> connection = std::move(connection_);
  connection_.reset();
  connectTask_ = TaskHandle();
  // Audio held for the closed stream is dropped with it.
  audioBuffer_.clear();
  // Closed last, when the engine's own fields no longer refer to it.
  if (connection) connection->close();
}

// Storing the new task replaces the one before, so the engine holds a single reconnect timer at a
// time.
void LiveSessionEngine::scheduleReconnect(Duration delay) {
  reconnectTask_ = TaskHandle::start([self = Self(this), delay](CancellationToken token) {
    return runReconnect(self, delay, std::move(token));
  });
}

QCoro::Task<void> LiveSessionEngine::runReconnect(Self self, Duration delay,
                                                  CancellationToken token) {
  // A local copy, because the engine and its sleep_ member may be destroyed during the wait.
  Sleep sleep = self->sleep_;
  const bool slept = co_await sleep(delay, token);
  if (!slept || !self || token.isCancelled()) co_return;
  // Queued, not dispatched here, so the reconnect takes its turn behind commands already waiting.
  self->enqueue(EventCommand{SessionEvent::reconnectTimerFired()});
}

}  // namespace quor
