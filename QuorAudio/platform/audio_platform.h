#pragma once

// The audio hardware as the capture side sees it: devices found by UID, the default input and
// output and their changes, a tap on what every other process plays, input and output streams
// with real-time callbacks, and the audio service restarting. One small interface so the capture
// graph runs unchanged on the real audio server and on the simulated one in tests.

#include "QuorAudio/pcm/dsp_error.h"
#include "QuorAudio/pcm/pcm_format.h"
#include "core/async/clock.h"
#include "core/session/audio_source.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

// The audio core's failures reach the engine as the AudioError of the same case.
inline AudioError toAudioError(const DspError& error) {
  const QString reason = QString::fromStdString(error.reason);
  return error.kind == DspError::Kind::configuration ? AudioError::configuration(reason)
                                                     : AudioError::captureFailed(reason);
}

using AudioDeviceId = std::uint32_t;

struct AudioDeviceDescription {
  AudioDeviceId id = 0;
  QString uid;
  // Four-character transport code (OutputKindPolicy); none when the device does not tell.
  std::optional<std::uint32_t> transportType;
  int inputChannels = 0;
  int outputChannels = 0;
  double sampleRate = 48000;
  // The model identifier the device publishes; empty when it has none.
  QString modelUID;
  bool operator==(const AudioDeviceDescription&) const = default;
};

enum class AudioPlatformSignal {
  serviceRestarted,
  defaultOutputChanged,
  defaultInputChanged,
  devicesChanged,
};

// Ends the watch when destroyed; after that the handler is never called again.
class AudioPlatformWatch {
 public:
  virtual ~AudioPlatformWatch() = default;
};

// Callbacks. IO and render callbacks run on real-time threads: they must not lock, allocate,
// log or touch Qt.
using AudioInputCallback = std::function<void(const PcmBufferList&)>;
using AudioRenderCallback = std::function<void(float* output, std::int64_t frames)>;

struct SystemTapOptions {
  // The tapped processes are silenced at the speakers while the tap runs.
  bool muted = false;
  std::int64_t bufferFrames = 480;
};

struct SystemTapCallbacks {
  AudioInputCallback io;
  // Called every 10 ms on the tap's own serial context, never at the same time as io, also
  // when the tap delivers nothing.
  std::function<void()> tick;
};

// One device IO procedure.
class AudioIoStream {
 public:
  virtual ~AudioIoStream() = default;

  // The format the callbacks see. Output streams are always 48 kHz mono float.
  virtual PcmFormat format() const = 0;
  // Blocks until the callbacks run or the start failed.
  virtual std::expected<void, AudioError> start() = 0;
  // Blocks until no callback runs; none runs afterwards. A second call does nothing.
  virtual void stop() = 0;
  // Runs job serialised with the stream's callbacks (and ticks), blocking until it has run.
  // Also a barrier: callbacks already due have run or will never run with the old state.
  virtual void sync(const std::function<void()>& job) = 0;
};

class AudioPlatform {
 public:
  virtual ~AudioPlatform() = default;

  // The platform's monotonic time; real-time safe, so callbacks may stamp with it.
  virtual Duration audioTime() const noexcept = 0;

  virtual std::optional<AudioDeviceId> defaultOutputDevice() = 0;
  virtual std::optional<AudioDeviceId> defaultInputDevice() = 0;
  virtual std::optional<AudioDeviceId> deviceByUID(const QString& uid) = 0;
  virtual std::optional<AudioDeviceDescription> device(AudioDeviceId id) = 0;

  // Some process other than this one plays sound without recording at the same time.
  virtual bool anyOtherProcessPlaying() = 0;
  virtual bool microphoneAuthorized() = 0;
  // Whether a withheld system-audio permission shows only as a tap that hears zeros, so that long
  // silence while others play has to be read as a denial. Where access is never withheld that
  // way, such silence is just silence.
  virtual bool silentTapMayMeanDenied() = 0;

  // The handler runs on a notification thread of the platform, never a real-time one.
  [[nodiscard]] virtual std::unique_ptr<AudioPlatformWatch> watch(
      AudioPlatformSignal signal, std::function<void()> handler) = 0;

  // A mono mix of what every other process plays; this process is left out.
  virtual std::expected<std::unique_ptr<AudioIoStream>, AudioError> openSystemTap(
      const SystemTapOptions& options, SystemTapCallbacks callbacks) = 0;
  // The device's own rate and channels (interleaved float). configurationChanged runs on a
  // notification thread when the device changes or goes away.
  virtual std::expected<std::unique_ptr<AudioIoStream>, AudioError> openInput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames, AudioInputCallback io,
      std::function<void()> configurationChanged) = 0;
  // 48 kHz mono float; none plays on the default output and follows it, a device pins the
  // stream to that device only (it never moves elsewhere). A virtual source that has an output
  // side (the virtual microphone) is played into through that side.
  virtual std::expected<std::unique_ptr<AudioIoStream>, AudioError> openOutput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames,
      AudioRenderCallback render) = 0;
};

}  // namespace quor
