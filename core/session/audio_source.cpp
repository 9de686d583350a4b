#include "core/session/audio_source.h"

#include <cmath>

namespace quor {

QString toString(AudioSourceKind kind) {
  switch (kind) {
    case AudioSourceKind::microphone:
      return u"microphone"_qs;
    case AudioSourceKind::systemAudio:
      return u"systemAudio"_qs;
  }
  return {};
}

template <>
std::optional<AudioSourceKind> fromString<AudioSourceKind>(QStringView text) {
  for (AudioSourceKind kind : kAllAudioSourceKinds) {
    if (text == toString(kind)) return kind;
  }
  return std::nullopt;
}

Json toJson(AudioSourceKind kind) { return json::string(toString(kind)); }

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
    const auto u = static_cast<std::uint16_t>(samples[i]);
    out[2 * i] = static_cast<unsigned char>(u & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(u >> 8);
    const double s = samples[i];
    sumOfSquares += s * s;
  }
  if (!samples.empty()) {
    chunk.rms =
        static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(samples.size())) / 32768.0);
  }
  chunk.durationMs =
      static_cast<int>(static_cast<std::int64_t>(samples.size()) * 1000 / kSampleRate);
  return chunk;
}

AudioChunk AudioChunk::fromPcm(QByteArray pcm) {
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

QString toString(EchoPath path) {
  switch (path) {
    case EchoPath::cancelled:
      return u"cancelled"_qs;
    case EchoPath::external:
      return u"external"_qs;
    case EchoPath::open:
      return u"open"_qs;
  }
  return {};
}

template <>
std::optional<EchoPath> fromString<EchoPath>(QStringView text) {
  for (EchoPath path : kAllEchoPaths) {
    if (text == toString(path)) return path;
  }
  return std::nullopt;
}

QString AudioEvent::caseName() const {
  static const QString names[] = {u"chunk"_qs,        u"failed"_qs,  u"echoPath"_qs,
                                  u"interrupted"_qs,  u"resumed"_qs, u"sourceLost"_qs,
                                  u"stoppedByUser"_qs};
  return names[value.index()];
}

}  // namespace quor
