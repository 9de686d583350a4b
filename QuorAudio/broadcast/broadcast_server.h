#pragma once

// The application's end of the broadcast link: listens on a local socket, serves one helper
// connection at a time on a thread of its own, and publishes what the helper sends as events.
// The listener and client threads hold only the shared core, so releasing the server (which
// closes it) never waits for them; they notice within a quarter of a second and end.
//
//   auto server = BroadcastServer::create(path);        // AudioError when it cannot listen
//   while (auto event = co_await (*server)->events().next(token)) ...
//   (*server)->send(BroadcastFrame::heartbeat());

#include "QuorAudio/pcm/broadcast_wire.h"
#include "core/async/async_stream.h"
#include "core/session/audio_source.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

// How a helper's connection ended.
struct BroadcastEnd {
  struct Bye {
    BroadcastByeReason reason;
    bool operator==(const Bye&) const = default;
  };
  // Closed without a bye.
  struct Closed {
    bool operator==(const Closed&) const = default;
  };
  // The bytes broke the wire format.
  struct BadFrame {
    bool operator==(const BadFrame&) const = default;
  };
  std::variant<Bye, Closed, BadFrame> value;

  static BroadcastEnd bye(BroadcastByeReason reason) { return {Bye{reason}}; }
  static BroadcastEnd closed() { return {Closed{}}; }
  static BroadcastEnd badFrame() { return {BadFrame{}}; }

  // "user", "error", "lost" or "frame".
  QString logReason() const;
  // The capture's last event for this end.
  AudioEvent event() const;

  bool operator==(const BroadcastEnd&) const = default;
};

class BroadcastServer {
 public:
  static constexpr int eventBuffer = 50;
  static constexpr char listenerThreadName[] = "io.quortech.translate.broadcast-listener";
  static constexpr char clientThreadName[] = "io.quortech.translate.broadcast-client";

  struct Event {
    struct Hello {
      std::uint8_t version;
      bool operator==(const Hello&) const = default;
    };
    struct Pcm {
      QByteArray bytes{};
      bool operator==(const Pcm&) const = default;
    };
    struct Footprint {
      std::uint32_t kilobytes = 0;
      bool operator==(const Footprint&) const = default;
    };
    struct Ended {
      BroadcastEnd end = BroadcastEnd::closed();
      bool operator==(const Ended&) const = default;
    };
    std::variant<Hello, Pcm, Footprint, Ended> value;

    static Event hello(std::uint8_t version) { return {Hello{version}}; }
    static Event pcm(QByteArray bytes) { return {Pcm{std::move(bytes)}}; }
    static Event footprint(std::uint32_t kilobytes) { return {Footprint{kilobytes}}; }
    static Event ended(BroadcastEnd end) { return {Ended{std::move(end)}}; }

    bool operator==(const Event&) const = default;
  };

  // The socket file's identity as created, so that close removes only that file.
  struct SocketFileIdentity {
    std::int64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const SocketFileIdentity&) const = default;
    static std::optional<SocketFileIdentity> of(const QString& path);
  };

  struct Core;

  // Fails with AudioError::configuration("broadcast_socket") when it cannot listen.
  static std::expected<std::unique_ptr<BroadcastServer>, AudioError> create(const QString& path);
  ~BroadcastServer();
  BroadcastServer(const BroadcastServer&) = delete;
  BroadcastServer& operator=(const BroadcastServer&) = delete;

  // Keeps the newest 50 undelivered events; finishes when the server closes.
  AsyncStream<Event>& events() { return events_; }
  // One frame to the connected helper; dropped without one. A failed or partial write shuts
  // the connection down, which then ends with an `ended` event.
  void send(const BroadcastFrame& frame);
  // Idempotent.
  void close();

  // Events dropped because the reader lagged more than 50 behind.
  std::int64_t droppedEvents() const;

 private:
  BroadcastServer(std::shared_ptr<Core> core, AsyncStream<Event> events);

  std::shared_ptr<Core> core_;
  AsyncStream<Event> events_;
};

}  // namespace quor
