/*
 * Builds audio chunks and gives source kinds, errors, echo paths and events their texts. Both
 * chunk builders arrive at the same bytes, level and duration, one from samples and one from ready
 * bytes. Each enumeration uses one table for both directions, while errors and events find their
 * case name by the index of their variant.
 */
#include "core/session/audio_source.h"

#include <cmath>

namespace quor {

constexpr EnumCase<AudioSourceKind> kAudioSourceKinds[] = {
    {AudioSourceKind::microphone, u"microphone"},
    {AudioSourceKind::systemAudio, u"systemAudio"},
};

QString toString(AudioSourceKind kind) { return enumName(kAudioSourceKinds, kind); }

template <>
std::optional<AudioSourceKind> fromString<AudioSourceKind>(QStringView text) {
  return enumCase(kAudioSourceKinds, text);
}

Json toJson(AudioSourceKind kind) { return json::string(toString(kind)); }

// A value that is not a string gives a type mismatch, and a string outside the table gives
// corrupted data.
Decoded<AudioSourceKind> audioSourceKindFromJson(const Json& value) {
  if (!value.is_string()) {
    return std::unexpected(json::typeMismatch("Expected to decode String but found another type."));
  }
  const QString text = json::toQString(value);
  if (auto kind = fromString<AudioSourceKind>(text)) return *kind;
  return std::unexpected(json::dataCorrupted(
      "Cannot initialize AudioSourceKind from invalid String value " + text.toStdString()));
}

AudioChunk AudioChunk::fromSamples(std::span<const std::int16_t> samples) {
  AudioChunk chunk;
  chunk.pcm.resize(static_cast<qsizetype>(samples.size() * 2));
  auto* out = reinterpret_cast<unsigned char*>(chunk.pcm.data());
  double sumOfSquares = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // The unsigned copy keeps the bit pattern, so the bytes come out little-endian on any host: -2
    // becomes 0xFFFE and is written as FE, FF.
    const auto u = static_cast<std::uint16_t>(samples[i]);
    out[2 * i] = static_cast<unsigned char>(u & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(u >> 8);
    const double s = samples[i];
    sumOfSquares += s * s;
  }
  // An empty chunk keeps level 0 instead of dividing by zero. Samples 16384 and -16384 have a root
  // mean square of 16384, which gives 0.5.
  if (!samples.empty()) {
    chunk.rms =
        static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(samples.size())) / 32768.0);
  }
  // Whole milliseconds only: 100 samples are 6.25 ms and give 6.
  chunk.durationMs =
      static_cast<int>(static_cast<std::int64_t>(samples.size()) * 1000 / kSampleRate);
  return chunk;
}

AudioChunk AudioChunk::fromPcm(QByteArray pcm) {
  // The division leaves out an odd last byte, so 5 bytes count as 2 samples and the loop stays
  // within the buffer.
  const qsizetype count = pcm.size() / 2;
  const auto* in = reinterpret_cast<const unsigned char*>(pcm.constData());
  double sumOfSquares = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const double s = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(in[2 * i] | (static_cast<unsigned>(in[2 * i + 1]) << 8)));
    sumOfSquares += s * s;
  }
  AudioChunk chunk;
  chunk.pcm = std::move(pcm);
  if (count > 0) {
    chunk.rms = static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(count)) / 32768.0);
  }
  chunk.durationMs = static_cast<int>(static_cast<std::int64_t>(count) * 1000 / kSampleRate);
  return chunk;
}

QString AudioError::caseName() const {
  // The names must stand in the order of the variant's alternatives, since index() selects them; a
  // new alternative needs its name at the same position.
  static const QString names[] = {u"captureFailed"_qs, u"configuration"_qs, u"permissionDenied"_qs,
                                  u"unavailable"_qs};
  return names[value.index()];
}

QString toString(const AudioError& error) {
  if (const auto* e = std::get_if<AudioError::CaptureFailed>(&error.value)) {
    return error.caseName() + u": "_qs + e->reason;
  }
  if (const auto* e = std::get_if<AudioError::Configuration>(&error.value)) {
    return error.caseName() + u": "_qs + e->reason;
  }
  return error.caseName();
}

constexpr EnumCase<EchoPath> kEchoPaths[] = {
    {EchoPath::cancelled, u"cancelled"},
    {EchoPath::external, u"external"},
    {EchoPath::open, u"open"},
};

QString toString(EchoPath path) { return enumName(kEchoPaths, path); }

template <>
std::optional<EchoPath> fromString<EchoPath>(QStringView text) {
  return enumCase(kEchoPaths, text);
}

QString AudioEvent::caseName() const {
  // Ordered like the alternatives of AudioEvent's variant, for the same reason as in AudioError.
  static const QString names[] = {u"chunk"_qs,        u"failed"_qs,  u"echoPath"_qs,
                                  u"interrupted"_qs,  u"resumed"_qs, u"sourceLost"_qs,
                                  u"stoppedByUser"_qs};
  return names[value.index()];
}

}  // namespace quor
