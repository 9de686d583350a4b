#pragma once

// Plays one synthesized test utterance into the virtual microphone, so that the user can check in
// a meeting application that the device works. One player serves one play.

#include "QuorAudio/capture/interpreter_renderer.h"
#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/capture/mac_capture_types.h"
#include "QuorAudio/capture/speech_playback_buffer.h"
#include "QuorAudio/platform/audio_platform.h"
#include "core/interpreter/virtual_mic.h"
#include "core/session/audio_source.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>

namespace quor {

class VirtualMicTestPlayer {
 public:
  // A running engine that renders the buffer on the device.
  using MakeEngine = std::function<std::expected<std::shared_ptr<AudioIoStream>, AudioError>(
      AudioDeviceId device, double sampleRate, std::shared_ptr<SpeechPlaybackBuffer> buffer)>;
  // Calls `changed` (on any thread) when the engine's device configuration changes; the
  // observation ends when the returned handle goes.
  using Observe =
      std::function<std::shared_ptr<void>(AudioDeviceId device, std::function<void()> changed)>;

  static constexpr const char* failureText = "virtual mic output";

  explicit VirtualMicTestPlayer(VirtualMicProbe probe);

  VirtualMicProbe probe;
  EngineBounds<AudioIoStream> bounds;
  MakeEngine makeEngine;
  Observe observe;
  std::function<void(const MacCaptureLog::Event&)> log = &MacCaptureLog::record;

  // Fails only with an AudioError: unavailable without the device, otherwise captureFailed.
  QCoro::Task<std::expected<void, AudioError>> play(SynthesizedSpeech speech);
};

}  // namespace quor
