/*
 * Turns frames into bytes and a received byte stream back into frames. Encoding is stateless and
 * builds one buffer per frame; decoding gathers bytes until a whole frame is there and hands out
 * one frame per call. The decoder keeps one rule between calls: if five or more bytes are
 * buffered, the header at the front has passed checkHeader, or else failure_ is set. That lets
 * next() read a payload without checking its length again. Nothing clears failure_, so a failed
 * decoder stays failed.
 */
#include "QuorAudio/pcm/broadcast_wire.h"

namespace quor {

namespace {

// These numbers are the first byte of a frame on the wire, so both ends must agree on them. The
// enum is unscoped so that a raw byte can be switched on directly.
enum Kind : std::uint8_t {
  kHello = 1,
  kPcm = 2,
  kFootprint = 3,
  kBye = 4,
  kHeartbeat = 10,
  kStop = 11,
};

// Needs four readable bytes. Going through unsigned char keeps bytes from 0x80 up from turning
// negative where char is signed: 00 00 0c 80 gives 3200.
std::uint32_t readBigEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

void writeBigEndian32(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>((value >> 24) & 0xff));
  out.append(static_cast<char>((value >> 16) & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
  out.append(static_cast<char>(value & 0xff));
}

// The header's error, if any; the length is compared before anything is computed from it.
std::optional<BroadcastWireError> checkHeader(std::uint8_t kind, std::uint32_t length) {
  // The kind is judged first, so an unknown kind is reported as such whatever its length says.
  switch (kind) {
    case kHello:
    case kPcm:
    case kFootprint:
    case kBye:
    case kHeartbeat:
    case kStop:
      break;
    default:
      return BroadcastWireError::unknownKind(kind);
  }
  // Comes before the limits of each kind: a pcm length of 70000 is tooLong, one of 40000
  // pcmTooLarge.
  if (length > BroadcastWire::maxLength) {
    return BroadcastWireError::tooLong(length);
  }
  switch (kind) {
    case kPcm:
      if (length > BroadcastWire::maxPCMBytes) return BroadcastWireError::pcmTooLarge(length);
      // A sample takes two bytes, so an odd length would split one. Zero passes: an empty pcm
      // frame is valid.
      if (length % 2 != 0) return BroadcastWireError::oddPcm(length);
      return std::nullopt;
    case kFootprint:
      return length == 4 ? std::nullopt : std::optional(BroadcastWireError::malformedPayload(kind));
    case kHeartbeat:
    case kStop:
      return length == 0 ? std::nullopt : std::optional(BroadcastWireError::malformedPayload(kind));
    default:  // hello, bye
      return length == 1 ? std::nullopt : std::optional(BroadcastWireError::malformedPayload(kind));
  }
}

}  // namespace

// Maps by cases instead of casting, so a byte other than 0 or 1 never becomes an enum value.
std::optional<BroadcastByeReason> broadcastByeReason(std::uint8_t raw) {
  switch (raw) {
    case 0:
      return BroadcastByeReason::user;
    case 1:
      return BroadcastByeReason::error;
    default:
      return std::nullopt;
  }
}

QString toString(const BroadcastWireError& error) {
  struct Visitor {
    QString operator()(const BroadcastWireError::UnknownKind& e) const {
      return QStringLiteral("unknownKind(%1)").arg(e.kind);
    }
    QString operator()(const BroadcastWireError::TooLong& e) const {
      return QStringLiteral("tooLong(%1)").arg(e.length);
    }
    QString operator()(const BroadcastWireError::OddPcm& e) const {
      return QStringLiteral("oddPCM(%1)").arg(e.length);
    }
    QString operator()(const BroadcastWireError::PcmTooLarge& e) const {
      return QStringLiteral("pcmTooLarge(%1)").arg(e.length);
    }
    QString operator()(const BroadcastWireError::MalformedPayload& e) const {
      return QStringLiteral("malformedPayload(%1)").arg(e.kind);
    }
    QString operator()(const BroadcastWireError::Truncated&) const {
      return QStringLiteral("truncated");
    }
  };
  return std::visit(Visitor{}, error.value);
}

namespace BroadcastWire {

QByteArray encode(const BroadcastFrame& frame) {
  struct Parts {
    std::uint8_t kind;
    const QByteArray* pcm = nullptr;
    std::uint32_t length = 0;
  };
  // The lengths given here must match both the bytes appended below and what checkHeader accepts,
  // or the peer loses the frame boundaries.
  const Parts parts = std::visit(
      [](const auto& f) -> Parts {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, BroadcastFrame::Hello>) return {kHello, nullptr, 1};
        if constexpr (std::is_same_v<F, BroadcastFrame::Pcm>)
          return {kPcm, &f.bytes, static_cast<std::uint32_t>(f.bytes.size())};
        if constexpr (std::is_same_v<F, BroadcastFrame::Footprint>) return {kFootprint, nullptr, 4};
        if constexpr (std::is_same_v<F, BroadcastFrame::Bye>) return {kBye, nullptr, 1};
        if constexpr (std::is_same_v<F, BroadcastFrame::Heartbeat>) return {kHeartbeat, nullptr, 0};
        // Whatever was not matched above goes out as a stop, so a new frame type needs its own
        // line before this one.
        return {kStop, nullptr, 0};
      },
      frame.value);

  QByteArray out;
  out.reserve(headerBytes + static_cast<qsizetype>(parts.length));
  out.append(static_cast<char>(parts.kind));
  writeBigEndian32(out, parts.length);
  if (const auto* hello = frame.as<BroadcastFrame::Hello>()) {
    out.append(static_cast<char>(hello->version));
  } else if (parts.pcm != nullptr) {
    out.append(*parts.pcm);
  } else if (const auto* footprint = frame.as<BroadcastFrame::Footprint>()) {
    writeBigEndian32(out, footprint->kilobytes);
  } else if (const auto* bye = frame.as<BroadcastFrame::Bye>()) {
    out.append(static_cast<char>(bye->reason));
  }
  return out;
}

}  // namespace BroadcastWire

void BroadcastFrameDecoder::append(const char* data, std::int64_t size) {
  if (failure_ || size <= 0) {
    return;
  }
  buffer_.append(data, static_cast<qsizetype>(size));
  // Runs after every append because a header may arrive in pieces; checking the same header again
  // changes nothing.
  checkPendingHeader();
}

void BroadcastFrameDecoder::checkPendingHeader() {
  if (failure_ || buffer_.size() < BroadcastWire::headerBytes) {
    return;
  }
  const auto kind = static_cast<std::uint8_t>(buffer_[0]);
  const std::uint32_t length = readBigEndian32(buffer_.constData() + 1);
  if (auto error = checkHeader(kind, length)) {
    fail(*error);
  }
}

// The length in a bad header cannot tell where the next frame starts, so all buffered bytes are
// dropped with it.
void BroadcastFrameDecoder::fail(BroadcastWireError error) {
  failure_ = std::move(error);
  buffer_.clear();
  buffer_.squeeze();
}

std::expected<std::optional<BroadcastFrame>, BroadcastWireError> BroadcastFrameDecoder::next() {
  if (failure_) {
    return std::unexpected(*failure_);
  }
  if (buffer_.size() < BroadcastWire::headerBytes) {
    return std::nullopt;
  }
  const auto kind = static_cast<std::uint8_t>(buffer_[0]);
  // The header was checked on arrival, so the length is at most maxLength here.
  const std::uint32_t length = readBigEndian32(buffer_.constData() + 1);
  // For 1600 samples the length is 3200 and the total 3205.
  const qsizetype total = BroadcastWire::headerBytes + static_cast<qsizetype>(length);
  if (buffer_.size() < total) {
    return std::nullopt;
  }
  const char* payload = buffer_.constData() + BroadcastWire::headerBytes;

  std::optional<BroadcastFrame> frame;
  switch (kind) {
    case kHello:
      frame = BroadcastFrame::hello(static_cast<std::uint8_t>(payload[0]));
      break;
    case kPcm:
      // Copies the samples out, since payload points into buffer_, which is cut below.
      frame = BroadcastFrame::pcm(QByteArray(payload, static_cast<qsizetype>(length)));
      break;
    case kFootprint:
      frame = BroadcastFrame::footprint(readBigEndian32(payload));
      break;
    case kBye:
      // The header check sees only the length, so a reason byte such as 7 is caught here: frame
      // stays empty and the decoder fails with malformedPayload(4).
      if (auto reason = broadcastByeReason(static_cast<std::uint8_t>(payload[0]))) {
        frame = BroadcastFrame::bye(*reason);
      }
      break;
    case kHeartbeat:
      frame = BroadcastFrame::heartbeat();
      break;
    case kStop:
      frame = BroadcastFrame::stop();
      break;
    default:
      break;
  }
  if (!frame) {
    fail(BroadcastWireError::malformedPayload(kind));
    return std::unexpected(*failure_);
  }
  buffer_.remove(0, total);
  // The following header is now at the front and may have been buffered long ago, so it is checked
  // here. If it is bad, this call still returns its good frame and the next call reports the
  // error.
  checkPendingHeader();
  return frame;
}

std::expected<void, BroadcastWireError> BroadcastFrameDecoder::finish() const {
  if (failure_) {
    return std::unexpected(*failure_);
  }
  // Whole frames not yet taken count as left over too, so call next() until it has none before
  // asking.
  if (!buffer_.isEmpty()) {
    return std::unexpected(BroadcastWireError::truncated());
  }
  return {};
}

}  // namespace quor
