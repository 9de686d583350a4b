#pragma once

// The capture graph of a new live session, as a fresh capture hub builds it: interpreter off,
// microphone off. None, with a log line, when no PipeWire server answers.

#include "core/session/audio_source.h"
#include "core/session/session_types.h"

#include <memory>

namespace quor {

std::shared_ptr<AudioSource> makeSessionCapture(AudioSourceKind kind);

}  // namespace quor
