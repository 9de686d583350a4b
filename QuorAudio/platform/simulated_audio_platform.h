#pragma once

// A deterministic audio server for tests and benchmarks. Devices have their own clocks (nominal
// rate, drift in ppm, callback jitter, any block size), the tap and the microphones play
// scripted signals, what the default output plays comes back into the default input through a
// synthetic room echo, and every step can be made to fail or hang. Nothing moves until advance()
// is called: it runs the callbacks that fall due, in time order, on the calling thread, each
// inside a realtime::CallbackScope so hooks can count what they do. A free-running mode drives
// the same time line from a thread at real-time pace.

#include "QuorAudio/platform/audio_platform.h"
#include "core/async/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quor {

// A signal in the frames of the device that plays it.
class ScriptedSignal {
 public:
  static ScriptedSignal silence();
  static ScriptedSignal tone(double frequency, float amplitude);
  // Silence after the last sample unless it loops.
  static ScriptedSignal samples(std::vector<float> samples, bool loop = false);
  // Reads one float per sample of a raw little-endian float32 file; none when unreadable.
  static std::optional<ScriptedSignal> file(const QString& path, bool loop = false);

  float at(std::int64_t frame, double sampleRate) const;

 private:
  enum class Kind { silence, tone, samples };
  Kind kind_ = Kind::silence;
  double frequency_ = 0;
  float amplitude_ = 0;
  std::shared_ptr<const std::vector<float>> samples_;
  bool loop_ = false;
};

struct SimulatedDeviceConfig {
  QString uid;
  std::optional<std::uint32_t> transportType;
  int inputChannels = 0;
  int outputChannels = 0;
  double sampleRate = 48000;
  // Positive: the device's clock runs fast against the time line.
  double driftPpm = 0;
  std::int64_t blockFrames = 480;
  // Each callback comes up to this much after its block is complete.
  Duration jitter{};
  QString modelUID{};
};

// Sound of the default output that reaches the default input: a first reflection after `delay`
// with `gain`, then `tail` further reflections 1 ms apart, each `decay` times the one before.
struct RoomEcho {
  Duration delay = std::chrono::milliseconds(50);
  float gain = 0.5f;
  float decay = 0.5f;
  int tail = 4;
};

enum class SimulatedStep { openTap, startTap, openInput, startInput, openOutput, startOutput };

class SimulatedAudioPlatform final : public AudioPlatform {
 public:
  SimulatedAudioPlatform();
  ~SimulatedAudioPlatform() override;
  SimulatedAudioPlatform(const SimulatedAudioPlatform&) = delete;
  SimulatedAudioPlatform& operator=(const SimulatedAudioPlatform&) = delete;

  // Devices. The first output device added becomes the default output, the first input device
  // the default input.
  AudioDeviceId addDevice(const SimulatedDeviceConfig& config);
  // Its streams stop calling back; input streams are told their configuration changed.
  void removeDevice(AudioDeviceId id);
  void setDefaultOutput(std::optional<AudioDeviceId> id);
  void setDefaultInput(std::optional<AudioDeviceId> id);
  // Every stream open now goes dead, then the restart is announced.
  void restartService();

  // Sources.
  void setInputSignal(AudioDeviceId id, ScriptedSignal signal);
  // What the other processes play (the tap hears it; the speakers too unless a muted tap runs).
  void setSystemSound(ScriptedSignal signal);
  void setOtherProcessPlaying(bool playing);
  void setMicrophoneAuthorized(bool authorized);
  // As on a system whose audio permission silences the tap; on unless a test says otherwise.
  void setSilentTapMayMeanDenied(bool may);
  void setRoomEcho(std::optional<RoomEcho> echo);
  // The tap's format; 48 kHz mono float unless a test wants another. Its clock is the default
  // output device's at open.
  void setTapFormat(PcmFormat format, std::int64_t blockFrames = 480);
  // A stalled tap or device keeps its clock but stops calling back.
  void setTapStalled(bool stalled);
  void setDeviceStalled(AudioDeviceId id, bool stalled);

  // Failures: the next matching step fails with the error (device: only for that device; the
  // default output for outputs that follow it), or its start blocks until releaseHangs(), which
  // also drops hangs not reached yet.
  void failNext(SimulatedStep step, AudioError error,
                std::optional<AudioDeviceId> device = std::nullopt);
  void hangNext(SimulatedStep step, std::optional<AudioDeviceId> device = std::nullopt);
  void releaseHangs();
  // How many steps are blocked by a hang right now, so a test knows one was reached.
  std::size_t heldSteps() const;

  // Time.
  // Runs the time line forward in slices of at most 10 ms; clock() follows at each slice.
  void advance(Duration duration);
  Duration now() const;
  // A clock on the same time line, for code that sleeps or stamps outside the callbacks.
  ManualClock& clock();
  void startFreeRunning();
  void stopFreeRunning();

  // What happened.
  // Samples rendered by the output streams of a device, in order.
  std::vector<float> rendered(AudioDeviceId id) const;
  std::int64_t tapCallbacks() const;
  std::int64_t inputCallbacks(AudioDeviceId id) const;
  int openStreams() const;
  bool tapOpen() const;

  // AudioPlatform
  Duration audioTime() const noexcept override;
  std::optional<AudioDeviceId> defaultOutputDevice() override;
  std::optional<AudioDeviceId> defaultInputDevice() override;
  std::optional<AudioDeviceId> deviceByUID(const QString& uid) override;
  std::optional<AudioDeviceDescription> device(AudioDeviceId id) override;
  bool anyOtherProcessPlaying() override;
  bool microphoneAuthorized() override;
  bool silentTapMayMeanDenied() override;
  std::unique_ptr<AudioPlatformWatch> watch(AudioPlatformSignal signal,
                                            std::function<void()> handler) override;
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openSystemTap(
      const SystemTapOptions& options, SystemTapCallbacks callbacks) override;
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openInput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames, AudioInputCallback io,
      std::function<void()> configurationChanged) override;
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openOutput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames,
      AudioRenderCallback render) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quor
