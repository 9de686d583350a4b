/*
 * Runs a microphone engine and an output engine around one shared PassthroughSignal: the input
 * callback downmixes, resamples and writes the ring, and the output callback reads it through the
 * drift compensator. Starts, stops and reopenings run synchronously on queue_, and engine
 * notifications are posted to it, so the engine pointers and serials need no lock. Each engine
 * gets a serial, and its notifications count only while observed_ holds that serial. Building and
 * stopping the output is bounded in time. A failure after the start goes through fail, which tells
 * the handler and tears both engines down.
 */
#include "QuorAudio/virtualmic/virtual_mic_passthrough.h"

#include "QuorAudio/atomics/bounded_blocking_call.h"
#include "QuorAudio/dsp/signal_path.h"
#include "core/interpreter/virtual_mic.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <sys/prctl.h>

namespace quor {

namespace {

using Engine = VirtualMicPassthroughSeams::Engine;

AudioError failed(const char* text) { return AudioError::captureFailed(QString::fromLatin1(text)); }

// A stream with the watch that stands for its configuration-change notification.
class WatchedStream final : public AudioIoStream {
 public:
  // Takes over both the stream and the watch, so whoever holds the engine also keeps its
  // notification alive.
  WatchedStream(std::unique_ptr<AudioIoStream> stream, std::unique_ptr<AudioPlatformWatch> watch)
      : stream_(std::move(stream)), watch_(std::move(watch)) {}
  PcmFormat format() const override { return stream_->format(); }
  std::expected<void, AudioError> start() override { return stream_->start(); }
  void stop() override {
    // The watch goes before the stream, so a device change during the stop is no longer reported
    // for an engine on its way out.
    watch_.reset();
    stream_->stop();
  }
  void sync(const std::function<void()>& job) override { stream_->sync(job); }

 private:
  std::unique_ptr<AudioIoStream> stream_;
  std::unique_ptr<AudioPlatformWatch> watch_;
};

}  // namespace

PassthroughSignal::PassthroughSignal(std::int64_t maxFrames) : mono(maxFrames) {}

void PassthroughSignal::receive(const PcmBufferList& buffers) {
  // The result must fit the preallocated mono buffer, whose size is passed as the limit. A failed
  // or empty downmix drops the whole callback.
  const auto downmixed = downmixToMono(buffers.buffers, buffers.frames, mono.data(), mono.count());
  if (!downmixed || downmixed->empty()) return;
  std::span<const float> samples = *downmixed;
  if (resampler) {
    // At 44.1 kHz, 441 input frames become about 480 samples. The resampler may have nothing to
    // hand out yet, in which case nothing is queued.
    samples = resampler->resample(samples.data(), std::int64_t(samples.size()));
    if (samples.empty()) return;
  }
  ring.write(samples);
}

void PassthroughSignal::render(float* output, std::int64_t frames) {
  if (frames <= 0) return;
  // Equal blocks of at most 480 frames: a request just above a block (481) is not left with a
  // one-frame tail, which the compensator would serve as silence.
  const std::int64_t blocks = (frames + blockFrames - 1) / blockFrames;
  std::int64_t done = 0;
  for (std::int64_t i = 0; i < blocks; ++i) {
    // Dividing what is left by the blocks left spreads the remainder: 481 frames make 240 and 241,
    // and 961 make 320, 320 and 321. The last division is by one, so the request is always filled
    // to its end.
    const std::int64_t block = (frames - done) / (blocks - i);
    drift.pull(ring, output + done, block);
    done += block;
  }
}

VirtualMicPassthroughSeams VirtualMicPassthroughSeams::live(const VirtualMicProbe& probe) {
  VirtualMicPassthroughSeams seams;
  auto platform = probe.platform;
  // No platform, no default input, the device number 0 and a device without a description all give
  // no identifier, which callers treat as unknown.
  seams.defaultInputUID = [platform]() -> std::optional<QString> {
    if (!platform) return std::nullopt;
    const auto input = platform->defaultInputDevice();
    if (!input || *input == 0) return std::nullopt;
    const auto description = platform->device(*input);
    if (!description) return std::nullopt;
    return description->uid;
  };
  seams.outputDevice = [probe] { return probe.deviceID(); };
  // The timeout is in seconds and applies to one build or one stop of the output, so a reopening
  // that does both can take longer.
  seams.bounds = {10.0, [](AudioIoStream& engine) { engine.stop(); }};
  seams.makeMicEngine = [platform](
                            std::shared_ptr<PassthroughSignal> signal,
                            std::function<void()> changed) -> std::expected<Engine, AudioError> {
    if (!platform) return std::unexpected(failed("microphone"));
    // The default input, followed: a new default is a configuration change.
    auto stream = platform->openInput(
        std::nullopt, PassthroughSignal::blockFrames,
        [signal](const PcmBufferList& buffers) { signal->receive(buffers); }, std::move(changed));
    if (!stream) return std::unexpected(failed("microphone"));
    const PcmFormat format = (*stream)->format();
    if (format.sampleRate <= 0 || format.channels < 1 ||
        format.sampleType != PcmSampleType::float32) {
      return std::unexpected(failed("microphone"));
    }
    // The resampler is set up between opening and starting the stream, because receive uses it
    // without a lock once callbacks arrive. At 48 kHz one left from an earlier input must go, or
    // it would convert at the wrong rate.
    if (format.sampleRate != MonoResampler::outputSampleRate) {
      auto resampler = MonoResampler::create(signal->mono.count(), format.sampleRate);
      if (!resampler) return std::unexpected(toAudioError(resampler.error()));
      signal->resampler = std::move(*resampler);
    } else {
      signal->resampler.reset();
    }
    if (auto started = (*stream)->start(); !started) return std::unexpected(failed("microphone"));
    return Engine(std::move(*stream));
  };
  seams.makeOutputEngine = [probe](
                               AudioDeviceId device, std::shared_ptr<PassthroughSignal> signal,
                               std::function<void()> changed) -> std::expected<Engine, AudioError> {
    if (!probe.platform) return std::unexpected(failed("virtual mic"));
    auto stream = probe.platform->openOutput(
        device, PassthroughSignal::blockFrames,
        [signal](float* output, std::int64_t frames) { signal->render(output, frames); });
    if (!stream) return std::unexpected(failed("virtual mic"));
    // A pinned output hears of its device only through the device list: the device gone or
    // replaced is its configuration change.
    auto watch = probe.platform->watch(AudioPlatformSignal::devicesChanged,
                                       [probe, device, changed = std::move(changed)] {
                                         // An empty optional differs from any device number, so
                                         // this covers both the device being gone and its having
                                         // come back under another number.
                                         if (probe.deviceID() != device) changed();
                                       });
    auto engine = std::make_shared<WatchedStream>(std::move(*stream), std::move(watch));
    if (auto started = engine->start(); !started) {
      // Drops the watch too, so an engine that never ran cannot report a change.
      engine->stop();
      return std::unexpected(failed("virtual mic"));
    }
    return Engine(std::move(engine));
  };
  return seams;
}

std::shared_ptr<VirtualMicPassthrough> VirtualMicPassthrough::create(
    VirtualMicPassthroughSeams seams) {
  return std::shared_ptr<VirtualMicPassthrough>(new VirtualMicPassthrough(std::move(seams)));
}

VirtualMicPassthrough::VirtualMicPassthrough(VirtualMicPassthroughSeams seams)
    : seams_(std::move(seams)), signal_(std::make_shared<PassthroughSignal>(maxFrames)) {}

VirtualMicPassthrough::~VirtualMicPassthrough() = default;

// Returns only after the job has run, which is why the jobs below can write their results into the
// caller's locals by reference.
void VirtualMicPassthrough::runOnQueue(const std::function<void()>& job) { queue_.runSync(job); }

void VirtualMicPassthrough::setFailureHandler(std::function<void()> handler) {
  std::lock_guard lock(failureLock_);
  storedFailure_ = std::move(handler);
}

// With the virtual microphone as the default input the passthrough would record its own output. An
// unknown input does not count as a loop.
bool VirtualMicPassthrough::feedsItself() const {
  const auto uid = seams_.defaultInputUID ? seams_.defaultInputUID() : std::nullopt;
  return uid && *uid == VirtualMicStatus::deviceUID;
}

// The serial is bound into the callback, so a notification can be matched to its engine after that
// engine has been replaced. The weak pointer is locked again in the job, since the passthrough may
// go while the job is queued.
std::function<void()> VirtualMicPassthrough::observer(Side side, std::uint64_t serial) {
  std::weak_ptr<VirtualMicPassthrough> weak = weak_from_this();
  return [weak, side, serial] {
    auto self = weak.lock();
    if (!self) return;
    // Off the notifying thread, which may be the platform's only notification thread.
    self->queue_.submit([weak, side, serial] {
      if (auto s = weak.lock()) s->configurationChanged(side, serial);
    });
  };
}

void VirtualMicPassthrough::stopMicEngine() {
  // Forgetting the serial first makes notifications still queued for this engine void. Moving the
  // pointer out leaves micEngine_ empty, so a second call does nothing. Unlike the output's, this
  // stop has no time limit.
  observed_[mic] = 0;
  if (auto engine = std::move(micEngine_)) engine->stop();
}

std::expected<Engine, bool> VirtualMicPassthrough::buildOutput(AudioDeviceId device) {
  const std::uint64_t serial = ++nextSerial_;
  // The build may outlast the wait, so it works on copies of the seam and the signal. An engine
  // that arrives after the timeout is stopped by the last callback and never becomes
  // outputEngine_.
  auto built = BoundedBlockingCall::run(
      std::chrono::duration<double>(seams_.bounds.timeout),
      [make = seams_.makeOutputEngine, device, signal = signal_,
       changed = observer(output, serial)] { return make(device, signal, changed); },
      [stop = seams_.bounds.stop](Engine late) {
        if (late) stop(*late);
      });
  if (!built) {
    return std::unexpected(std::holds_alternative<BoundedBlockingCall::TimedOut>(built.error()));
  }
  // A change reported during the build is not lost: its job waits on the queue behind this one and
  // finds the serial in place.
  observed_[output] = serial;
  return std::move(*built);
}

bool VirtualMicPassthrough::stopOutputBounded(Engine engine) {
  if (!engine) return true;
  // The job holds its own reference, so the engine stays alive while an overdue stop is still at
  // work. The job itself always succeeds, so an error can only come from the bounded call.
  auto stopped = BoundedBlockingCall::run(
      std::chrono::duration<double>(seams_.bounds.timeout),
      [engine, stop = seams_.bounds.stop]() -> std::expected<void, AudioError> {
        stop(*engine);
        return {};
      });
  return stopped.has_value();
}

std::expected<void, AudioError> VirtualMicPassthrough::start() {
  std::expected<void, AudioError> result;
  runOnQueue([&] {
    // When already running, result keeps its default value, which is success.
    if (running_.load() != 0) return;
    if (feedsItself()) {
      logError(PassthroughErrorReason::feedbackLoop);
      result = std::unexpected(failed("feedback loop"));
      return;
    }
    // Drops what an earlier run left in the ring, so a new start does not open with old audio.
    // restartAfterInputChange leaves the ring alone.
    signal_->ring.clear();
    signal_->drift.unprime();
    const std::uint64_t micSerial = ++nextSerial_;
    auto mic = seams_.makeMicEngine(signal_, observer(Side::mic, micSerial));
    if (!mic || !*mic) {
      logError(PassthroughErrorReason::microphone);
      result = std::unexpected(failed("microphone"));
      return;
    }
    micEngine_ = std::move(*mic);
    // The local variable mic hides the enumerator of the same name, hence the qualified Side::mic.
    observed_[Side::mic] = micSerial;
    const auto device = seams_.outputDevice();
    if (!device) {
      // The microphone is already running at this point, so each later failure has to stop it
      // before returning.
      stopMicEngine();
      logError(PassthroughErrorReason::engine);
      result = std::unexpected(failed("virtual mic"));
      return;
    }
    auto out = buildOutput(*device);
    if (!out) {
      stopMicEngine();
      logError(out.error() ? PassthroughErrorReason::timeout : PassthroughErrorReason::engine);
      result = std::unexpected(failed("virtual mic"));
      return;
    }
    outputEngine_ = std::move(*out);
    running_.store(1);
    seams_.log(MacCaptureLog::PassthroughStart{});
  });
  return result;
}

bool VirtualMicPassthrough::stop() {
  bool clean = true;
  runOnQueue([&] {
    // Clearing both serials voids notifications already queued. The state is stopped from here on,
    // even if the output then takes too long and the answer is false.
    observed_ = {0, 0};
    running_.store(0);
    stopMicEngine();
    clean = stopOutputBounded(std::move(outputEngine_));
  });
  return clean;
}

bool VirtualMicPassthrough::restartAfterInputChange() {
  bool reopened = true;
  runOnQueue([&] {
    const auto failWith = [&](PassthroughErrorReason reason) {
      logError(reason);
      fail();
      reopened = false;
    };
    // Not running is no failure: the answer stays true and the handler is not called.
    if (running_.load() != 1) return;
    if (feedsItself()) return failWith(PassthroughErrorReason::feedbackLoop);
    stopMicEngine();
    if (!outputEngine_) return failWith(PassthroughErrorReason::engine);
    observed_[output] = 0;
    // The old output stops on its own thread while the new microphone is built.
    struct StopTicket {
      std::mutex mutex;
      std::condition_variable condition;
      bool finished = false;
      bool clean = false;
    };
    // Shared with the thread, which may still be unlocking the mutex after the wait below has
    // ended and this job has returned.
    auto ticket = std::make_shared<StopTicket>();
    Engine old = outputEngine_;
    // The thread uses this although it is detached; that holds because every path from here waits
    // for the ticket before the job can end.
    std::thread([this, ticket, old] {
      // The kernel keeps the first 15 characters.
      prctl(PR_SET_NAME, "io.quortech.translate.passthrough.reopen", 0, 0, 0);
      const bool clean = stopOutputBounded(old);
      std::lock_guard lock(ticket->mutex);
      ticket->clean = clean;
      ticket->finished = true;
      ticket->condition.notify_all();
    }).detach();
    const std::uint64_t micSerial = ++nextSerial_;
    auto mic = seams_.makeMicEngine(signal_, observer(Side::mic, micSerial));
    // A microphone failure is only acted on after the wait below, because the old output is still
    // being stopped.
    if (mic && *mic) {
      micEngine_ = std::move(*mic);
      observed_[Side::mic] = micSerial;
    }
    bool clean = false;
    {
      std::unique_lock lock(ticket->mutex);
      ticket->condition.wait(lock, [&] { return ticket->finished; });
      clean = ticket->clean;
    }
    // The old output has had its stop, so it is dropped here; otherwise fail would stop it a
    // second time.
    outputEngine_.reset();
    if (!clean) return failWith(PassthroughErrorReason::timeout);
    if (!micEngine_) return failWith(PassthroughErrorReason::microphone);
    // Asked anew, since the device may have gone or changed its number since the start.
    const auto device = seams_.outputDevice();
    if (!device) return failWith(PassthroughErrorReason::engine);
    auto out = buildOutput(*device);
    if (!out) {
      return failWith(out.error() ? PassthroughErrorReason::timeout
                                  : PassthroughErrorReason::engine);
    }
    outputEngine_ = std::move(*out);
    seams_.log(MacCaptureLog::PassthroughStart{});
  });
  return reopened;
}

// Serials begin at 1, so 0 never matches an engine. If the microphone had serial 1 and its
// replacement has 3, a late notification carrying 1 is ignored. A microphone change rebuilds only
// that engine while the output plays on; an output change rebuilds only the output.
void VirtualMicPassthrough::configurationChanged(Side side, std::uint64_t serial) {
  // Already on the queue; a notification of a replaced engine means nothing.
  if (serial == 0 || observed_[side] != serial || running_.load() != 1) return;
  if (side == Side::mic) {
    if (feedsItself()) {
      logError(PassthroughErrorReason::feedbackLoop);
      fail();
      return;
    }
    // The old engine must be stopped before the new one is made, because making it replaces the
    // resampler that the old callback uses.
    stopMicEngine();
    const std::uint64_t micSerial = ++nextSerial_;
    auto mic = seams_.makeMicEngine(signal_, observer(Side::mic, micSerial));
    if (!mic || !*mic) {
      logError(PassthroughErrorReason::microphone);
      fail();
      return;
    }
    micEngine_ = std::move(*mic);
    observed_[Side::mic] = micSerial;
    return;
  }
  if (!outputEngine_) return;
  observed_[output] = 0;
  // Moving the engine out leaves outputEngine_ empty, so the fail below only has the microphone
  // left to stop.
  if (!stopOutputBounded(std::move(outputEngine_))) {
    logError(PassthroughErrorReason::timeout);
    fail();
    return;
  }
  const auto device = seams_.outputDevice();
  if (!device) {
    logError(PassthroughErrorReason::engine);
    fail();
    return;
  }
  auto out = buildOutput(*device);
  if (!out) {
    logError(out.error() ? PassthroughErrorReason::timeout : PassthroughErrorReason::engine);
    fail();
    return;
  }
  outputEngine_ = std::move(*out);
}

// Clears the serials, tells the handler, then tears down. The handler comes before the output
// stop, which may use up its whole time limit, so the owner hears of the failure early. A start
// called meanwhile from another thread waits on the queue until the teardown is over.
void VirtualMicPassthrough::fail() {
  observed_ = {0, 0};
  std::function<void()> handler;
  {
    // Only the copy is made under the lock; the handler runs outside it and may itself call
    // setFailureHandler.
    std::lock_guard lock(failureLock_);
    handler = storedFailure_;
  }
  if (handler) handler();
  running_.store(0);
  stopMicEngine();
  if (!stopOutputBounded(std::move(outputEngine_))) logError(PassthroughErrorReason::timeout);
}

}  // namespace quor
