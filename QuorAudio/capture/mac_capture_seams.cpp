/*
 * Turns one audio platform into the functions and streams that the capture graph controller runs
 * on. Device questions go through the probe, which answers from its lookup function or by
 * searching the platform for the device UID. Notifications share one pattern: a platform watch
 * calls a handler that holds the stream's producer weakly, while the stream's termination handler
 * owns the watch, so ending the stream ends the watch. Building is separate: it creates and starts
 * a whole live capture and hands out its pipeline.
 */
#include "QuorAudio/capture/mac_capture_seams.h"

#include "QuorAudio/capture/live_capture.h"
#include "core/async/serial_executor.h"
#include "core/interpreter/virtual_mic.h"

namespace quor {

// The lookup's answer goes out unchanged, even an id of 0, and the platform isn't asked. From the
// platform, an id of 0 counts as no device.
std::optional<AudioDeviceId> VirtualMicProbe::deviceID() const {
  if (lookup) return lookup();
  if (!platform) return std::nullopt;
  const auto id = platform->deviceByUID(deviceUID.toString());
  if (id && *id == 0) return std::nullopt;
  return id;
}

// A lookup alone can't give a version: the model identifier comes from the platform's description,
// so without a platform the result is none even when deviceID() finds a device.
std::optional<std::int64_t> VirtualMicProbe::installedVersion() const {
  const auto id = deviceID();
  if (!id || !platform) return std::nullopt;
  const auto description = platform->device(*id);
  if (!description) return std::nullopt;
  return VirtualMicStatus::version(description->modelUID);
}

AsyncStream<std::optional<std::int64_t>> VirtualMicProbe::changes() const {
  using Stream = AsyncStream<std::optional<std::int64_t>>;
  auto [stream, continuation] = Stream::make(StreamBuffering::newest(1));
  if (!platform) {
    continuation.finish();
    return std::move(stream);
  }
  // The watch sees the producer weakly; the termination handler owns the producer, the queue
  // and the watch, so all three live until the reader goes.
  auto queue =
      std::make_shared<SerialExecutor>(QStringLiteral("io.quortech.translate.virtualmic.probe"));
  auto producer = std::make_shared<Stream::Continuation>(continuation);
  std::weak_ptr<Stream::Continuation> weakProducer = producer;
  std::weak_ptr<SerialExecutor> weakQueue = queue;
  // A copy, because the handler can run after the probe it was made from is gone; both share the
  // platform.
  auto probe = *this;
  auto watch =
      platform->watch(AudioPlatformSignal::devicesChanged, [probe, weakProducer, weakQueue] {
        auto q = weakQueue.lock();
        if (!q) return;
        // The notification only queues a job; the platform queries behind the version run on the
        // queue.
        q->submit([probe, weakProducer] {
          if (auto p = weakProducer.lock()) p->yield(probe.installedVersion());
        });
      });
  auto held = std::make_shared<std::unique_ptr<AudioPlatformWatch>>(std::move(watch));
  continuation.setOnTermination([held, producer, queue](StreamTermination) mutable {
    // The watch goes first so that it submits no new jobs, then the producer, so that a job still
    // queued finds it expired and yields nothing.
    held->reset();
    producer.reset();
    // The last job may still hold the queue's thread; it ends with the stream.
    queue.reset();
  });
  return std::move(stream);
}

// Yields straight from the notification, since there is nothing to look up. Three notifications
// before the reader's next turn leave one signal. The platform isn't retained here, so the caller
// has to keep it alive.
AsyncStream<CaptureSignal> platformSignals(AudioPlatform& platform, AudioPlatformSignal signal) {
  auto [stream, continuation] = AsyncStream<CaptureSignal>::make(StreamBuffering::newest(1));
  auto producer = std::make_shared<AsyncStream<CaptureSignal>::Continuation>(continuation);
  std::weak_ptr<AsyncStream<CaptureSignal>::Continuation> weakProducer = producer;
  auto watch = platform.watch(signal, [weakProducer] {
    if (auto p = weakProducer.lock()) p->yield(CaptureSignal{});
  });
  auto held = std::make_shared<std::unique_ptr<AudioPlatformWatch>>(std::move(watch));
  continuation.setOnTermination([held, producer](StreamTermination) mutable { held->reset(); });
  return std::move(stream);
}

MacCaptureSeams makeLiveCaptureSeams(VirtualMicProbe probe, LiveCaptureOptions options) {
  MacCaptureSeams seams;
  auto platform = probe.platform;
  const double timeout = options.engineTimeoutSeconds;
  seams.build =
      [probe, timeout](
          const MacCapturePlan& plan, std::shared_ptr<MacCaptureRenderers> renderers,
          MacCaptureSeams::Emit emitEvent,
          VirtualMicClaimFunction claim) -> std::expected<MacCapturePipeline, AudioError> {
    LiveCapture::Inputs inputs;
    inputs.plan = plan;
    inputs.renderers = std::move(renderers);
    inputs.emitEvent = std::move(emitEvent);
    inputs.probe = probe;
    inputs.claim = std::move(claim);
    inputs.bounds = LiveCapture::engineBounds(timeout);
    auto capture = LiveCapture::create(std::move(inputs));
    if (!capture) return std::unexpected(capture.error());
    // On failure the caller gets an error and no pipeline, hence no teardown to call, so the
    // capture is torn down here.
    if (auto started = (*capture)->start(); !started) {
      (*capture)->teardown();
      return std::unexpected(started.error());
    }
    return (*capture)->pipeline();
  };
  if (platform) {
    seams.restarts = platformSignals(*platform, AudioPlatformSignal::serviceRestarted);
    seams.outputChanges = platformSignals(*platform, AudioPlatformSignal::defaultOutputChanged);
  }
  {
    auto [stream, continuation] = AsyncStream<bool>::make(StreamBuffering::newest(8));
    seams.virtualMicChanges = std::move(stream);
    // One element per change of the device list; the controller asks for the present state
    // itself at each build.
    if (platform) {
      auto producer = std::make_shared<AsyncStream<bool>::Continuation>(continuation);
      std::weak_ptr<AsyncStream<bool>::Continuation> weakProducer = producer;
      auto watch = platform->watch(AudioPlatformSignal::devicesChanged, [probe, weakProducer] {
        // Yields the presence found now, whichever device changed, so a reader can get the same
        // value twice in a row.
        if (auto p = weakProducer.lock()) p->yield(probe.deviceID().has_value());
      });
      auto held = std::make_shared<std::unique_ptr<AudioPlatformWatch>>(std::move(watch));
      continuation.setOnTermination([held, producer](StreamTermination) mutable { held->reset(); });
    }
  }
  seams.outputTransport = [platform]() -> std::optional<std::uint32_t> {
    if (!platform) return std::nullopt;
    const auto output = platform->defaultOutputDevice();
    if (!output || *output == 0) return std::nullopt;
    const auto description = platform->device(*output);
    return description ? description->transportType : std::nullopt;
  };
  seams.virtualMicPresent = [probe] { return probe.deviceID().has_value(); };
  seams.microphoneAuthorized = [platform] { return platform && platform->microphoneAuthorized(); };
  Clock* clock = options.clock;
  // Zero point of now: seams created at 100 s on the clock give 3.5 s at 103.5 s. The clock is a
  // raw pointer, so it must be non-null and outlive the seams.
  const Instant created = clock->now();
  seams.now = [clock, created] { return clock->now() - created; };
  seams.anyProcessPlaying = [platform] { return platform && platform->anyOtherProcessPlaying(); };
  // Without a platform this answers true, while the authorization and playing checks above answer
  // false.
  seams.silentTapMayMeanDenied = [platform] {
    return !platform || platform->silentTapMayMeanDenied();
  };
  return seams;
}

}  // namespace quor
