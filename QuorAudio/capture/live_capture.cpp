/*
 * Runs a live audio graph that joins a system tap, a microphone and up to two output engines. Tap
 * blocks set the pace: each pulls an equal number of microphone samples from a ring, and the
 * mixer's output leaves as chunk events. Microphone sound is downmixed, resampled if needed, cut
 * into blocks and processed before it reaches the rings. The two output paths scale the original
 * sound by a gain and put queued speech over it. Control methods that change engines hold
 * controlLock_, while the audio callbacks go without it and consult atomics such as micOn_ and
 * tornDown_.
 */
#include "QuorAudio/capture/live_capture.h"

#include "QuorAudio/atomics/bounded_blocking_call.h"
#include "core/log/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quor {

using namespace std::chrono_literals;

namespace {

constexpr auto kMicrophoneText = "microphone";
constexpr auto kInterpreterOutputText = "interpreter output";
constexpr auto kTapFormatText = "the tap delivers a format this graph cannot copy";

void clampInPlace(float* samples, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

void routeError(InterpreterRoute route, const char* reason) {
  MacCaptureLog::record(MacCaptureLog::RouteError{route, QString::fromUtf8(reason)});
}

}  // namespace

// Fills a buffer of any length in pieces of at most blockFrames, the amount pulled into the
// scratch buffer at a time. A request for two and a half blocks makes two full passes and one half
// pass.
void LiveCapture::ToThemPath::render(float* output, std::int64_t frames) {
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t n = std::min(blockFrames, frames - done);
    float* piece = output + done;
    if (micOn->load() == 1) {
      drift.pull(*ring, original.data(), n);
      const float g = renderers->toThem.gain.load();
      for (std::int64_t i = 0; i < n; ++i)
        piece[i] = std::clamp(original.data()[i] * g, -1.0f, 1.0f);
    } else {
      drift.unprime();
      // Emptied on every pass while the microphone is off, so that old sound is not played when it
      // comes back on.
      ring->discard(ring->count());
      std::fill_n(piece, n, 0.0f);
    }
    // The original is already within -1 to 1 here. Only after speech has been rendered into the
    // piece can a sample leave that range, for example 0.8 plus 0.5, so only then is it clamped
    // again.
    if (renderers->toThem.speech.render(std::span<float>(piece, static_cast<std::size_t>(n))) > 0) {
      clampInPlace(piece, n);
    }
    done += n;
  }
}

EngineBounds<AudioIoStream> LiveCapture::engineBounds(double timeoutSeconds) {
  return {timeoutSeconds, [](AudioIoStream& engine) { engine.stop(); }};
}

LiveCapture::LiveCapture(Inputs inputs)
    : in_(std::move(inputs)),
      platform_(in_.probe.platform),
      micToTap_(std::make_shared<SPSCFloatRing>(ringSamples)),
      micToThem_(std::make_shared<SPSCFloatRing>(ringSamples)) {}

// Builds the whole processing chain but opens no audio stream; start does that. The instance must
// live in a shared_ptr, as pipeline and the microphone's change callback rely on shared_from_this
// and weak_from_this.
std::expected<std::shared_ptr<LiveCapture>, AudioError> LiveCapture::create(Inputs inputs) {
  if (!inputs.probe.platform) {
    return std::unexpected(AudioError::configuration("no audio platform"));
  }
  std::shared_ptr<LiveCapture> self(new LiveCapture(std::move(inputs)));
  auto& s = *self;
  auto aec = EchoCanceller::create(s.in_.echoTuning);
  if (!aec) return std::unexpected(toAudioError(aec.error()));
  s.aec_ = std::shared_ptr<EchoCanceller>(std::move(*aec));
  // The canceller exists even when the plan does without it, so the other methods need no null
  // check; startMicrophone enables it when required.
  if (!s.in_.plan.createsEchoCanceller) s.aec_->disable();
  s.base_ = s.platform_->audioTime();

  // The callbacks below belong to objects this instance owns, so a plain pointer is enough. A
  // shared_ptr here would form a cycle and the instance would never be destroyed.
  auto* raw = &s;
  s.micProcessor_ = std::make_unique<MicBlockProcessor>(
      s.aec_, s.micToTap_, s.in_.plan.startsOutputEngines ? s.micToThem_ : nullptr,
      [renderers = s.in_.renderers] { return renderers->toMe.speech.isPlaying(); },
      [raw] { return raw->platform_->audioTime() - raw->base_; });

  auto mixer =
      CaptureMixer::create([emitEvent = s.in_.emitEvent](std::span<const std::int16_t> samples) {
        emitEvent(AudioEvent{AudioEvent::Chunk{AudioChunk::fromSamples(samples)}});
      });
  if (!mixer) return std::unexpected(toAudioError(mixer.error()));
  s.mixer_ = std::move(*mixer);

  // Streams deliver buffers of varying length; the three blockers regroup them into blocks of
  // blockFrames for the stages behind.
  s.tapBlocker_ = std::make_unique<FrameBlocker>(
      blockFrames, [raw](std::span<const float> block) { raw->processTapBlock(block); });
  s.micBlocker_ = std::make_unique<FrameBlocker>(blockFrames, [raw](std::span<const float> b) {
    raw->micProcessor_->process(b.data(), static_cast<std::int64_t>(b.size()));
  });
  s.reverseBlocker_ = std::make_unique<FrameBlocker>(blockFrames, [raw](std::span<const float> b) {
    raw->aec_->processReverse(b.data(), static_cast<std::int64_t>(b.size()));
  });
  // Shared separately from this instance, because an engine start that overran its time limit may
  // still hold the path after the instance has gone.
  s.toThemPath_ = std::make_shared<ToThemPath>();
  s.toThemPath_->renderers = s.in_.renderers;
  s.toThemPath_->ring = s.micToThem_;
  s.toThemPath_->micOn = s.micOn_;
  return self;
}

LiveCapture::~LiveCapture() { teardown(); }

// Starts the outputs first, then the microphone, and the tap last, since its blocks drive the
// mixing. On failure, what already runs is left for teardown. A missing toMe engine is an error,
// but a missing toThem engine only halts that route's speech.
std::expected<void, AudioError> LiveCapture::start() {
  std::lock_guard lock(controlLock_);
  const auto& plan = in_.plan;
  if (plan.startsOutputEngines) {
    auto toMe =
        makeOutputEngine(std::nullopt, [this](float* out, std::int64_t n) { renderToMe(out, n); });
    if (!toMe) {
      routeError(InterpreterRoute::toMe, "engine");
      return std::unexpected(AudioError::captureFailed(kInterpreterOutputText));
    }
    toMeEngine_ = std::move(*toMe);
    toThemEngine_ = plan.connectsVirtualMic ? connectToThem() : nullptr;
    if (toThemEngine_) {
      in_.renderers->toThem.speech.resume();
    } else {
      in_.renderers->toThem.speech.halt();
    }
  }
  if (plan.opensMicrophone) {
    if (auto started = startMicrophone(plan.gatesMicrophone); !started) return started;
  }
  return startTap();
}

// Claims the virtual microphone, then opens and starts its engine within the time limit. Returns
// null on any failure, with the reason logged. Call with controlLock_ held.
std::shared_ptr<AudioIoStream> LiveCapture::connectToThem() {
  const auto device = in_.probe.deviceID();
  if (!device) {
    routeError(InterpreterRoute::toThem, "no_device");
    return nullptr;
  }
  if (!in_.claim(VirtualMicClaim::acquire())) {
    // A refused claim is reported by virtualMicStalled just like a timeout.
    toThemStartTimedOut_ = true;
    routeError(InterpreterRoute::toThem, "claim_refused");
    in_.claim(VirtualMicClaim::release(true));
    return nullptr;
  }
  auto path = toThemPath_;
  // Ties an engine to the attempt that made it. If attempt 1 times out, the current number becomes
  // 0 and the next connection stores 2, so a late engine from attempt 1 writes silence and takes
  // nothing from the ring.
  const std::int64_t attempt = ++toThemAttempts_;
  path->attempt.store(attempt);
  auto platform = platform_;
  auto factory = in_.engineOverride;
  auto result = BoundedBlockingCall::run(
      std::chrono::duration<double>(in_.bounds.timeout),
      [path, attempt, platform, factory,
       id = *device]() -> std::expected<std::shared_ptr<AudioIoStream>, AudioError> {
        AudioRenderCallback render = [path, attempt](float* out, std::int64_t n) {
          if (path->attempt.load() == attempt) {
            path->render(out, n);
          } else if (n > 0) {
            std::fill_n(out, n, 0.0f);
          }
        };
        std::expected<std::unique_ptr<AudioIoStream>, AudioError> engine =
            factory ? factory(id, render) : platform->openOutput(id, blockFrames, render);
        if (!engine) return std::unexpected(engine.error());
        if (auto started = (*engine)->start(); !started) return std::unexpected(started.error());
        return std::shared_ptr<AudioIoStream>(std::move(*engine));
      },
      [stop = in_.bounds.stop](std::shared_ptr<AudioIoStream> late) { stop(*late); });
  if (result) {
    toThemStartTimedOut_ = false;
    return std::move(*result);
  }
  path->attempt.store(0);
  const bool timedOut = std::holds_alternative<BoundedBlockingCall::TimedOut>(result.error());
  toThemStartTimedOut_ = timedOut;
  routeError(InterpreterRoute::toThem, timedOut ? "timeout" : "engine");
  // Passes false after a timeout, when the engine may still be starting, and true after a plain
  // failure.
  in_.claim(VirtualMicClaim::release(!timedOut));
  return nullptr;
}

void LiveCapture::disconnectToThem() {
  if (!toThemEngine_) return;
  // Cleared first, so the route falls silent at once even if stopping takes the whole time limit.
  toThemPath_->attempt.store(0);
  // Moved out before the stop, so the route counts as disconnected whatever the outcome. The
  // lambda's copy keeps the engine alive while a slow stop is still running.
  std::shared_ptr<AudioIoStream> engine = std::move(toThemEngine_);
  auto stopped = BoundedBlockingCall::run(
      std::chrono::duration<double>(in_.bounds.timeout),
      [engine, stop = in_.bounds.stop]() -> std::expected<void, AudioError> {
        stop(*engine);
        return {};
      });
  in_.claim(VirtualMicClaim::release(stopped.has_value()));
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> LiveCapture::makeOutputEngine(
    std::optional<AudioDeviceId> device, AudioRenderCallback render) {
  auto engine = platform_->openOutput(device, blockFrames, std::move(render));
  if (!engine) return std::unexpected(engine.error());
  if (auto started = (*engine)->start(); !started) return std::unexpected(started.error());
  return engine;
}

// Resets all microphone state before the stream starts, because its first buffer may arrive at
// once. On failure the microphone flag and the canceller are switched off again.
std::expected<void, AudioError> LiveCapture::startMicrophone(bool gatingOn) {
  if (!aec_->isEnabled()) {
    if (auto enabled = aec_->enable(); !enabled)
      return std::unexpected(toAudioError(enabled.error()));
  }
  micProcessor_->restart(gatingOn);
  // Zero means that no buffer has arrived yet; receiveMicrophone stores the time of the first one.
  micFirstBufferAt_.store(0);
  micOpenedAt_.store(platform_->audioTime().count());
  // Samples left from an earlier session would otherwise be mixed into the new one.
  micToTap_->clear();
  micToThem_->clear();
  // Must be set before the engine starts, since receiveMicrophone discards buffers while it is not
  // 1.
  micOn_->store(1);
  if (auto started = startMicrophoneEngine(); !started) {
    micOn_->store(0);
    aec_->disable();
    return started;
  }
  return {};
}

// Shared by the first start and by the restart after a configuration change, so it leaves micOn_
// and the canceller to the caller. micStream_ is set only once the format has been accepted and is
// emptied again if the start fails.
std::expected<void, AudioError> LiveCapture::startMicrophoneEngine() {
  // The change callback locks a weak pointer: it does nothing once the instance is gone, and keeps
  // it alive while it runs.
  std::weak_ptr<LiveCapture> weak = weak_from_this();
  auto stream = platform_->openInput(
      std::nullopt, blockFrames, [this](const PcmBufferList& list) { receiveMicrophone(list); },
      [weak] {
        if (auto self = weak.lock()) self->microphoneConfigurationChanged();
      });
  if (!stream) return std::unexpected(AudioError::captureFailed(kMicrophoneText));
  const PcmFormat format = (*stream)->format();
  // Written as a negation so that a NaN rate is rejected too; a test for zero or less would let it
  // through.
  if (!(format.sampleRate > 0) || format.channels < 1 ||
      format.sampleType != PcmSampleType::float32) {
    return std::unexpected(AudioError::captureFailed(kMicrophoneText));
  }
  micResampler_.reset();
  // The graph works at 48 kHz. At 44100 Hz, 441 input frames span the same 10 ms as 480 graph
  // frames, so a resampler is needed.
  if (format.sampleRate != 48000.0) {
    auto resampler = MonoResampler::create(micMono_.count(), format.sampleRate);
    if (!resampler) return std::unexpected(AudioError::captureFailed(kMicrophoneText));
    micResampler_ = std::move(*resampler);
  }
  // Drops the partial block left by the previous stream.
  micBlocker_->reset();
  micStream_ = std::move(*stream);
  if (auto started = micStream_->start(); !started) {
    micStream_.reset();
    micResampler_.reset();
    return std::unexpected(AudioError::captureFailed(kMicrophoneText));
  }
  // Looks for the first buffer up to 400 times, 5 ms apart, and gives up after about two seconds.
  // The gap is divided by 1,000,000 for the log, so 85,000,000 is recorded as 85.
  firstBufferWatch_ = std::jthread([this, opened = micOpenedAt_.load()](std::stop_token stop) {
    for (int look = 0; look < 400 && !stop.stop_requested(); ++look) {
      if (const auto first = micFirstBufferAt_.load(); first != 0) {
        MacCaptureLog::record(MacCaptureLog::MicFirstBuffer{(first - opened) / 1'000'000});
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  return {};
}

// Hands the stopped stream back instead of destroying it, so the caller can let it die outside
// controlLock_. The change callback takes that lock, and a destructor waiting for the callback
// would otherwise deadlock.
std::unique_ptr<AudioIoStream> LiveCapture::stopMicrophoneEngine() {
  auto stopped = std::move(micStream_);
  if (stopped) stopped->stop();
  micResampler_.reset();
  // Assigning an empty jthread asks the old one to stop and joins it, a wait of about one 5 ms
  // sleep at most. The watch takes no lock, so joining under controlLock_ is possible.
  firstBufferWatch_ = std::jthread();
  return stopped;
}

void LiveCapture::microphoneConfigurationChanged() {
  // Declared before the lock on purpose: locals are destroyed in reverse order, so the lock goes
  // first.
  std::unique_ptr<AudioIoStream> stopped;  // destroyed after the lock is released
  std::lock_guard lock(controlLock_);
  // A notification can arrive after the microphone was turned off or the graph torn down, and is
  // then ignored.
  if (tornDown_.load() || micOn_->load() != 1 || !micStream_) return;
  stopped = stopMicrophoneEngine();
  if (!startMicrophoneEngine()) {
    // No caller is waiting for a result here, so the failure is reported as an event.
    micOn_->store(0);
    MacCaptureLog::record(MacCaptureLog::MicRestartFailed{});
    in_.emitEvent(AudioEvent{AudioEvent::SourceLost{}});
  }
}

std::expected<void, AudioError> LiveCapture::startTap() {
  auto stream = platform_->openSystemTap(
      SystemTapOptions{in_.plan.tapMuted, blockFrames},
      SystemTapCallbacks{[this](const PcmBufferList& list) { receiveTap(list); },
                         [this] { idleTick(); }});
  if (!stream) return std::unexpected(stream.error());
  const PcmFormat format = (*stream)->format();
  // receiveTap reads the first buffer as plain floats, which holds only for mono float32. The rate
  // may differ, as it is converted below.
  if (format.sampleType != PcmSampleType::float32 || format.channels != 1) {
    return std::unexpected(AudioError::configuration(kTapFormatText));
  }
  if (format.sampleRate != 48000.0) {
    auto resampler = MonoResampler::create(static_cast<std::int64_t>(std::ceil(format.sampleRate)),
                                           format.sampleRate);
    if (!resampler) return std::unexpected(toAudioError(resampler.error()));
    tapResampler_ = std::move(*resampler);
  }
  // Stored before the start, so teardown stops and drains the stream even if starting fails.
  tapStream_ = std::move(*stream);
  return tapStream_->start();
}

void LiveCapture::receiveTap(const PcmBufferList& list) {
  // Counted ahead of every check, so a cycle with no usable data still tells idleTick that the tap
  // is running.
  tapCycles_ += 1;
  if (tornDown_.load(std::memory_order_acquire)) return;
  if (list.buffers.empty() || list.buffers[0].data == nullptr || list.buffers[0].byteSize < 4) {
    return;
  }
  const auto* samples = static_cast<const float*>(list.buffers[0].data);
  // A float takes 4 bytes, so 1920 bytes make 480 frames; fewer than 4 bytes were turned away
  // above.
  const std::int64_t frames = list.buffers[0].byteSize / 4;
  if (tapResampler_) {
    const auto resampled = tapResampler_->resample(samples, frames);
    if (!resampled.empty()) {
      tapBlocker_->append(resampled.data(), static_cast<std::int64_t>(resampled.size()));
    }
    return;
  }
  tapBlocker_->append(samples, frames);
}

// Keeps the mixer going when the tap falls quiet. If the count stays at 100, one tick records it,
// the next two only count, and the third after it feeds a block of silence, as does each later
// tick until the count moves.
void LiveCapture::idleTick() {
  if (tornDown_.load(std::memory_order_acquire)) return;
  if (tapCycles_ == idleLastSeen_) {
    idleTicks_ += 1;
    if (idleTicks_ >= 3) {
      // processTapBlock reads this flag during the append to tell the mixer that the block is
      // filler and not tap sound.
      feedingIdle_ = true;
      tapBlocker_->append(silence_.data(), blockFrames);
      feedingIdle_ = false;
    }
  } else {
    idleLastSeen_ = tapCycles_;
    idleTicks_ = 0;
  }
}

void LiveCapture::processTapBlock(std::span<const float> block) {
  const auto count = static_cast<std::int64_t>(block.size());
  if (in_.plan.echoReference == EchoReference::tap) {
    aec_->processReverse(block.data(), count);
    // Kept as whole thousandths of a decibel: -23.5 dB is stored as -23500.
    micProcessor_->playbackMilliDb().store(
        static_cast<std::int64_t>(levelDb(block.data(), count) * 1000.0f));
  }
  if (micOn_->load() == 1) {
    // Pulls exactly as many samples as the tap block holds, so the mixer gets two inputs of equal
    // length.
    micToTapDrift_.pull(*micToTap_, micScratch_.data(), count);
    mixer_->mix(block.data(), count, micScratch_.data(), false, !feedingIdle_);
  } else {
    micToTapDrift_.unprime();
    // Microphone samples that nobody mixes are thrown away, or they would be heard late once it is
    // on again.
    micToTap_->discard(micToTap_->count());
    mixer_->mix(block.data(), count, nullptr, true, !feedingIdle_);
  }
  // Without output engines nothing would read this ring.
  if (in_.plan.startsOutputEngines) tapToMe_.write(block);
}

void LiveCapture::receiveMicrophone(const PcmBufferList& list) {
  if (micOn_->load() != 1 || list.frames == 0) return;
  if (micFirstBufferAt_.load() == 0) micFirstBufferAt_.store(platform_->audioTime().count());
  const auto mono = downmixToMono(list.buffers, list.frames, micMono_.data(), micMono_.count());
  // A buffer that cannot be downmixed is skipped and the stream goes on.
  if (!mono) return;
  if (micResampler_) {
    const auto resampled =
        micResampler_->resample(mono->data(), static_cast<std::int64_t>(mono->size()));
    if (!resampled.empty()) {
      micBlocker_->append(resampled.data(), static_cast<std::int64_t>(resampled.size()));
    }
    return;
  }
  micBlocker_->append(mono->data(), static_cast<std::int64_t>(mono->size()));
}

// Plays the tapped sound, scaled by the route's gain, with queued speech over it, in pieces of at
// most blockFrames.
void LiveCapture::renderToMe(float* output, std::int64_t frames) {
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t n = std::min(blockFrames, frames - done);
    float* piece = output + done;
    tapToMeDrift_.pull(tapToMe_, meOriginal_.data(), n);
    const float g = in_.renderers->toMe.gain.load();
    for (std::int64_t i = 0; i < n; ++i) {
      piece[i] = std::clamp(meOriginal_.data()[i] * g, -1.0f, 1.0f);
    }
    if (in_.renderers->toMe.speech.render(std::span<float>(piece, static_cast<std::size_t>(n))) >
        0) {
      clampInPlace(piece, n);
    }
    // Level and echo reference are taken after gain, speech and clamping, because the microphone
    // can pick up only what is really played.
    micProcessor_->playbackMilliDb().store(static_cast<std::int64_t>(levelDb(piece, n) * 1000.0f));
    reverseBlocker_->append(piece, n);
    done += n;
  }
}

bool LiveCapture::toThemConnected() {
  std::lock_guard lock(controlLock_);
  return toThemEngine_ != nullptr;
}

// Returns whether the route is connected afterwards, not whether the request succeeded. Connecting
// twice keeps the running engine; without output engines in the plan, or after teardown, the
// answer is false.
bool LiveCapture::setVirtualMicConnected(bool connect) {
  std::lock_guard lock(controlLock_);
  if (!in_.plan.startsOutputEngines || tornDown_.load()) return false;
  if (connect) {
    if (!toThemEngine_) toThemEngine_ = connectToThem();
    if (toThemEngine_) in_.renderers->toThem.speech.resume();
  } else {
    disconnectToThem();
    in_.renderers->toThem.speech.halt();
  }
  return toThemEngine_ != nullptr;
}

// Stays true after a timeout or a refused claim until a later attempt gets an engine or fails
// within the limit.
bool LiveCapture::virtualMicStalled() {
  std::lock_guard lock(controlLock_);
  return toThemStartTimedOut_;
}

std::expected<void, AudioError> LiveCapture::setMicrophone(bool on) {
  std::unique_ptr<AudioIoStream> stopped;  // destroyed after the lock is released
  std::lock_guard lock(controlLock_);
  if (tornDown_.load()) return {};
  if (!on) {
    // Cleared before the stream stops, so buffers still arriving are dropped.
    micOn_->store(0);
    stopped = stopMicrophoneEngine();
    aec_->disable();
    return {};
  }
  // Turning on a running microphone changes nothing and counts as success.
  if (micStream_) return {};
  // Empty when the default output, its description or its transport type is unknown; the policy
  // then decides without one.
  const auto transport = [&]() -> std::optional<std::uint32_t> {
    const auto output = platform_->defaultOutputDevice();
    if (!output) return std::nullopt;
    const auto description = platform_->device(*output);
    return description ? description->transportType : std::nullopt;
  }();
  return startMicrophone(OutputKindPolicy::classify(transport) == OutputKind::remote);
}

MacCaptureTapStats LiveCapture::tapStats() {
  MacCaptureTapStats stats;
  if (tapStream_) {
    // The mixer is fed on the tap's context, so the read is run there and cannot overlap a mix.
    // With no tap it is read directly.
    tapStream_->sync([&] { stats = mixer_->tapStats(); });
  } else {
    stats = mixer_->tapStats();
  }
  return stats;
}

std::optional<AudioError> LiveCapture::conversionFailure() {
  std::optional<DspError> failure;
  if (tapStream_) {
    tapStream_->sync([&] { failure = mixer_->failureReport(); });
  } else {
    failure = mixer_->failureReport();
  }
  if (!failure) return std::nullopt;
  return toAudioError(*failure);
}

// Runs once: the exchange makes later calls, including the destructor's, return at once. The flag
// goes up before anything stops, so tap callbacks turn away new data. The tap ends first because
// its blocks drive the mixer and the canceller.
void LiveCapture::teardown() {
  std::unique_ptr<AudioIoStream> stoppedMicrophone;  // destroyed after the lock is released
  std::lock_guard lock(controlLock_);
  if (tornDown_.exchange(true)) return;
  if (tapStream_) {
    tapStream_->stop();
    // Drain the tap's context: a callback already queued there must not outlive this instance.
    tapStream_->sync([] {});
    tapStream_.reset();
  }
  micOn_->store(0);
  stoppedMicrophone = stopMicrophoneEngine();
  disconnectToThem();
  if (toMeEngine_) {
    toMeEngine_->stop();
    toMeEngine_.reset();
  }
  aec_->disable();
}

namespace {
LiveCapture::DriftCounters countersOf(const DriftCompensator& d) {
  return {d.corrections(), d.resyncs()};
}
}  // namespace

LiveCapture::DriftCounters LiveCapture::micToTapDrift() {
  DriftCounters counters;
  if (tapStream_) {
    tapStream_->sync([&] { counters = countersOf(micToTapDrift_); });
  } else {
    counters = countersOf(micToTapDrift_);
  }
  return counters;
}

LiveCapture::DriftCounters LiveCapture::tapToMeDrift() {
  DriftCounters counters;
  if (toMeEngine_) {
    // renderToMe advances this compensator, so its counters are read on the toMe engine's context
    // and not the tap's.
    toMeEngine_->sync([&] { counters = countersOf(tapToMeDrift_); });
  } else {
    counters = countersOf(tapToMeDrift_);
  }
  return counters;
}

LiveCapture::DriftCounters LiveCapture::micToThemDrift() {
  // setVirtualMicConnected can replace the engine at any time, so the lock holds it in place
  // during the read.
  std::lock_guard lock(controlLock_);
  DriftCounters counters;
  if (toThemEngine_) {
    toThemEngine_->sync([&] { counters = countersOf(toThemPath_->drift); });
  } else {
    counters = countersOf(toThemPath_->drift);
  }
  return counters;
}

// Each closure holds a shared_ptr, so the instance lives until the last one is released.
// toThemConnected is a snapshot taken now and does not follow later changes.
MacCapturePipeline LiveCapture::pipeline() {
  auto self = shared_from_this();
  MacCapturePipeline p;
  p.teardown = [self] { self->teardown(); };
  p.toThemConnected = toThemConnected();
  p.setVirtualMicConnected = [self](bool connect) { return self->setVirtualMicConnected(connect); };
  p.virtualMicStalled = [self] { return self->virtualMicStalled(); };
  p.setMicrophone = [self](bool on) { return self->setMicrophone(on); };
  p.tapStats = [self] { return self->tapStats(); };
  p.conversionFailure = [self] { return self->conversionFailure(); };
  return p;
}

}  // namespace quor
