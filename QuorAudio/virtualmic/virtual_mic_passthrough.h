#pragma once

// Carries the user's microphone into the virtual microphone while the interpreter does not hold
// it: the default input, mixed down to mono and brought to 48 kHz, goes through a lock-free ring
// and a drift compensator into an output pinned to the virtual microphone (never anywhere else).
// It only carries audio; the feed coordinator starts, stops and reopens it and hears of its
// failures. Every platform effect goes through the seams, so the logic also runs on fakes.

#include "QuorAudio/atomics/atomic_cells.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/capture/interpreter_renderer.h"
#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/capture/mac_capture_types.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "QuorAudio/dsp/float_buffer.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/platform/audio_platform.h"
#include "core/async/serial_executor.h"
#include "core/session/audio_source.h"

#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quor {

// Shared by the passthrough and the real-time callbacks of its two engines.
class PassthroughSignal {
 public:
  static constexpr std::int64_t ringSamples = 4800;  // 100 ms at 48 kHz
  static constexpr std::int64_t blockFrames = 480;

  explicit PassthroughSignal(std::int64_t maxFrames);

  SPSCFloatRing ring{ringSamples};
  DriftCompensator drift{960, 240, blockFrames};
  FloatBuffer mono;
  // None at 48 kHz. Replaced only while no microphone engine runs.
  std::unique_ptr<MonoResampler> resampler;

  // The microphone's real-time thread: mixes down, resamples and queues; what does not fit is
  // dropped.
  void receive(const PcmBufferList& buffers);
  // The virtual microphone's real-time thread: fills `frames` samples, pulling blocks of 2 to
  // 480 frames (a shorter one would be served as silence).
  void render(float* output, std::int64_t frames);
};

struct VirtualMicPassthroughSeams {
  using Engine = std::shared_ptr<AudioIoStream>;
  // `changed` is the engine's configuration-change notification, called on any thread.
  using MakeMicEngine = std::function<std::expected<Engine, AudioError>(
      std::shared_ptr<PassthroughSignal>, std::function<void()> changed)>;
  using MakeOutputEngine = std::function<std::expected<Engine, AudioError>(
      AudioDeviceId, std::shared_ptr<PassthroughSignal>, std::function<void()> changed)>;

  std::function<std::optional<QString>()> defaultInputUID;
  std::function<std::optional<AudioDeviceId>()> outputDevice;
  EngineBounds<AudioIoStream> bounds;
  MakeMicEngine makeMicEngine;
  MakeOutputEngine makeOutputEngine;
  std::function<void(const MacCaptureLog::Event&)> log = &MacCaptureLog::record;

  // Over the probe's platform: the default input, the probe's device, running engines.
  static VirtualMicPassthroughSeams live(const VirtualMicProbe& probe);
};

class VirtualMicPassthrough : public std::enable_shared_from_this<VirtualMicPassthrough> {
 public:
  static constexpr std::int64_t maxFrames = 16384;

  static std::shared_ptr<VirtualMicPassthrough> create(VirtualMicPassthroughSeams seams);
  static std::shared_ptr<VirtualMicPassthrough> create(const VirtualMicProbe& probe) {
    return create(VirtualMicPassthroughSeams::live(probe));
  }
  ~VirtualMicPassthrough();

  // Idempotent. Fails with captureFailed "feedback loop", "microphone" or "virtual mic"; a
  // failed start leaves nothing running and never calls the failure handler.
  std::expected<void, AudioError> start();
  // True unless stopping the output engine timed out.
  bool stop();
  // After the default input changed while running: a new microphone engine and a new output
  // engine, keeping what is queued. False (after the failure handler ran) when it failed.
  bool restartAfterInputChange();
  bool isRunning() const { return running_.load() == 1; }
  // Called on every failure after a start; must not block.
  void setFailureHandler(std::function<void()> handler);

  // The signal the engines share (tests read its compensator).
  const PassthroughSignal& signal() const { return *signal_; }

 private:
  enum Side { mic = 0, output = 1 };

  explicit VirtualMicPassthrough(VirtualMicPassthroughSeams seams);

  bool feedsItself() const;
  std::function<void()> observer(Side side, std::uint64_t serial);
  void configurationChanged(Side side, std::uint64_t serial);
  void stopMicEngine();
  // The bounded output build; the error says whether it timed out.
  std::expected<VirtualMicPassthroughSeams::Engine, bool> buildOutput(AudioDeviceId device);
  bool stopOutputBounded(VirtualMicPassthroughSeams::Engine engine);
  void fail();
  void runOnQueue(const std::function<void()>& job);
  void logError(PassthroughErrorReason reason) {
    seams_.log(MacCaptureLog::PassthroughError{reason});
  }

  SerialExecutor queue_{QStringLiteral("io.quortech.translate.passthrough")};
  VirtualMicPassthroughSeams seams_;
  std::shared_ptr<PassthroughSignal> signal_;
  AtomicInt running_{0};
  std::mutex failureLock_;
  std::function<void()> storedFailure_;
  VirtualMicPassthroughSeams::Engine micEngine_;
  VirtualMicPassthroughSeams::Engine outputEngine_;
  // The engine each side's observer watches; 0 when not observed. Queue only.
  std::array<std::uint64_t, 2> observed_{0, 0};
  std::uint64_t nextSerial_ = 0;
};

}  // namespace quor
