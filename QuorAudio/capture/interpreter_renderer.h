#pragma once

#include <functional>

#include "QuorAudio/atomics/atomic_cells.h"
#include "QuorAudio/capture/speech_playback_buffer.h"

namespace quor {

// One per interpreter route: the speech waiting for the route's output and the gain applied to the
// route's untranslated sound (the ducking ramp moves it).
class InterpreterRenderer {
 public:
  InterpreterRenderer() = default;
  InterpreterRenderer(const InterpreterRenderer&) = delete;
  InterpreterRenderer& operator=(const InterpreterRenderer&) = delete;

  SpeechPlaybackBuffer speech{SpeechPlaybackBuffer::defaultCapacity};
  AtomicGain gain{1.0f};
};

// Made once per capture graph controller and handed to every running capture it builds, so that
// queued speech and gains survive rebuilds.
class MacCaptureRenderers {
 public:
  MacCaptureRenderers() = default;
  MacCaptureRenderers(const MacCaptureRenderers&) = delete;
  MacCaptureRenderers& operator=(const MacCaptureRenderers&) = delete;

  InterpreterRenderer toMe;
  InterpreterRenderer toThem;
};

// The time limit of blocking calls into an audio engine, and how such an engine is stopped
// (including one that finished building only after the limit).
template <class Engine>
struct EngineBounds {
  double timeout = 10.0;  // seconds
  std::function<void(Engine&)> stop;
};

}  // namespace quor
