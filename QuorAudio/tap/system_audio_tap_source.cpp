/*
 * Turns the platform's system tap into a stream of audio events. Sound passes from the audio
 * callback through TapIO, which copies, converts and cuts it, into a ring that a pump on the tap
 * queue empties into the event stream. A timer on the control queue submits a check to the tap
 * queue each second. State builds and replaces pipelines on the control queue; its lock guards the
 * session and the token by which a stop cancels a start still building.
 */
#include "QuorAudio/tap/system_audio_tap_source.h"

#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "core/async/realtime_stream.h"
#include "core/async/sleep.h"
#include "core/async/task.h"
#include "core/log/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace quor {

namespace {

using namespace std::chrono_literals;

using Continuation = AudioEventStream::Continuation;

constexpr auto kCancelledText = "the capture start was cancelled";
// The block size asked of the platform, 10 ms at 48 kHz; copy() works out the real size of each
// list.
constexpr std::int64_t kTapBlockFrames = 480;
// Ten seconds of chunks between the audio thread and the tap queue.
constexpr std::size_t kChunkRing = 100;

// What one tap delivers. The audio thread copies, converts and cuts chunks and hands them to the
// tap queue through a lock-free ring; the tap queue tracks the levels, yields the events and
// runs the check.
struct TapIO {
  Continuation continuation;
  std::optional<RealtimeStream<AudioChunk>::Producer> chunks;
  std::unique_ptr<PCMConverter> converter;
  std::unique_ptr<PCMChunker> chunker;
  // One plane per buffer of the tap's list, each holding a second of audio.
  std::vector<std::vector<std::byte>> planes;
  // These point into planes, which therefore must not be resized after configure().
  std::vector<AudioBufferView> views;
  std::uint32_t capacity = 0;
  std::uint32_t frameLength = 0;
  std::int64_t bytesPerFrame = 0;
  std::int64_t sampleRate = 0;

  // Audio thread; the check reads them.
  std::atomic<std::int64_t> callbacks{0};
  std::int64_t conversionFailures = 0;
  std::atomic<std::int64_t> failingMilliseconds{0};
  std::atomic<bool> reportedConversionFailure{false};
  // Tap queue.
  std::int64_t zeroMilliseconds = 0;
  bool heardAudio = false;
  bool reportedPermissionDenied = false;

  std::mutex retired;
  // Never goes back to false: a rebuild makes a new TapIO instead.
  bool isRetired = false;

  // Allocates everything receive() writes into, so it must succeed before the stream starts.
  // Stereo float32 at 48 kHz takes two planes of 192,000 bytes when planar and one of 384,000 when
  // interleaved.
  std::expected<void, AudioError> configure(const PcmFormat& format) {
    const bool copyable =
        format.sampleType == PcmSampleType::float32 || format.sampleType == PcmSampleType::int16;
    const int perBuffer = format.interleaved ? format.channels : 1;
    bytesPerFrame = std::int64_t(perBuffer) * format.bytesPerSample();
    if (!copyable || format.channels < 1 || bytesPerFrame == 0) {
      return std::unexpected(AudioError::configuration(
          QStringLiteral("the tap delivers a format this source cannot copy")));
    }
    // Checked before the rate becomes an integer, a conversion that is undefined for NaN and
    // infinity. The lower bound also keeps receive() from dividing by zero.
    if (!std::isfinite(format.sampleRate) || format.sampleRate < 1 ||
        format.sampleRate > 1'000'000) {
      return std::unexpected(
          AudioError::configuration(QStringLiteral("the tap's buffer could not be allocated")));
    }
    capacity = std::uint32_t(std::ceil(format.sampleRate));
    const int bufferCount = format.interleaved ? 1 : format.channels;
    planes.assign(std::size_t(bufferCount),
                  std::vector<std::byte>(std::size_t(capacity) * std::size_t(bytesPerFrame)));
    views.assign(std::size_t(bufferCount), AudioBufferView{});
    for (std::size_t i = 0; i < views.size(); ++i) {
      views[i].data = planes[i].data();
      views[i].channels = std::uint32_t(perBuffer);
    }
    auto made = PCMConverter::create(format, capacity);
    if (!made) {
      return std::unexpected(AudioError::configuration(
          QStringLiteral("the tap's format cannot be converted to 16 kHz mono")));
    }
    converter = std::move(*made);
    sampleRate = std::int64_t(format.sampleRate);
    return {};
  }

  // IO callback.
  void receive(const PcmBufferList& list) {
    // Counted even when copy() refuses the list: check() only asks whether the tap calls back at
    // all.
    callbacks.fetch_add(1, std::memory_order_relaxed);
    if (!copy(list)) return;
    const PcmBufferList copied{std::span<const AudioBufferView>(views), frameLength};
    const auto converted = converter->convert(copied);
    if (!converted) {
      conversionFailures += 1;
      // 480 frames at 48 kHz add 10 ms, so a hundred failed blocks with no good one between them
      // reach the limit of one second.
      failingMilliseconds.fetch_add(std::int64_t(frameLength) * 1000 / sampleRate,
                                    std::memory_order_relaxed);
      return;
    }
    chunker->append(*converted);
    // One good block ends the failing stretch and lets check() report the next one.
    failingMilliseconds.store(0, std::memory_order_relaxed);
    reportedConversionFailure.store(false, std::memory_order_relaxed);
  }

  // The first buffer decides the frame count: 3840 bytes at 8 per frame are 480 frames. On false,
  // frameLength and the views keep the values of the last copy.
  bool copy(const PcmBufferList& list) {
    if (list.buffers.empty()) return false;
    const auto& first = list.buffers[0];
    if (first.data == nullptr || first.byteSize == 0) return false;
    const auto frames = std::int64_t(first.byteSize) / bytesPerFrame;
    // The planes hold one second, so a longer list is dropped whole.
    if (frames == 0 || frames > capacity) return false;
    const auto bytes = std::size_t(frames * bytesPerFrame);
    const auto count = std::min(list.buffers.size(), planes.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (list.buffers[i].data == nullptr) continue;
      // A buffer shorter than the first is read only to its own end.
      std::memcpy(planes[i].data(), list.buffers[i].data,
                  std::min<std::size_t>(bytes, list.buffers[i].byteSize));
    }
    frameLength = std::uint32_t(frames);
    for (auto& view : views) view.byteSize = std::uint32_t(bytes);
    return true;
  }

  // Tap queue, for each chunk out of the ring.
  void deliver(AudioChunk chunk) {
    // Only an exact zero counts as silence. heardAudio stays set for the life of this TapIO, so
    // one audible chunk rules out a later report of denied permission.
    if (chunk.rms != 0) {
      zeroMilliseconds = 0;
      heardAudio = true;
    } else {
      zeroMilliseconds += chunk.durationMs;
    }
    continuation.yield(AudioEvent{AudioEvent::Chunk{std::move(chunk)}});
  }

  bool retiredNow() {
    std::lock_guard lock(retired);
    return isRetired;
  }

  // Tap queue, once a second.
  void check(bool playing) {
    if (retiredNow()) return;
    // Silence alone proves nothing, since a computer on which nothing plays is silent too. The tap
    // must also be calling back, have heard nothing since it was built, and another process must
    // be playing. At 100 ms a chunk the limit takes a hundred silent chunks.
    if (!heardAudio && callbacks.load(std::memory_order_relaxed) > 0 &&
        zeroMilliseconds >= SystemAudioTapSource::deniedAfterMilliseconds && playing &&
        !reportedPermissionDenied) {
      reportedPermissionDenied = true;
      continuation.yield(AudioEvent{AudioEvent::Failed{AudioError::permissionDenied()}});
    }
    const std::int64_t failing = failingMilliseconds.load(std::memory_order_relaxed);
    // The flag is exchanged only once the limit is reached, so a failing stretch is reported once,
    // until receive() clears the flag.
    if (failing >= SystemAudioTapSource::conversionFailureMilliseconds &&
        !reportedConversionFailure.exchange(true, std::memory_order_relaxed)) {
      const QString text = QStringLiteral("the tap's audio could not be converted for ") +
                           QString::number(failing / 1000) + QStringLiteral(" s");
      continuation.yield(AudioEvent{AudioEvent::Failed{AudioError::captureFailed(text)}});
    }
  }
};

// Once its pump has started, a pipeline goes through tearDown() before it is dropped.
struct Pipeline {
  std::shared_ptr<TapIO> io;
  std::unique_ptr<AudioIoStream> stream;
  TaskHandle timer;
  TaskHandle pump;
  bool isTornDown = false;
};

// The continuation stays the same across rebuilds while the pipeline is exchanged. With isLive
// false, an output change still queued rebuilds nothing.
struct Session {
  Continuation continuation;
  std::unique_ptr<Pipeline> pipeline;
  bool isLive = true;
  std::unique_ptr<AudioPlatformWatch> outputListener;
};

}  // namespace

struct SystemAudioTapSource::State : std::enable_shared_from_this<SystemAudioTapSource::State> {
  State(std::shared_ptr<AudioPlatform> p, Clock& c, SerialExecutor& q, SerialExecutor& t)
      : platform(std::move(p)), clock(c), control(q), tap(t) {}

  std::shared_ptr<AudioPlatform> platform;
  Clock& clock;
  SerialExecutor& control;
  SerialExecutor& tap;

  // Guards the token and the stored session. Off the control queue it must be released before
  // tearDown(), which waits for that queue, where outputChanged() may be waiting for this lock.
  std::mutex lock;
  // Raised by each start() and stop(). From 0, start() makes it 1 through its own stop() and then
  // takes 2; a stop() during the build makes it 3, and begin() sees the mismatch.
  std::int64_t token = 0;
  std::unique_ptr<Session> session;

  // Control queue.
  std::expected<std::unique_ptr<Pipeline>, AudioError> makePipeline(const Continuation& events) {
    auto io = std::make_shared<TapIO>();
    io->continuation = events;
    SystemTapCallbacks callbacks;
    // The callback shares ownership of the TapIO, which thus lives at least as long as the
    // callback does.
    callbacks.io = [io](const PcmBufferList& list) { io->receive(list); };
    auto opened =
        platform->openSystemTap(SystemTapOptions{false, kTapBlockFrames}, std::move(callbacks));
    if (!opened) return std::unexpected(opened.error());
    auto pipeline = std::make_unique<Pipeline>();
    pipeline->io = io;
    pipeline->stream = std::move(*opened);
    // Buffer, converter and chunker exist before the tap runs.
    if (auto configured = io->configure(pipeline->stream->format()); !configured) {
      return std::unexpected(configured.error());
    }
    auto ring = RealtimeStream<AudioChunk>::make(kChunkRing);
    io->chunks = ring.second;
    // A raw pointer, because the TapIO owns the chunker and so this lambda; a shared one would
    // form a cycle that is never freed.
    TapIO* raw = io.get();
    io->chunker =
        std::make_unique<PCMChunker>(samplesPerChunk, [raw](std::span<const std::int16_t> samples) {
          raw->chunks->yield(AudioChunk::fromSamples(samples));
        });
    // Started before the stream, so that a reader is waiting for the first chunk. From here on a
    // failure has to go through tearDown().
    startPump(*pipeline, std::move(ring.first));
    if (auto started = pipeline->stream->start(); !started) {
      tearDown(*pipeline);
      return std::unexpected(started.error());
    }
    startTimer(*pipeline);
    return pipeline;
  }

  void startPump(Pipeline& pipeline, RealtimeStream<AudioChunk> ring) {
    auto shared = std::make_shared<RealtimeStream<AudioChunk>>(std::move(ring));
    std::weak_ptr<TapIO> weakIo = pipeline.io;
    // Starts the coroutine on the tap queue and returns once pipeline.pump is set, which is why
    // the pipeline can be captured by reference.
    tap.runSync([&pipeline, shared, weakIo] {
      pipeline.pump =
          TaskHandle::start([shared, weakIo](CancellationToken token) -> QCoro::Task<void> {
            while (auto chunk = co_await shared->next(token)) {
              // Locked anew for each chunk, so a waiting pump does not keep the TapIO alive.
              // Chunks still in the ring after retirement are dropped.
              auto io = weakIo.lock();
              if (!io || io->retiredNow()) co_return;
              io->deliver(std::move(*chunk));
            }
          });
    });
  }

  // Control queue: the timer's sleeps resume here.
  void startTimer(Pipeline& pipeline) {
    std::weak_ptr<TapIO> weakIo = pipeline.io;
    std::shared_ptr<AudioPlatform> shared = platform;
    Clock* time = &clock;
    SerialExecutor* queue = &tap;
    // The tap queue outlives the body: the source stops it only after every pipeline is gone.
    pipeline.timer = TaskHandle::start(
        [weakIo, shared, time, queue](CancellationToken token) -> QCoro::Task<void> {
          const Instant first = time->now() + 1s;
          for (std::int64_t firing = 0;; ++firing) {
            // Counted from a fixed start so that late wake-ups do not add up: firing 2 is due
            // three seconds after the timer began, however late firing 1 ran.
            const Instant due = first + firing * Duration(1s);
            if (!co_await sleepUntil(*time, due, token)) co_return;
            auto io = weakIo.lock();
            if (!io || io->retiredNow()) co_return;
            // Asked on the control queue; only the answer travels to the tap queue, where the
            // level counters live.
            const bool playing = shared->anyOtherProcessPlaying();
            std::weak_ptr<TapIO> later = io;
            queue->submit([later, playing] {
              if (auto checked = later.lock()) checked->check(playing);
            });
          }
        });
  }

  // Once; later calls do nothing. The chunk being filled is dropped.
  void tearDown(Pipeline& pipeline) {
    if (pipeline.isTornDown) return;
    pipeline.isTornDown = true;
    // Each task is cancelled on the queue it runs on. Jobs of the control queue reach this line
    // too, so runSync has to work when called from its own queue.
    control.runSync([&pipeline] { pipeline.timer.cancel(); });
    {
      // Retired before the stream stops, so that the pump and any queued check give up from here
      // on. The last runSync below waits for a delivery already under way.
      std::lock_guard retired(pipeline.io->retired);
      pipeline.io->isRetired = true;
    }
    pipeline.stream->stop();
    pipeline.stream.reset();
    tap.runSync([&pipeline] { pipeline.pump.cancel(); });
  }

  void endSession(std::unique_ptr<Session> ended) {
    if (!ended) return;
    // The listener goes first, so that it queues no further rebuild; the continuation is finished
    // last, when the pipeline has stopped yielding.
    ended->outputListener.reset();
    if (ended->pipeline) tearDown(*ended->pipeline);
    ended->continuation.finish();
  }

  // Control queue, on a change of the default output.
  void outputChanged() {
    // Held for the whole rebuild, so a stop() that comes in meanwhile waits and then takes the
    // pipeline that resulted. Work on the tap queue must not take this lock, because tearDown()
    // waits for that queue here.
    std::lock_guard held(lock);
    if (!session || !session->isLive) return;
    // Built before the old tap is torn down, so the two overlap briefly instead of leaving a gap.
    auto fresh = makePipeline(session->continuation);
    if (fresh) {
      auto old = std::move(session->pipeline);
      session->pipeline = std::move(*fresh);
      tearDown(*old);
      return;
    }
    log::error(Log::audio(), "the system audio tap could not be rebuilt: %1",
               pub(toString(fresh.error())));
    // The dead session stays stored, its event stream unfinished, until stop() or the destructor
    // ends it; the second tearDown() then does nothing.
    session->isLive = false;
    tearDown(*session->pipeline);
    session->continuation.yield(AudioEvent{AudioEvent::SourceLost{}});
  }

  std::unique_ptr<AudioPlatformWatch> watchOutput() {
    // The state owns the session and the session owns the watch, so a strong pointer here would
    // keep the state alive in a cycle.
    std::weak_ptr<State> weak = weak_from_this();
    return platform->watch(AudioPlatformSignal::defaultOutputChanged, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->control.submit([weak] {
        if (auto state = weak.lock()) state->outputChanged();
      });
    });
  }

  // Control queue: builds and, unless a stop came in meanwhile, keeps the session.
  std::optional<AudioError> begin(const Continuation& events, std::int64_t mine) {
    auto pipeline = makePipeline(events);
    if (!pipeline) {
      events.finish();
      return pipeline.error();
    }
    auto made = std::make_unique<Session>();
    made->continuation = events;
    made->pipeline = std::move(*pipeline);
    // A change signalled from here on queues behind this job, so outputChanged() finds the session
    // already stored.
    made->outputListener = watchOutput();
    {
      std::lock_guard held(lock);
      // Compared and stored under one lock: a stop() either finds the session or has already
      // changed the token.
      if (token == mine) {
        session = std::move(made);
        return std::nullopt;
      }
    }
    endSession(std::move(made));
    return AudioError::captureFailed(QString::fromLatin1(kCancelledText));
  }
};

SystemAudioTapSource::SystemAudioTapSource(std::shared_ptr<AudioPlatform> platform, Clock& clock)
    : control_(std::make_unique<SerialExecutor>(QString::fromLatin1(controlQueueName))),
      tap_(std::make_unique<SerialExecutor>(QString::fromLatin1(tapQueueName))),
      state_(std::make_shared<State>(std::move(platform), clock, *control_, *tap_)) {}

SystemAudioTapSource::~SystemAudioTapSource() {
  std::unique_ptr<Session> ended;
  {
    std::lock_guard held(state_->lock);
    ended = std::move(state_->session);
    if (ended) ended->isLive = false;
  }
  // Done while both queues exist, because tearDown() runs jobs on them. The control queue then
  // goes before the tap queue, to which its jobs submit work.
  state_->endSession(std::move(ended));
  state_.reset();
  // Waits for queued jobs; they find the state gone or the session ended.
  control_.reset();
  tap_.reset();
}

QCoro::Task<std::expected<AudioEventStream, AudioError>> SystemAudioTapSource::start() {
  co_await stop();
  auto state = state_;
  std::int64_t mine = 0;
  {
    std::lock_guard held(state->lock);
    mine = ++state->token;
  }
  // At 100 ms a chunk, 50 events are five seconds of sound.
  auto made = AudioEventStream::make(StreamBuffering::newest(eventBuffer));
  Continuation events = made.second;
  // Building blocks on the audio service; the control queue takes it off the caller's thread.
  // A named job: g++ 12 destroys lambda temporaries of a co_await expression twice.
  auto job = [state, events, mine] { return state->begin(events, mine); };
  auto running = control_->run(std::move(job));
  std::optional<AudioError> failure = co_await std::move(running);
  if (failure) {
    std::expected<AudioEventStream, AudioError> failed = std::unexpected(*failure);
    co_return failed;
  }
  std::expected<AudioEventStream, AudioError> started = std::move(made.first);
  co_return started;
}

QCoro::Task<void> SystemAudioTapSource::stop() {
  auto state = state_;
  std::unique_ptr<Session> ended;
  {
    std::lock_guard held(state->lock);
    // Raised even when there is no session, which is what cancels a start() still building.
    state->token += 1;
    ended = std::move(state->session);
    if (ended) ended->isLive = false;
  }
  state->endSession(std::move(ended));
  co_return;
}

QCoro::Task<SystemAudioPermission> SystemAudioTapSource::triggerPermissionPrompt() {
  co_return SystemAudioPermission::allowed;
}

void SystemAudioTapSource::drainQueues() {
  // The control queue comes first because its jobs submit checks to the tap queue, and the second
  // wait then covers those.
  control_->runSync([] {});
  tap_->runSync([] {});
}

}  // namespace quor
