#pragma once

// Plays a stereo sine tone into a PipeWire node over a connection made by the caller, as a
// virtual-microphone writer does.

#include <pipewire/pipewire.h>

namespace quor::test {

// Plays `seconds` of the tone into `target` and returns once it is played, or after the tone's
// length and two seconds more when nobody consumes it (a refused writer is never scheduled).
void playTone(pw_main_loop* loop, pw_core* core, const char* target, double frequency,
              double amplitude, double seconds);

}  // namespace quor::test
