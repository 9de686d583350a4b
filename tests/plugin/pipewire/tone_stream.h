#pragma once

// Plays a stereo sine tone into a PipeWire node over a connection made by the caller, as a
// virtual-microphone writer does.

#include <pipewire/pipewire.h>

namespace quor::test {

// Plays `seconds` of the tone into `target` and returns once it is played, or after the tone's
// length and two seconds more when nobody consumes it (a refused writer is never scheduled).
// Returns whether the stream reached the streaming state.
bool playTone(pw_main_loop* loop, pw_core* core, const char* target, double frequency,
              double amplitude, double seconds);

// Connects `stream` for 48 kHz stereo float samples, linked by the session manager.
void connectStereoF32(pw_stream* stream, pw_direction direction, pw_stream_flags flags);

}  // namespace quor::test
