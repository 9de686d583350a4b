#pragma once

// Every outside effect the capture graph controller needs: building a running graph, hardware
// notifications, the clock, and the permission and device checks. The live seams work on an
// AudioPlatform; tests can hand the controller substitutes.

#include "QuorAudio/capture/interpreter_renderer.h"
#include "QuorAudio/capture/mac_capture_types.h"
#include "QuorAudio/platform/audio_platform.h"
#include "core/async/async_stream.h"
#include "core/async/clock.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

// A notification without a value.
struct CaptureSignal {
  bool operator==(const CaptureSignal&) const = default;
};

// Finds the virtual microphone.
struct VirtualMicProbe {
  static constexpr QStringView deviceUID = u"io.quortech.translate.virtualmic";

  std::shared_ptr<AudioPlatform> platform;
  // When set, answers instead of the platform.
  std::function<std::optional<AudioDeviceId>()> lookup;

  std::optional<AudioDeviceId> deviceID() const;
  // The driver version in the device's model identifier; none without a device or a readable
  // version.
  std::optional<std::int64_t> installedVersion() const;
  // The installed version after every change of the device list, newest 1; nothing at the start
  // (readers ask once themselves). Read on the queue "io.quortech.translate.virtualmic.probe";
  // a probe without a platform ends the stream at once.
  AsyncStream<std::optional<std::int64_t>> changes() const;
};

// One signal per platform notification, keeping only the newest; the watch ends with the
// stream.
AsyncStream<CaptureSignal> platformSignals(AudioPlatform& platform, AudioPlatformSignal signal);

struct MacCaptureSeams {
  // Callable from any thread, real-time ones included.
  using Emit = std::function<void(AudioEvent)>;
  using Build = std::function<std::expected<MacCapturePipeline, AudioError>(
      const MacCapturePlan&, std::shared_ptr<MacCaptureRenderers>, Emit, VirtualMicClaimFunction)>;

  Build build;
  AsyncStream<CaptureSignal> restarts;
  AsyncStream<CaptureSignal> outputChanges;
  AsyncStream<bool> virtualMicChanges;
  std::function<std::optional<std::uint32_t>()> outputTransport;
  std::function<bool()> virtualMicPresent;
  std::function<bool()> microphoneAuthorized;
  // Monotonic, from the seams' creation.
  std::function<Duration()> now;
  std::function<bool()> anyProcessPlaying;
  // See AudioPlatform::silentTapMayMeanDenied; none counts as yes.
  std::function<bool()> silentTapMayMeanDenied;
};

struct LiveCaptureOptions {
  // Time limit of building or stopping the "to them" engine.
  double engineTimeoutSeconds = 10.0;
  // The time line of now and of the graph's timers.
  Clock* clock = &ContinuousClock::shared();
};

// Seams over the platform of the probe.
MacCaptureSeams makeLiveCaptureSeams(VirtualMicProbe probe, LiveCaptureOptions options = {});

}  // namespace quor
