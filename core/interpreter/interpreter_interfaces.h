#pragma once

// The seams through which the interpreter drives speech synthesis and audio output, so that it
// can be built and tested without audio hardware. The capture graph and the speech synthesizer
// implement them elsewhere.

#include "core/async/async_stream.h"
#include "core/interpreter/interpreter_routes.h"
#include "core/interpreter/virtual_mic.h"
#include "core/session/audio_source.h"
#include "core/session/languages.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quor {

// Why synthesis stopped before its last buffer.
struct SynthesisError {
  QString reason{};

  bool operator==(const SynthesisError&) const = default;
};

// Buffers as they are synthesized. The stream ends after the last buffer; an error, when it
// comes, is the last value.
using SynthesizedSpeechStream = AsyncStream<std::expected<SynthesizedSpeech, SynthesisError>>;

class SpeechSynthesizing {
 public:
  virtual ~SpeechSynthesizing() = default;

  // Whether a voice for the language is available.
  virtual bool canSpeak(const LanguageCode& language) const = 0;
  // Returns at once; `rate` is a multiple of the voice's normal speaking rate.
  virtual SynthesizedSpeechStream synthesize(const QString& text, const LanguageCode& language,
                                             float rate) = 0;
};

class InterpreterAudioOutput {
 public:
  virtual ~InterpreterAudioOutput() = default;

  // True once the speech was handed to the route's output and played; false when the output
  // cannot take it (another sample rate, interpreter mode off, or for toThem no connection to
  // the virtual microphone).
  virtual QCoro::Task<bool> play(SynthesizedSpeech speech, InterpreterRoute route) = 0;
  // Drives the route's ducking of the original audio.
  virtual QCoro::Task<void> setSpeaking(bool speaking, InterpreterRoute route) = 0;
  // Whether the user's own speech is read to the others; the toThem ducking depends on it.
  virtual QCoro::Task<void> setReadsMine(bool readsMine) = 0;
  // Drops the speech queued on the route and marks it not speaking.
  virtual QCoro::Task<void> stop(InterpreterRoute route) = 0;
  virtual QCoro::Task<void> stopAll() = 0;
  virtual QCoro::Task<void> setOriginalLevel(InterpreterOriginalLevel level) = 0;
  // Interpreting (routes available) or plain capture.
  virtual QCoro::Task<void> setInterpreterMode(bool on) = 0;

  // The class of the user's current output device, a new value whenever it changes. One reader.
  virtual AsyncStream<OutputKind>& outputKind() = 0;
  // Whether toThem can reach the virtual microphone, a new value whenever that changes. One
  // reader.
  virtual AsyncStream<bool>& virtualMicAvailable() = 0;
};

class MicrophoneToggling {
 public:
  virtual ~MicrophoneToggling() = default;

  // Switches the user's microphone into or out of the running capture; fails with
  // permissionDenied when switching on without permission to record.
  virtual QCoro::Task<std::expected<void, AudioError>> setMicrophoneEnabled(bool enabled) = 0;
};

// A player that cancels the echo of what it plays.
class EchoCancelledPlayback {
 public:
  virtual ~EchoCancelledPlayback() = default;

  virtual QCoro::Task<void> setEchoCancellation(bool on) = 0;
  // True when the caller may go on with the next buffer, false to stop reading.
  virtual QCoro::Task<bool> play(SynthesizedSpeech speech) = 0;
  // Stops and drops what is playing.
  virtual QCoro::Task<void> stop() = 0;
};

}  // namespace quor
