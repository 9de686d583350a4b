/*
 * Builds, replaces and tears down the capture pipeline of one run at a time, and forwards its
 * audio events to the stream that start() returns. Blocking pipeline work goes to the control
 * queue, while the event pump and the signal listeners are set up on the listener queue. lock_
 * guards the shared state; a run token tells a job that waited whether its run is still the
 * current one, and a retired flag per run cuts off late events from the audio threads. Device and
 * mode changes are gathered into delayed rebuilds that keep the run's stream open. Alongside, a
 * ramp task publishes the ducking gains and a monitor task watches the tap for silence and stalls.
 */
#include "QuorAudio/capture/mac_capture_graph.h"

#include "core/async/sleep.h"
#include "core/log/log.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quor {

using namespace std::chrono_literals;

namespace {

constexpr auto kStartCancelled = "the capture start was cancelled";
constexpr std::size_t kRunEvents = 50;
// Room for bursts between the audio threads and the control queue that forwards them.
constexpr std::size_t kRealtimeEvents = 256;
// Reasons that arrive during this wait join the same rebuild, so a burst of device signals costs
// one teardown and one build.
constexpr Duration kRebuildDelay = 100ms;
constexpr Duration kMonitorPeriod = 1s;
constexpr Duration kRampPeriod = 10ms;
// 50 ticks of 10 ms give about 500 ms of gain updates after the last ducking change.
constexpr int kRampTicks = 50;
constexpr Duration kRetryPause = 250ms;
// Counted from attempt 0 to attempt 8, so up to nine connection tries with eight pauses of 250 ms,
// about 2 s of waiting besides the tries themselves.
constexpr int kRetryAttempts = 8;

void logEchoPath(OutputKind kind) { MacCaptureLog::record(MacCaptureLog::EchoPath{kind}); }

}  // namespace

std::shared_ptr<MacCaptureGraph> MacCaptureGraph::create(MacCaptureMode mode,
                                                         bool microphoneEnabled,
                                                         VirtualMicProbe probe,
                                                         VirtualMicClaimFunction virtualMicClaim,
                                                         LiveCaptureOptions options) {
  Clock& clock = *options.clock;
  return create(mode, microphoneEnabled, makeLiveCaptureSeams(std::move(probe), options),
                std::move(virtualMicClaim), clock);
}

std::shared_ptr<MacCaptureGraph> MacCaptureGraph::create(MacCaptureMode mode,
                                                         bool microphoneEnabled,
                                                         MacCaptureSeams seams,
                                                         VirtualMicClaimFunction virtualMicClaim,
                                                         Clock& clock) {
  std::shared_ptr<MacCaptureGraph> graph(new MacCaptureGraph(
      mode, microphoneEnabled, std::move(seams), std::move(virtualMicClaim), clock));
  // This needs weak_from_this(), which is empty while the constructor runs, so the listeners start
  // once the shared_ptr owns the graph.
  graph->startListeners();
  return graph;
}

// An empty claim is replaced by one that grants everything, so later code can pass it on without a
// check. Both envelopes begin at the mode's original level, and the "to them" one is put in the
// speaking state straight away if the user's own speech is read out.
MacCaptureGraph::MacCaptureGraph(MacCaptureMode mode, bool microphoneEnabled, MacCaptureSeams seams,
                                 VirtualMicClaimFunction claim, Clock& clock)
    : seams_(std::move(seams)),
      virtualMicClaim_(claim ? std::move(claim) : [](VirtualMicClaim) { return true; }),
      clock_(clock),
      controlQueue_(std::make_shared<SerialExecutor>(QString::fromLatin1(controlQueueName))),
      listenerQueue_(std::make_shared<SerialExecutor>(QString::fromLatin1(listenerQueueName))),
      mode_(mode),
      microphoneEnabled_(microphoneEnabled) {
  for (const auto route : kInterpreterRoutes)
    envelopes_[route] = DuckingEnvelope(mode.originalLevel);
  // An unset now counts as time zero here. start() and the ramp call it without a test, so it must
  // be set before a run.
  snapToThemIfReadingMine(seams_.now ? seams_.now() : Duration{});
  auto [kinds, kindsProducer] = AsyncStream<OutputKind>::make(StreamBuffering::newest(8));
  outputKind_ = std::move(kinds);
  outputKindContinuation_ = kindsProducer;
  auto [available, availableProducer] = AsyncStream<bool>::make(StreamBuffering::newest(8));
  virtualMicAvailable_ = std::move(available);
  virtualMicContinuation_ = availableProducer;
}

// Ownership of the pipeline and producers is taken under the lock, but teardown runs after it is
// released. The flag is raised first, so events the audio threads still deliver during teardown
// are dropped.
MacCaptureGraph::~MacCaptureGraph() {
  std::optional<MacCapturePipeline> pipeline;
  std::optional<EventProducer> producer;
  std::optional<RealtimeStream<AudioEvent>::Producer> rt;
  {
    std::lock_guard lock(lock_);
    retired_->store(1);
    pipeline = std::move(pipeline_);
    producer = std::move(continuation_);
    rt = std::move(rtProducer_);
  }
  consumers_.clear();
  {
    std::lock_guard lock(lock_);
    virtualMicRetry_.cancel();
  }
  rampTask_.cancel();
  monitorTask_.cancel();
  rebuildTask_.cancel();
  pumpTask_.cancel();
  // The producers finish after this, so a reader sees the end of its stream when the pipeline is
  // already down.
  if (pipeline) pipeline->teardown();
  if (producer) producer->finish();
  if (rt) rt->finish();
  // The queue cannot stop its own thread: hand it to another one when the last owner goes here.
  for (auto* queue : {&controlQueue_, &listenerQueue_}) {
    if ((*queue)->isCurrent()) {
      std::thread([q = std::move(*queue)]() mutable { q.reset(); }).detach();
    }
  }
}

// Moves the three signal streams out of seams_, so this can run just once per graph. The loops
// hold the graph weakly and lock it for the handling of one signal, which lets the graph be
// destroyed while they wait.
void MacCaptureGraph::startListeners() {
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  auto restarts = std::make_shared<AsyncStream<CaptureSignal>>(std::move(seams_.restarts));
  auto outputs = std::make_shared<AsyncStream<CaptureSignal>>(std::move(seams_.outputChanges));
  auto virtualMics = std::make_shared<AsyncStream<bool>>(std::move(seams_.virtualMicChanges));
  listenerQueue_->submit([weak, restarts, outputs, virtualMics] {
    auto self = weak.lock();
    if (!self) return;
    self->consumers_.push_back(
        TaskHandle::start([weak, restarts](CancellationToken token) -> QCoro::Task<void> {
          while (co_await restarts->next(token)) {
            if (auto graph = weak.lock()) graph->requestRebuild(Reason::restart);
          }
        }));
    self->consumers_.push_back(
        TaskHandle::start([weak, outputs](CancellationToken token) -> QCoro::Task<void> {
          while (co_await outputs->next(token)) {
            if (auto graph = weak.lock()) graph->onOutputChange();
          }
        }));
    self->consumers_.push_back(
        TaskHandle::start([weak, virtualMics](CancellationToken token) -> QCoro::Task<void> {
          // next() yields an optional: a false value, meaning the device went away, still enters
          // the loop body, and an empty result ends the loop.
          while (auto present = co_await virtualMics->next(token)) {
            if (auto graph = weak.lock()) graph->onVirtualMicChange(*present);
          }
        }));
  });
}

// The flag is latched by the monitor, by stop() and by rebuild() from the tap statistics, and it
// stays set across runs.
bool MacCaptureGraph::tapHeardAudio() const {
  std::lock_guard lock(lock_);
  return heardAudio_;
}

MacCaptureGraph::State MacCaptureGraph::state() const {
  std::lock_guard lock(lock_);
  return state_;
}

void MacCaptureGraph::drainControlQueue() {
  // The empty job runs after the jobs submitted before it, so those are done on return. A task
  // that such a job started may still be sleeping.
  controlQueue_->runSync([] {});
}

// ---- Runs

MacCaptureSeams::Emit MacCaptureGraph::makeEmit(
    std::shared_ptr<AtomicInt> retired, RealtimeStream<AudioEvent>::Producer producer) const {
  // Real-time safe: one atomic load and a lock-free push; the control queue forwards.
  return [retired = std::move(retired), producer = std::move(producer)](AudioEvent event) {
    // A pipeline of an earlier run may still call its own copy. That run's flag stays at 1, since
    // start() makes a new flag for the next run instead of clearing the old one.
    if (retired->load() != 0) return;
    producer.yield(std::move(event));
  };
}

void MacCaptureGraph::startPump(RealtimeStream<AudioEvent> stream, EventProducer producer) {
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  // Held through a shared_ptr because both the submitted job and the pump task refer to the
  // stream. The pump itself does not hold the graph; it ends when the real-time producer finishes
  // or the task is cancelled.
  auto shared = std::make_shared<RealtimeStream<AudioEvent>>(std::move(stream));
  // Not on the control queue: a bounded engine call may hold that for seconds, and the chunks
  // must reach the run's stream meanwhile instead of arriving late in a burst it cannot keep.
  listenerQueue_->submit([weak, shared, producer] {
    auto self = weak.lock();
    if (!self) return;
    self->pumpTask_ =
        TaskHandle::start([shared, producer](CancellationToken token) -> QCoro::Task<void> {
          while (auto event = co_await shared->next(token)) producer.yield(std::move(*event));
        });
  });
}

void MacCaptureGraph::yieldEchoPath(const EventProducer& producer, bool microphone) {
  // With the microphone the echo canceller removes what the speakers play; without it only the
  // tap is recorded, which the speakers cannot reach.
  producer.yield(
      AudioEvent{AudioEvent::EchoPath{microphone ? EchoPath::cancelled : EchoPath::external}});
}

QCoro::Task<std::expected<AudioEventStream, AudioError>> MacCaptureGraph::start() {
  // Starting over a live run ends that run and waits for its teardown, so two pipelines do not
  // compete for the devices and renderers. On a stopped graph this finds nothing to tear down.
  co_await stop();

  // No structured bindings or lambda temporaries in co_await expressions here: g++ 12
  // miscompiles both inside coroutines.
  auto made = AudioEventStream::make(StreamBuffering::newest(kRunEvents));
  AudioEventStream events = std::move(made.first);
  EventProducer producer = made.second;
  auto madeRealtime = RealtimeStream<AudioEvent>::make(kRealtimeEvents);
  RealtimeStream<AudioEvent> rtStream = std::move(madeRealtime.first);
  RealtimeStream<AudioEvent>::Producer rtProducer = madeRealtime.second;
  auto retired = std::make_shared<AtomicInt>(0);
  std::int64_t token = 0;
  MacCaptureMode mode;
  bool microphone = false;
  {
    std::lock_guard lock(lock_);
    state_ = State::starting;
    // Marks this run as the owner of the graph. If the token is 6 here and a stop() during the
    // build raises it to 7, the comparison after the build fails, and the new pipeline is torn
    // down instead of installed.
    token = ++token_;
    continuation_ = producer;
    rtProducer_ = rtProducer;
    // stop() already retired the last run's flag, but another start() may have put its own here
    // since then. That one is silenced before this run's flag takes its place.
    retired_->store(1);
    retired_ = retired;
    // Older reasons are covered by the build that follows, because the mode and microphone are
    // read under this same lock. Reasons that come later are kept for catchUpAfterInstall().
    pendingReasons_.clear();
    // Without a remembered value the first connection state of this run is announced even if it
    // equals the last one of the run before.
    announcedVirtualMic_.reset();
    snapToThemIfReadingMine(seams_.now());
    mode = mode_;
    microphone = microphoneEnabled_;
    startRampLocked();
  }
  startPump(std::move(rtStream), producer);

  const OutputKind kind = OutputKindPolicy::classify(seams_.outputTransport());
  {
    std::lock_guard lock(lock_);
    currentOutputKind_ = kind;
  }
  outputKindContinuation_.yield(kind);
  logEchoPath(kind);

  // Uses the values copied under the lock, not the members. The settings may change while the
  // build runs, and catchUpAfterInstall() compares against these same copies.
  const auto plan =
      MacCapturePlan::derive(mode.interpreter, microphone, kind, seams_.virtualMicPresent());
  auto emitter = makeEmit(retired, rtProducer);
  // The job carries its own copies of what it needs, so it does not touch the graph from the
  // control queue.
  auto buildJob = [build = seams_.build, plan, renderers = renderers_, emitter,
                   claim = virtualMicClaim_] { return build(plan, renderers, emitter, claim); };
  auto built = co_await controlQueue_->run(std::move(buildJob));

  // Ends this run unless a later start or a stop owns the graph by now.
  auto abandonRun = [&] {
    {
      std::lock_guard lock(lock_);
      if (token_ == token) {
        state_ = State::stopped;
        continuation_.reset();
        rtProducer_.reset();
      }
    }
    // These are the producers made by this call, so finishing them cannot end the stream of a
    // newer run.
    producer.finish();
    rtProducer.finish();
  };
  if (!built) {
    abandonRun();
    co_return std::unexpected(built.error());
  }
  bool installed = false;
  {
    std::lock_guard lock(lock_);
    // Checked under the same lock that installs, so a stop() comes either before, and the pipeline
    // is discarded below, or after, and it finds the pipeline to tear down.
    if (token_ == token) {
      state_ = State::running;
      installLocked(*built, mode.interpreter, microphone);
      installed = true;
    }
  }
  if (!installed) {
    // stop() never saw this pipeline because it was not in pipeline_ yet, so it has to be torn
    // down here, on the control queue where teardown in stop() also runs.
    auto teardownJob = [pipeline = *built] { pipeline.teardown(); };
    co_await controlQueue_->run(std::move(teardownJob));
    abandonRun();
    co_return std::unexpected(AudioError::captureFailed(kStartCancelled));
  }
  announceInstalled(&producer, mode.interpreter, microphone, built->toThemConnected);
  startMonitor();
  catchUpAfterInstall(mode.interpreter, microphone, true);
  co_return std::move(events);
}

QCoro::Task<void> MacCaptureGraph::stop() {
  // The new token makes builds in progress give up their result. Taking the pipeline out of
  // pipeline_ under the lock leaves it with one owner: if a rebuild has already taken it, this
  // finds none, and the rebuild does the teardown.
  std::optional<MacCapturePipeline> pipeline;
  std::optional<EventProducer> producer;
  std::optional<RealtimeStream<AudioEvent>::Producer> rt;
  {
    std::lock_guard lock(lock_);
    token_ += 1;
    retired_->store(1);
    state_ = State::stopped;
    pendingReasons_.clear();
    pipeline = std::move(pipeline_);
    // A moved-from optional still counts as engaged, so the reset is needed for the tests of
    // pipeline_ elsewhere to see that there is none.
    pipeline_.reset();
    producer = std::move(continuation_);
    continuation_.reset();
    rt = std::move(rtProducer_);
    rtProducer_.reset();
  }
  // Done directly instead of in the queued job, so that speech is cut without waiting for a long
  // engine call on the control queue.
  renderers_->toMe.speech.stop();
  renderers_->toThem.speech.stop();
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  // Holds the pipeline by value and the graph weakly, so the teardown happens even if the graph is
  // gone by then.
  auto stopJob = [weak, pipeline] {
    auto self = weak.lock();
    if (self) {
      {
        std::lock_guard lock(self->lock_);
        self->virtualMicRetry_.cancel();
      }
      // startMonitor() assigns this handle on the same serial queue, so the cancel cannot overlap
      // the assignment, and a monitor queued by an earlier start is in place by now.
      self->monitorTask_.cancel();
    }
    if (!pipeline) return;
    // Read before teardown, as the last chance to learn of audio heard since the latest monitor
    // tick, which may be up to a second ago.
    const auto stats = pipeline->tapStats();
    if (stats.heardAudio && self) {
      std::lock_guard lock(self->lock_);
      self->heardAudio_ = true;
    }
    pipeline->teardown();
  };
  co_await controlQueue_->run(std::move(stopJob));
  if (producer) producer->finish();
  if (rt) rt->finish();
}

// ---- Rebuilds

void MacCaptureGraph::requestRebuild(Reason reason) {
  // A stopped graph drops the reason, since the next start reads all settings afresh. While
  // starting, the reason is only stored; while running, a rebuild already scheduled takes it
  // along.
  std::lock_guard lock(lock_);
  if (state_ == State::stopped) return;
  pendingReasons_.push_back(reason);
  if (state_ == State::running && !rebuildScheduled_) scheduleRebuildLocked();
}

// The caller holds lock_. The task is created on the control queue, but the delay is a suspended
// sleep, so the queue stays free for other jobs meanwhile.
void MacCaptureGraph::scheduleRebuildLocked() {
  rebuildScheduled_ = true;
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  Clock* clock = &clock_;
  controlQueue_->submit([weak, clock] {
    auto self = weak.lock();
    if (!self) return;
    self->rebuildTask_ =
        TaskHandle::start([weak, clock](CancellationToken token) -> QCoro::Task<void> {
          // A cancelled sleep gives false, and then no rebuild takes place.
          if (!co_await sleep(*clock, kRebuildDelay, token)) co_return;
          if (auto graph = weak.lock()) graph->rebuild();
        });
  });
}

// Replaces the pipeline inside the same run: token, retired flag and both producers stay, so the
// reader of the event stream sees no end unless the build fails. While the swap is under way
// pipeline_ is empty, and the monitor and the virtual microphone handling do nothing.
void MacCaptureGraph::rebuild() {
  std::vector<Reason> reasons;
  std::optional<MacCapturePipeline> old;
  std::int64_t token = 0;
  std::shared_ptr<AtomicInt> retired;
  std::optional<RealtimeStream<AudioEvent>::Producer> rt;
  bool interpreter = false;
  bool microphone = false;
  OutputKind kind = OutputKind::local;
  {
    std::lock_guard lock(lock_);
    // Cleared together with taking the reasons, so a request that arrives during the teardown or
    // build below schedules a further rebuild instead of being lost.
    rebuildScheduled_ = false;
    reasons.swap(pendingReasons_);
    if (state_ != State::running || !pipeline_ || !continuation_ || !rtProducer_) return;
    // Mode reasons alone justify a rebuild just when the settings differ from the built ones.
    // Interpreter mode switched on and off again within the 100 ms leaves two mode reasons and no
    // rebuild; a restart or output reason rebuilds regardless.
    const bool onlyMode = std::ranges::all_of(reasons, [](Reason r) { return r == Reason::mode; });
    if (onlyMode && mode_.interpreter == builtInterpreter_ &&
        microphoneEnabled_ == builtMicrophone_) {
      return;
    }
    old = std::move(pipeline_);
    pipeline_.reset();
    token = token_;
    retired = retired_;
    rt = rtProducer_;
    interpreter = mode_.interpreter;
    microphone = microphoneEnabled_;
    kind = currentOutputKind_;
    snapToThemIfReadingMine(seams_.now());
  }
  if (old->tapStats().heardAudio) {
    std::lock_guard lock(lock_);
    heardAudio_ = true;
  }
  // The old pipeline goes before the new one is built, because both would use the same renderers,
  // whose speech buffers allow a single reader.
  old->teardown();
  {
    std::lock_guard lock(lock_);
    startRampLocked();
  }
  const auto plan =
      MacCapturePlan::derive(interpreter, microphone, kind, seams_.virtualMicPresent());
  auto built = seams_.build(plan, renderers_, makeEmit(retired, *rt), virtualMicClaim_);
  if (!built) {
    log::error(Log::capture(), "the capture graph could not be rebuilt: %1",
               pub(toString(built.error())));
    std::optional<EventProducer> producer;
    {
      std::lock_guard lock(lock_);
      // If a stop() came in during the build, it already took the producer, and a run ended on
      // purpose must not report a lost source.
      if (state_ == State::running && token_ == token) {
        state_ = State::stopped;
        producer = std::move(continuation_);
        continuation_.reset();
        rtProducer_.reset();
      }
    }
    if (producer) {
      producer->yield(AudioEvent{AudioEvent::SourceLost{}});
      producer->finish();
    }
    rt->finish();
    return;
  }
  bool installed = false;
  std::optional<EventProducer> producer;
  {
    std::lock_guard lock(lock_);
    // The state alone would not do: after a stop and a new start it can be running again, but
    // under another token.
    if (state_ == State::running && token_ == token) {
      installLocked(*built, interpreter, microphone);
      producer = continuation_;
      installed = true;
    }
  }
  if (!installed) {
    built->teardown();
    return;
  }
  // One rebuild may serve several reasons but logs a single one: restart wins over output, and
  // output over mode.
  const auto has = [&](Reason r) { return std::ranges::find(reasons, r) != reasons.end(); };
  MacCaptureLog::record(MacCaptureLog::CaptureGraphRebuilt{has(Reason::restart)  ? Reason::restart
                                                           : has(Reason::output) ? Reason::output
                                                                                 : Reason::mode});
  announceInstalled(producer ? &*producer : nullptr, interpreter, microphone,
                    built->toThemConnected);
  // No extra scheduling is needed here, because reasons that came during the build found the state
  // running and scheduled themselves.
  catchUpAfterInstall(interpreter, microphone, false);
}

// The caller holds lock_. What was built is recorded apart from what is wanted, in mode_ and
// microphoneEnabled_, and the difference between the two decides later whether a rebuild is due.
void MacCaptureGraph::installLocked(const MacCapturePipeline& built, bool interpreter,
                                    bool microphone) {
  pipeline_ = built;
  builtInterpreter_ = interpreter;
  builtMicrophone_ = microphone;
  toThemConnected_ = built.toThemConnected;
  // No callback count equals -1, so the first monitor tick after an install does not take the new
  // tap for idle, even at 0 callbacks.
  lastTapCallbacks_ = -1;
  tapQuietTicks_ = 0;
  tapStallReported_ = false;
}

void MacCaptureGraph::announceInstalled(const EventProducer* producer, bool interpreter,
                                        bool microphone, bool toThemConnected) {
  // The echo path goes to the run's own event stream, whereas the virtual microphone state goes to
  // a stream that belongs to the graph and outlasts runs.
  if (producer != nullptr) yieldEchoPath(*producer, microphone);
  if (interpreter) announceVirtualMic(toThemConnected);
}

void MacCaptureGraph::catchUpAfterInstall(bool interpreter, bool microphone, bool started) {
  // Catches changes made during the build. If the microphone was switched on while starting, the
  // settings differ and a rebuild is requested. If it was switched on and off again, the stored
  // mode reason still schedules one, which then finds nothing to do.
  bool modeChanged = false;
  {
    std::lock_guard lock(lock_);
    modeChanged = mode_.interpreter != interpreter || microphoneEnabled_ != microphone;
    // While starting, a restart or output change only queues its reason; it must not be lost.
    if (started && !modeChanged && !pendingReasons_.empty() && !rebuildScheduled_) {
      scheduleRebuildLocked();
    }
  }
  // Called after the scope ends because requestRebuild() takes lock_ itself.
  if (modeChanged) requestRebuild(Reason::mode);
}

// ---- Listeners

void MacCaptureGraph::onOutputChange() {
  {
    std::lock_guard lock(lock_);
    if (state_ == State::stopped) return;
  }
  const OutputKind kind = OutputKindPolicy::classify(seams_.outputTransport());
  OutputKind previous;
  {
    std::lock_guard lock(lock_);
    // Stored before the request below, since the rebuild takes its kind from this member. A switch
    // between two devices of the same kind still rebuilds but is not announced.
    previous = std::exchange(currentOutputKind_, kind);
  }
  // The rebuild is asked for before the kind is told, so whoever hears the kind finds the
  // rebuild already under way.
  requestRebuild(Reason::output);
  if (kind != previous) {
    outputKindContinuation_.yield(kind);
    logEchoPath(kind);
  }
}

void MacCaptureGraph::onVirtualMicChange(bool present) {
  bool connected = false;
  {
    std::lock_guard lock(lock_);
    // Each new signal outdates the retry in progress, including one that says the device has gone.
    virtualMicRetry_.cancel();
    if (state_ != State::running || !mode_.interpreter || !pipeline_) return;
    connected = toThemConnected_;
  }
  if (present == connected) return;
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  auto control = controlQueue_;
  if (!present) {
    control->submit([weak] {
      if (auto graph = weak.lock()) graph->connectVirtualMicOnControl(false);
    });
    return;
  }
  Clock* clock = &clock_;
  auto retry =
      TaskHandle::start([weak, clock, control](CancellationToken token) -> QCoro::Task<void> {
        // Every try is a separate job on the control queue, so a stop or rebuild can get in
        // between tries.
        for (int attempt = 0;; ++attempt) {
          if (token.isCancelled() || weak.expired()) co_return;
          auto connectJob = [weak] {
            auto graph = weak.lock();
            return graph && graph->connectVirtualMicOnControl(true);
          };
          const bool connected = co_await control->run(std::move(connectJob));
          if (connected || token.isCancelled()) co_return;
          auto stallJob = [weak] {
            auto graph = weak.lock();
            // A vanished graph counts as stalled, which ends the loop.
            if (!graph) return true;
            std::optional<MacCapturePipeline> pipeline;
            {
              std::lock_guard lock(graph->lock_);
              pipeline = graph->pipeline_;
            }
            // Without an installed pipeline this is false, so the tries go on up to the limit, and
            // a rebuild in progress does not end them.
            return pipeline && pipeline->virtualMicStalled();
          };
          const bool stalled = co_await control->run(std::move(stallJob));
          if (attempt == kRetryAttempts || stalled) co_return;
          // The result can be ignored, because the head of the loop tests the token again.
          co_await sleep(*clock, kRetryPause, token);
        }
      });
  std::lock_guard lock(lock_);
  virtualMicRetry_ = std::move(retry);
}

bool MacCaptureGraph::connectVirtualMicOnControl(bool connect) {
  std::optional<MacCapturePipeline> pipeline;
  {
    // Runs as a queued job, so the run may have ended or the mode changed since it was submitted.
    // The lock is dropped before the pipeline call, which may block while an engine starts or
    // stops.
    std::lock_guard lock(lock_);
    if (state_ == State::running && mode_.interpreter) pipeline = pipeline_;
  }
  if (!pipeline) return false;
  const bool result = pipeline->setVirtualMicConnected(connect);
  if (!connect) renderers_->toThem.speech.stop();
  {
    std::lock_guard lock(lock_);
    toThemConnected_ = result;
  }
  announceVirtualMic(result);
  if (result) MacCaptureLog::record(MacCaptureLog::InterpreterToThemConnected{});
  // True means the requested state was reached, so a successful disconnect, where result is false,
  // also gives true.
  return result == connect;
}

void MacCaptureGraph::announceVirtualMic(bool value) {
  {
    std::lock_guard lock(lock_);
    // Repeated values are dropped, and the empty state left by start() differs from both true and
    // false. The yield follows outside the lock.
    if (announcedVirtualMic_ == value) return;
    announcedVirtualMic_ = value;
  }
  virtualMicContinuation_.yield(value);
}

// ---- Monitor

void MacCaptureGraph::startMonitor() {
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  Clock* clock = &clock_;
  controlQueue_->submit([weak, clock] {
    auto self = weak.lock();
    if (!self) return;
    self->monitorTask_ =
        TaskHandle::start([weak, clock](CancellationToken token) -> QCoro::Task<void> {
          while (co_await sleep(*clock, kMonitorPeriod, token)) {
            if (auto graph = weak.lock()) {
              graph->monitorTick();
            } else {
              co_return;
            }
          }
        });
  });
}

// Looks for two separate conditions: a tap that calls back but delivers only zeros, which may mean
// a denied permission, and a tap that has stopped calling back. Copies of the pipeline and
// producer are used so that the queries run without lock_.
void MacCaptureGraph::monitorTick() {
  std::optional<MacCapturePipeline> pipeline;
  std::optional<EventProducer> producer;
  {
    std::lock_guard lock(lock_);
    if (state_ != State::running || !pipeline_ || !continuation_) return;
    pipeline = pipeline_;
    producer = continuation_;
  }
  const auto stats = pipeline->tapStats();
  // Where the seam does not provide the test, silence is taken as a possible sign of denial.
  const bool silenceMayMeanDenied =
      !seams_.silentTapMayMeanDenied || seams_.silentTapMayMeanDenied();
  bool askPlaying = false;
  bool tapIdle = false;
  {
    std::lock_guard lock(lock_);
    if (stats.heardAudio) heardAudio_ = true;
    // Needs 10000 ms of zeros and no audio heard so far. A tap at 9000 ms is not yet suspect, and
    // once any audio was heard, later silence is no longer read as a denial.
    askPlaying = silenceMayMeanDenied && !permissionReported_ && stats.callbacks > 0 &&
                 stats.zeroMilliseconds >= 10000 && !heardAudio_;
    tapIdle = stats.callbacks == lastTapCallbacks_;
    lastTapCallbacks_ = stats.callbacks;
  }
  // Other processes are queried only when one of the two suspicions exists, and outside the lock.
  const bool othersPlaying = (askPlaying || tapIdle) && seams_.anyProcessPlaying();
  bool tapStopped = false;
  {
    std::lock_guard lock(lock_);
    // A tap that stops calling back is fed silence by the idle feeder and would otherwise look
    // like a quiet room for ever. It counts as stopped only while another process plays: with
    // nothing to tap, a tap may rightly go without callbacks.
    tapQuietTicks_ = tapIdle && othersPlaying ? tapQuietTicks_ + 1 : 0;
    // The count falls back to 0 as soon as a callback arrives or nothing else plays, so it
    // measures an unbroken stall. The flag limits the report to one per installed pipeline.
    if (tapQuietTicks_ >= tapStallTicks && !tapStallReported_) {
      tapStallReported_ = true;
      tapStopped = true;
    }
  }
  if (askPlaying && othersPlaying) {
    {
      std::lock_guard lock(lock_);
      // An install does not clear this, so the denial is reported once and not again after each
      // rebuild.
      permissionReported_ = true;
    }
    MacCaptureLog::record(MacCaptureLog::PermissionDenied{});
    producer->yield(AudioEvent{AudioEvent::Failed{AudioError::permissionDenied()}});
  }
  if (auto failure = pipeline->conversionFailure()) {
    producer->yield(AudioEvent{AudioEvent::Failed{*failure}});
  }
  if (tapStopped) {
    log::error(Log::capture(), "the system audio tap stopped calling back");
    // Unlike a failed rebuild, this leaves the stream open and the pipeline in place.
    producer->yield(AudioEvent{AudioEvent::SourceLost{}});
  }
}

// ---- Microphone

QCoro::Task<std::expected<void, AudioError>> MacCaptureGraph::setMicrophoneEnabled(bool enabled) {
  // Stopped, the wish is only stored for the next start. Starting, it is stored and a rebuild
  // follows the install. Running, the microphone is switched inside the live pipeline on the
  // control queue, without a rebuild.
  State state;
  {
    std::lock_guard lock(lock_);
    state = state_;
    if (state == State::stopped) {
      microphoneEnabled_ = enabled;
      co_return std::expected<void, AudioError>{};
    }
  }
  // Permission is needed only for switching on; switching off always goes through.
  if (enabled && !seams_.microphoneAuthorized()) {
    co_return std::unexpected(AudioError::permissionDenied());
  }
  if (state == State::starting) {
    {
      std::lock_guard lock(lock_);
      microphoneEnabled_ = enabled;
    }
    requestRebuild(Reason::mode);
    co_return std::expected<void, AudioError>{};
  }
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  auto switchJob = [weak, enabled]() -> std::expected<void, AudioError> {
    auto self = weak.lock();
    if (!self) return {};
    std::optional<MacCapturePipeline> pipeline;
    bool built = false;
    {
      std::lock_guard lock(self->lock_);
      // Tested again on the queue, because a stop or rebuild may have taken the pipeline since the
      // first look at the state.
      if (self->state_ == State::running && self->pipeline_) {
        pipeline = self->pipeline_;
        self->microphoneEnabled_ = enabled;
        built = self->builtMicrophone_;
      } else {
        self->microphoneEnabled_ = enabled;
      }
    }
    if (!pipeline) {
      self->requestRebuild(Reason::mode);
      return {};
    }
    // The pipeline already has this setting, so there is no switch, log entry or new echo path
    // event.
    if (built == enabled) return {};
    if (auto switched = pipeline->setMicrophone(enabled); !switched) {
      std::lock_guard lock(self->lock_);
      // Goes back to what the pipeline really has. Otherwise the next rebuild would try the failed
      // setting again.
      self->microphoneEnabled_ = self->builtMicrophone_;
      return switched;
    }
    std::optional<EventProducer> producer;
    {
      std::lock_guard lock(self->lock_);
      // Keeps the record in step with the switched pipeline, so that a later mode-only rebuild
      // does not see a difference.
      self->builtMicrophone_ = enabled;
      producer = self->continuation_;
    }
    MacCaptureLog::record(MacCaptureLog::MicToggle{enabled});
    if (producer) self->yieldEchoPath(*producer, enabled);
    return {};
  };
  co_return co_await controlQueue_->run(std::move(switchJob));
}

// ---- Interpreter output and ducking

bool MacCaptureGraph::effectiveSpeaking(InterpreterRoute route) const {
  if (route == InterpreterRoute::toMe) return toMeSpeaking_;
  // When the user's own speech is read out in interpreter mode, the original voice on this route
  // counts as spoken over all the time, also between two readings.
  return (mode_.interpreter && mode_.readsMine) || toThemReading_;
}

void MacCaptureGraph::snapToThemIfReadingMine(Duration now) {
  if (mode_.interpreter && mode_.readsMine) {
    envelopes_[InterpreterRoute::toThem].snap(true, now);
  }
}

void MacCaptureGraph::applyEnvelopesLocked(Duration now) {
  // The caller holds lock_. The gains are shared with the audio callbacks through the renderers,
  // and a route without an envelope gets 1.0, which leaves the original unchanged.
  for (const auto route : kInterpreterRoutes) {
    auto& gain = route == InterpreterRoute::toMe ? renderers_->toMe.gain : renderers_->toThem.gain;
    const auto it = envelopes_.find(route);
    gain.store(it == envelopes_.end() ? 1.0f : it->second.gain(now));
  }
}

// The caller holds lock_. The gains are applied at once, then a single loop follows the envelopes.
// A change at tick 30 resets the counter, so the running loop goes on for 50 more ticks instead of
// a second loop starting.
void MacCaptureGraph::startRampLocked() {
  applyEnvelopesLocked(seams_.now());
  rampTicks_ = 0;
  if (rampRunning_) return;
  rampRunning_ = true;
  std::weak_ptr<MacCaptureGraph> weak = weak_from_this();
  Clock* clock = &clock_;
  controlQueue_->submit([weak, clock] {
    auto self = weak.lock();
    if (!self) return;
    self->rampTask_ =
        TaskHandle::start([weak, clock](CancellationToken token) -> QCoro::Task<void> {
          while (co_await sleep(*clock, kRampPeriod, token)) {
            auto graph = weak.lock();
            if (!graph) co_return;
            std::lock_guard lock(graph->lock_);
            graph->applyEnvelopesLocked(graph->seams_.now());
            if (++graph->rampTicks_ >= kRampTicks) {
              // Cleared under the same lock in which startRampLocked() tests it, so a new change
              // either extends this loop or finds it ended and starts another.
              graph->rampRunning_ = false;
              co_return;
            }
          }
        });
  });
}

QCoro::Task<bool> MacCaptureGraph::play(SynthesizedSpeech speech, InterpreterRoute route) {
  // The output side runs at 48 kHz and nothing here converts, so speech at another rate is refused
  // instead of played at the wrong speed.
  if (speech.sampleRate != 48000.0) {
    MacCaptureLog::record(MacCaptureLog::RouteError{route, QStringLiteral("sample_rate")});
    co_return false;
  }
  bool playable = false;
  {
    std::lock_guard lock(lock_);
    playable = state_ == State::running && mode_.interpreter &&
               (route == InterpreterRoute::toMe || toThemConnected_);
  }
  if (!playable) {
    MacCaptureLog::record(MacCaptureLog::RouteError{route, route == InterpreterRoute::toThem
                                                               ? QStringLiteral("not_connected")
                                                               : QStringLiteral("not_running")});
    co_return false;
  }
  // This copy lives in the coroutine frame and keeps the speech buffer alive while playback is
  // awaited, even if the graph goes away.
  auto renderers = renderers_;
  auto& buffer =
      route == InterpreterRoute::toMe ? renderers->toMe.speech : renderers->toThem.speech;
  co_return co_await buffer.play(std::move(speech.samples));
}

QCoro::Task<void> MacCaptureGraph::setSpeaking(bool speaking, InterpreterRoute route) {
  std::lock_guard lock(lock_);
  if (route == InterpreterRoute::toThem) {
    toThemReading_ = speaking;
  } else {
    toMeSpeaking_ = speaking;
  }
  // The envelope gets the effective state, not the argument. With interpreter mode and readsMine
  // on, the end of a "to them" reading passes false here, yet the route stays ducked.
  envelopes_[route].setSpeaking(effectiveSpeaking(route), seams_.now());
  startRampLocked();
  co_return;
}

QCoro::Task<void> MacCaptureGraph::setReadsMine(bool readsMine) {
  std::lock_guard lock(lock_);
  mode_.readsMine = readsMine;
  // Affects the ducking only, so no rebuild is requested.
  envelopes_[InterpreterRoute::toThem].setSpeaking(effectiveSpeaking(InterpreterRoute::toThem),
                                                   seams_.now());
  startRampLocked();
  co_return;
}

QCoro::Task<void> MacCaptureGraph::stop(InterpreterRoute route) {
  (route == InterpreterRoute::toMe ? renderers_->toMe.speech : renderers_->toThem.speech).stop();
  // With its speech cut, the route no longer counts as speaking, so the original may return to its
  // level.
  co_await setSpeaking(false, route);
}

QCoro::Task<void> MacCaptureGraph::stopAll() {
  // Speech is stopped before the lock is taken, and the lock is released between the routes.
  for (const auto route : kInterpreterRoutes) {
    (route == InterpreterRoute::toMe ? renderers_->toMe.speech : renderers_->toThem.speech).stop();
    std::lock_guard lock(lock_);
    if (route == InterpreterRoute::toThem) {
      toThemReading_ = false;
    } else {
      toMeSpeaking_ = false;
    }
    envelopes_[route].setSpeaking(effectiveSpeaking(route), seams_.now());
    startRampLocked();
  }
  co_return;
}

QCoro::Task<void> MacCaptureGraph::setOriginalLevel(InterpreterOriginalLevel level) {
  std::lock_guard lock(lock_);
  mode_.originalLevel = level;
  // One time stamp serves both envelopes, so their level changes begin together.
  const Duration now = seams_.now();
  for (const auto route : kInterpreterRoutes) envelopes_[route].setLevel(level, now);
  startRampLocked();
  co_return;
}

QCoro::Task<void> MacCaptureGraph::setInterpreterMode(bool on) {
  {
    std::lock_guard lock(lock_);
    if (mode_.interpreter == on) co_return;
    mode_.interpreter = on;
    // The effective state of this route depends on the interpreter flag just changed, so the
    // envelope has to be told even though no speech started or ended.
    envelopes_[InterpreterRoute::toThem].setSpeaking(effectiveSpeaking(InterpreterRoute::toThem),
                                                     seams_.now());
    startRampLocked();
  }
  // On a stopped graph this does nothing, and the next start() picks up the stored mode.
  requestRebuild(Reason::mode);
}

}  // namespace quor
