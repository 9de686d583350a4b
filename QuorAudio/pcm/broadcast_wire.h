#pragma once

// The frames of the local link between the broadcast helper and the application: a 5-byte
// header (kind, then the payload length as a big-endian 32-bit number) and the payload. Both
// ends decode what the other sends with BroadcastFrameDecoder, which checks every header as soon
// as its five bytes are in, before any of its payload is buffered, and fails for good on the
// first bad frame.
//
//   BroadcastFrameDecoder decoder;
//   decoder.append(received);
//   while (auto frame = decoder.next()) {   // an error: the link is broken
//     if (!*frame) break;                   // more bytes needed
//     handle(**frame);
//   }

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace quor {

enum class BroadcastByeReason : std::uint8_t { user = 0, error = 1 };

std::optional<BroadcastByeReason> broadcastByeReason(std::uint8_t raw);

struct BroadcastFrame {
  struct Hello {
    std::uint8_t version = 0;
    bool operator==(const Hello&) const = default;
  };
  // 16 kHz mono s16le samples.
  struct Pcm {
    QByteArray bytes{};
    bool operator==(const Pcm&) const = default;
  };
  struct Footprint {
    std::uint32_t kilobytes = 0;
    bool operator==(const Footprint&) const = default;
  };
  struct Bye {
    BroadcastByeReason reason = BroadcastByeReason::user;
    bool operator==(const Bye&) const = default;
  };
  struct Heartbeat {
    bool operator==(const Heartbeat&) const = default;
  };
  struct Stop {
    bool operator==(const Stop&) const = default;
  };

  std::variant<Hello, Pcm, Footprint, Bye, Heartbeat, Stop> value;

  static BroadcastFrame hello(std::uint8_t version) { return {Hello{version}}; }
  static BroadcastFrame pcm(QByteArray bytes) { return {Pcm{std::move(bytes)}}; }
  static BroadcastFrame footprint(std::uint32_t kilobytes) { return {Footprint{kilobytes}}; }
  static BroadcastFrame bye(BroadcastByeReason reason) { return {Bye{reason}}; }
  static BroadcastFrame heartbeat() { return {Heartbeat{}}; }
  static BroadcastFrame stop() { return {Stop{}}; }

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  template <typename Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }

  bool operator==(const BroadcastFrame&) const = default;
};

struct BroadcastWireError {
  struct UnknownKind {
    std::uint8_t kind;
    bool operator==(const UnknownKind&) const = default;
  };
  struct TooLong {
    std::uint32_t length = 0;
    bool operator==(const TooLong&) const = default;
  };
  struct OddPcm {
    std::int64_t length = 0;
    bool operator==(const OddPcm&) const = default;
  };
  struct PcmTooLarge {
    std::int64_t length = 0;
    bool operator==(const PcmTooLarge&) const = default;
  };
  struct MalformedPayload {
    std::uint8_t kind = 0;
    bool operator==(const MalformedPayload&) const = default;
  };
  struct Truncated {
    bool operator==(const Truncated&) const = default;
  };

  std::variant<UnknownKind, TooLong, OddPcm, PcmTooLarge, MalformedPayload, Truncated> value;

  static BroadcastWireError unknownKind(std::uint8_t kind) { return {UnknownKind{kind}}; }
  static BroadcastWireError tooLong(std::uint32_t length) { return {TooLong{length}}; }
  static BroadcastWireError oddPcm(std::int64_t length) { return {OddPcm{length}}; }
  static BroadcastWireError pcmTooLarge(std::int64_t length) { return {PcmTooLarge{length}}; }
  static BroadcastWireError malformedPayload(std::uint8_t kind) { return {MalformedPayload{kind}}; }
  static BroadcastWireError truncated() { return {Truncated{}}; }

  bool operator==(const BroadcastWireError&) const = default;
};

// "unknownKind(5)", "truncated", ...
QString toString(const BroadcastWireError& error);

namespace BroadcastWire {

inline constexpr std::uint8_t version = 1;
inline constexpr std::uint32_t maxLength = 65536;
inline constexpr std::int64_t maxPCMBytes = 32000;
inline constexpr int headerBytes = 5;

// Checks no limit: senders build only frames that keep to them.
QByteArray encode(const BroadcastFrame& frame);

}  // namespace BroadcastWire

class BroadcastFrameDecoder {
 public:
  BroadcastFrameDecoder() = default;

  // Ignored once the decoder has failed.
  void append(const char* data, std::int64_t size);
  void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }

  // The next whole frame, none when more bytes are needed, or the decoder's failure (the same one
  // on every later call).
  std::expected<std::optional<BroadcastFrame>, BroadcastWireError> next();
  // The peer has closed: fine only when nothing is left over.
  std::expected<void, BroadcastWireError> finish() const;

  const QByteArray& buffer() const { return buffer_; }
  const std::optional<BroadcastWireError>& failure() const { return failure_; }

 private:
  void checkPendingHeader();
  void fail(BroadcastWireError error);

  QByteArray buffer_;
  std::optional<BroadcastWireError> failure_;
};

}  // namespace quor
