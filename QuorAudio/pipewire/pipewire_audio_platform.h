#pragma once

// The audio platform on a PipeWire server: nodes and the "default" metadata stand for devices and
// the default input and output, the system tap is a capture stream linked to every other
// process's playback, and streams reconnect when the server comes back.

#include "QuorAudio/platform/audio_platform.h"

#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace quor {

struct PipeWirePlatformOptions {
  // How long start() waits for a stream to run, and the first connection for the server's state.
  std::chrono::milliseconds startTimeout{5000};
  // The application id the server records for our connection; the virtual microphone accepts
  // output only from its own application's id.
  std::string applicationId = "io.quortech.translate";
};

// Connects to the session's PipeWire server; unavailable when there is none.
std::expected<std::unique_ptr<AudioPlatform>, AudioError> openPipeWireAudioPlatform(
    const PipeWirePlatformOptions& options = {});

// A PipeWire result (a negative errno) as an audio error: access refused is a denied permission,
// anything else a capture failure whose text ends in the result.
AudioError pipeWireFailure(int result, const QString& message);

}  // namespace quor
