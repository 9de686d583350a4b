#pragma once

// The contract between an audio source and the live-session engine: the kind of source, the
// chunks of 16 kHz mono audio it delivers, the events of a running source and its errors.

#include "core/async/async_stream.h"
#include "core/json/json.h"
#include "core/session/enum_text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>

namespace quor {

enum class AudioSourceKind { microphone, systemAudio };

inline constexpr AudioSourceKind kAllAudioSourceKinds[] = {AudioSourceKind::microphone,
                                                           AudioSourceKind::systemAudio};

QString toString(AudioSourceKind kind);
template <>
std::optional<AudioSourceKind> fromString<AudioSourceKind>(QStringView text);
// A single JSON string of the raw value.
Json toJson(AudioSourceKind kind);
Decoded<AudioSourceKind> audioSourceKindFromJson(const Json& value);

// One piece of captured audio: signed 16-bit little-endian mono samples at 16 kHz.
struct AudioChunk {
  static constexpr int kSampleRate = 16'000;

  QByteArray pcm{};
  // Root mean square of the samples over full scale (32,768): 0 for silence, 1 for full scale.
  float rms = 0;
  // Sample count times 1,000 over the sample rate, truncated.
  int durationMs = 0;

  static AudioChunk fromSamples(std::span<const std::int16_t> samples);
  // The bytes as they are; a trailing odd byte is kept in pcm but counts as no sample.
  static AudioChunk fromPcm(QByteArray pcm);

  // rms compares as a float, so a NaN level never equals anything.
  bool operator==(const AudioChunk&) const = default;
};

struct AudioError {
  // The first case must stay default-constructible before its enclosing type is complete: no
  // member initialisers in it.
  struct CaptureFailed {
    QString reason;
    bool operator==(const CaptureFailed&) const = default;
  };
  struct Configuration {
    QString reason{};
    bool operator==(const Configuration&) const = default;
  };
  struct PermissionDenied {
    bool operator==(const PermissionDenied&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };

  std::variant<CaptureFailed, Configuration, PermissionDenied, Unavailable> value;

  static AudioError captureFailed(QString reason) { return {CaptureFailed{std::move(reason)}}; }
  static AudioError configuration(QString reason) { return {Configuration{std::move(reason)}}; }
  static AudioError permissionDenied() { return {PermissionDenied{}}; }
  static AudioError unavailable() { return {Unavailable{}}; }

  // "captureFailed", "configuration", "permissionDenied" or "unavailable".
  QString caseName() const;

  bool operator==(const AudioError&) const = default;
};

// The case name, followed by ": " and the reason where there is one.
QString toString(const AudioError& error);

// How the sound the user's own device plays can reach what the source records.
enum class EchoPath { cancelled, external, open };

inline constexpr EchoPath kAllEchoPaths[] = {EchoPath::cancelled, EchoPath::external,
                                             EchoPath::open};

QString toString(EchoPath path);
template <>
std::optional<EchoPath> fromString<EchoPath>(QStringView text);

// What a running source reports.
struct AudioEvent {
  struct Chunk {
    AudioChunk chunk;
    bool operator==(const Chunk&) const = default;
  };
  struct Failed {
    AudioError error{};
    bool operator==(const Failed&) const = default;
  };
  struct EchoPath {
    ::quor::EchoPath path = ::quor::EchoPath::open;
    bool operator==(const EchoPath&) const = default;
  };
  struct Interrupted {
    bool operator==(const Interrupted&) const = default;
  };
  struct Resumed {
    bool operator==(const Resumed&) const = default;
  };
  struct SourceLost {
    bool operator==(const SourceLost&) const = default;
  };
  struct StoppedByUser {
    bool operator==(const StoppedByUser&) const = default;
  };

  std::variant<Chunk, Failed, EchoPath, Interrupted, Resumed, SourceLost, StoppedByUser> value;

  // "chunk", "failed", "echoPath", "interrupted", "resumed", "sourceLost" or "stoppedByUser".
  QString caseName() const;

  bool operator==(const AudioEvent&) const = default;
};

// The events of one run of a source; one reader.
using AudioEventStream = AsyncStream<AudioEvent>;

// A capture source. The engine owns it for the session: start() when capture opens or resumes,
// stop() when it pauses, stops, fails or replaces the source. Start and stop are called from
// the engine's executor; events are produced on the source's own threads, so delivery must not
// wait on the reader. A source may be started again after stop(); each start gives a new stream.
class AudioSource {
 public:
  virtual ~AudioSource() = default;

  virtual AudioSourceKind kind() const = 0;
  // The events of this run, or why capture could not start (no stream then).
  virtual QCoro::Task<std::expected<AudioEventStream, AudioError>> start() = 0;
  virtual QCoro::Task<void> stop() = 0;
};

}  // namespace quor
