#pragma once

// The plain microphone source of the phone layout: the default input converted to 16 kHz mono
// s16 and cut into 1600-sample chunks, with no echo cancellation and no mixing. Every start and
// stop advances a generation under the lock; a start that finds it changed tears down what it
// built, so at most one capture records.
//
// Beside it, the small pure rules of the phone's capture path, and two data holders of that
// path that nothing constructs here.

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "QuorAudio/dsp/float_buffer.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "QuorAudio/platform/audio_platform.h"
#include "core/session/audio_source.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quor {

// Whether the user lets the application record. The platform's answer; nothing on this platform
// prompts.
QCoro::Task<bool> requestMicrophoneAccess(std::shared_ptr<AudioPlatform> platform);

class MicrophoneSource final : public AudioSource {
 public:
  using RequestAccess = std::function<QCoro::Task<bool>()>;

  static constexpr int eventBuffer = 50;
  static constexpr std::int64_t samplesPerChunk = 1600;
  static constexpr std::int64_t tapFrames = 4800;

  // Runs the pump of each capture on the thread that starts it (which must run a Qt event loop).
  explicit MicrophoneSource(std::shared_ptr<AudioPlatform> platform,
                            RequestAccess requestAccess = {});
  // Releases a capture still held without the steps of stop: owners stop first.
  ~MicrophoneSource() override;
  MicrophoneSource(const MicrophoneSource&) = delete;
  MicrophoneSource& operator=(const MicrophoneSource&) = delete;

  AudioSourceKind kind() const override { return AudioSourceKind::microphone; }
  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override;
  QCoro::Task<void> stop() override;

  struct Capture;

 private:
  const std::shared_ptr<AudioPlatform> platform_;
  const RequestAccess requestAccess_;
  std::mutex lock_;
  std::int64_t token_ = 0;
  std::unique_ptr<Capture> capture_;
};

// Whether the platform's voice processing is wanted on the current output route, and which echo
// path results.
namespace EchoPathPolicy {
inline const QStringList kBuiltInRoutes = {QStringLiteral("Speaker"), QStringLiteral("Receiver")};

bool wantsVoiceProcessing(const QStringList& outputPortTypes);
EchoPath path(const QStringList& outputPortTypes, bool voiceProcessingEnabled);
bool reconfigures(std::uint64_t routeChangeReason);
}  // namespace EchoPathPolicy

namespace MicInterruptionPolicy {
enum class Action { interrupted, resume, ignore };
Action action(std::optional<std::uint64_t> type, std::optional<std::uint64_t> options);
}  // namespace MicInterruptionPolicy

// The system-audio capture backend's stop and start codes.
namespace CaptureErrorMapping {
AudioEvent event(std::int64_t stopCode);
AudioError startError(std::int64_t startCode);
// "lost", "user" or "error".
QString logReason(const AudioEvent& event);
}  // namespace CaptureErrorMapping

// Holds the readings of the capture path's latency; fixed by its fields only.
struct LatencyWindow {
  std::mutex lock;
  std::vector<double> samples;
};

// The stages of a processing capture path, owned together; fixed by its fields only, and
// constructed nowhere here.
struct CaptureProcessor {
  std::unique_ptr<MonoResampler> toMono;
  std::unique_ptr<FloatBuffer> mono;
  std::unique_ptr<FloatBuffer> processed;
  std::unique_ptr<float[]> work;
  std::int64_t carried = 0;
  std::unique_ptr<PCMConverter> toWire;
  std::unique_ptr<PCMChunker> chunker;
  std::unique_ptr<EchoCanceller> canceller;
  std::unique_ptr<LatencyWindow> latency;
  AudioEventStream::Continuation continuation;
};

}  // namespace quor
