#pragma once

// One running instance of the desktop capture pipeline: a tap on what every other process plays,
// the microphone, and in interpreter mode two output engines ("to me" on the default output, "to
// them" on the virtual microphone). Everything runs at 48 kHz mono float in 10 ms blocks; three
// rings with drift compensators join the clock domains; the mixer turns the tap plus the
// echo-cancelled microphone into 16 kHz chunks. Nothing survives teardown.

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "QuorAudio/atomics/atomic_cells.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/capture/interpreter_renderer.h"
#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/capture/mac_capture_types.h"
#include "QuorAudio/capture/mic_block_processor.h"
#include "QuorAudio/dsp/capture_mixer.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "QuorAudio/dsp/float_buffer.h"
#include "QuorAudio/dsp/signal_path.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/platform/audio_platform.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quor {

class LiveCapture : public std::enable_shared_from_this<LiveCapture> {
 public:
  static constexpr std::int64_t blockFrames = 480;
  static constexpr std::int64_t ringSamples = 4800;

  using EngineFactory = std::function<std::expected<std::unique_ptr<AudioIoStream>, AudioError>(
      AudioDeviceId, AudioRenderCallback)>;

  // The given limit; an engine is stopped with its own stop.
  static EngineBounds<AudioIoStream> engineBounds(double timeoutSeconds);

  struct Inputs {
    MacCapturePlan plan;
    std::shared_ptr<MacCaptureRenderers> renderers;
    MacCaptureSeams::Emit emitEvent;
    VirtualMicProbe probe;
    VirtualMicClaimFunction claim;
    // Time limit and stop of the blocking calls that build and stop the "to them" engine.
    EngineBounds<AudioIoStream> bounds = engineBounds(10.0);
    // Builds the "to them" engine instead of the platform when set.
    EngineFactory engineOverride;
    // The echo canceller's configuration; none runs the library's default one.
    std::optional<Aec3Tuning> echoTuning = EchoCanceller::captureTuning();
  };

  static std::expected<std::shared_ptr<LiveCapture>, AudioError> create(Inputs inputs);

  ~LiveCapture();
  LiveCapture(const LiveCapture&) = delete;
  LiveCapture& operator=(const LiveCapture&) = delete;

  // Output engines, then the microphone, then the tap. A failed start must be followed by
  // teardown.
  std::expected<void, AudioError> start();
  void teardown();

  bool toThemConnected();
  bool setVirtualMicConnected(bool connect);
  bool virtualMicStalled();
  std::expected<void, AudioError> setMicrophone(bool on);
  MacCaptureTapStats tapStats();
  std::optional<AudioError> conversionFailure();

  // Diagnostics: the corrections and resyncs of the ring consumers, read on their threads.
  struct DriftCounters {
    std::int64_t corrections = 0;
    std::int64_t resyncs = 0;
    bool operator==(const DriftCounters&) const = default;
  };
  DriftCounters micToTapDrift();
  DriftCounters tapToMeDrift();
  DriftCounters micToThemDrift();

  // The operations above, bound to this instance.
  MacCapturePipeline pipeline();

 private:
  // What the "to them" render callback needs, shared with a late engine that a timed-out
  // bounded call may still start after this instance is gone.
  struct ToThemPath {
    std::shared_ptr<MacCaptureRenderers> renderers;
    std::shared_ptr<SPSCFloatRing> ring;
    std::shared_ptr<AtomicInt> micOn;
    DriftCompensator drift;
    FloatBuffer original{blockFrames};
    // The connection attempt whose engine renders; 0 for none. The engine of an attempt that
    // gave up writes silence, so the rings and the speech buffer keep a single reader.
    AtomicInt attempt{0};
    void render(float* output, std::int64_t frames);
  };

  explicit LiveCapture(Inputs inputs);

  std::shared_ptr<AudioIoStream> connectToThem();
  void disconnectToThem();
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> makeOutputEngine(
      std::optional<AudioDeviceId> device, AudioRenderCallback render);
  std::expected<void, AudioError> startMicrophone(bool gatingOn);
  std::expected<void, AudioError> startMicrophoneEngine();
  // Hands back the stopped stream for the caller to destroy once controlLock_ is released: a
  // platform may wait in a stream's destructor for a running configuration-change handler, and
  // that handler waits for controlLock_.
  [[nodiscard]] std::unique_ptr<AudioIoStream> stopMicrophoneEngine();
  void microphoneConfigurationChanged();
  std::expected<void, AudioError> startTap();

  // Real-time callbacks.
  void receiveTap(const PcmBufferList& list);
  void idleTick();
  void processTapBlock(std::span<const float> block);
  void receiveMicrophone(const PcmBufferList& list);
  void renderToMe(float* output, std::int64_t frames);

  Inputs in_;
  std::shared_ptr<AudioPlatform> platform_;
  Duration base_{};
  bool toThemStartTimedOut_ = false;
  std::int64_t toThemAttempts_ = 0;
  std::recursive_mutex controlLock_;
  std::shared_ptr<EchoCanceller> aec_;
  std::unique_ptr<CaptureMixer> mixer_;
  std::shared_ptr<SPSCFloatRing> micToTap_;
  std::shared_ptr<SPSCFloatRing> micToThem_;
  SPSCFloatRing tapToMe_{ringSamples};
  DriftCompensator micToTapDrift_;
  DriftCompensator tapToMeDrift_;
  FloatBuffer micScratch_{blockFrames};
  FloatBuffer meOriginal_{blockFrames};
  FloatBuffer silence_{blockFrames};
  FloatBuffer micMono_{16384};
  std::shared_ptr<AtomicInt> micOn_ = std::make_shared<AtomicInt>(0);
  AtomicInt micFirstBufferAt_{0};
  AtomicInt micOpenedAt_{0};
  std::unique_ptr<MicBlockProcessor> micProcessor_;
  std::unique_ptr<FrameBlocker> tapBlocker_;
  std::unique_ptr<FrameBlocker> micBlocker_;
  std::unique_ptr<FrameBlocker> reverseBlocker_;
  std::unique_ptr<MonoResampler> tapResampler_;
  std::unique_ptr<MonoResampler> micResampler_;
  std::shared_ptr<ToThemPath> toThemPath_;

  // Tap context only.
  std::int64_t tapCycles_ = 0;
  std::int64_t idleLastSeen_ = 0;
  std::int64_t idleTicks_ = 0;
  bool feedingIdle_ = false;

  std::unique_ptr<AudioIoStream> tapStream_;
  std::unique_ptr<AudioIoStream> micStream_;
  std::unique_ptr<AudioIoStream> toMeEngine_;
  std::shared_ptr<AudioIoStream> toThemEngine_;
  std::jthread firstBufferWatch_;
  std::atomic<bool> tornDown_{false};
};

}  // namespace quor
