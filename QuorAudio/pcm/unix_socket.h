#pragma once

// Local stream sockets for the broadcast link, without state of their own. Every descriptor
// handed out is non-blocking and close-on-exec, every write is a send with MSG_NOSIGNAL (a peer
// that has gone yields `closed`, never SIGPIPE), and every wait is a poll with an optional limit.
// accept and connect check the other end's uid (SO_PEERCRED): only a process of our own user
// gets through. listen replaces an old socket file only when it is a socket that we own.
//
//   auto listener = UnixSocket::listen(path);          // AudioError on failure
//   auto accepted = UnixSocket::accept(*listener, 250ms);
//   if (auto* peer = std::get_if<UnixSocket::Accepted::Peer>(&accepted.value)) ...

#include "core/async/clock.h"
#include "core/session/audio_source.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace quor {

namespace UnixSocket {

// The longest path in UTF-8 bytes (a zero byte follows it in the address).
inline constexpr int maxPathBytes = 103;
inline constexpr int receiveBytes = 4096;
// The text of every listen failure.
inline constexpr char kListenFailure[] = "broadcast_socket";

struct Sent {
  struct Written {
    qsizetype count = 0;
    bool operator==(const Written&) const = default;
  };
  struct Closed {
    bool operator==(const Closed&) const = default;
  };
  std::variant<Written, Closed> value;
  static Sent written(qsizetype count) { return {Written{count}}; }
  static Sent closed() { return {Closed{}}; }
  bool operator==(const Sent&) const = default;
};

struct Received {
  struct Bytes {
    QByteArray data;
    bool operator==(const Bytes&) const = default;
  };
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  struct Closed {
    bool operator==(const Closed&) const = default;
  };
  std::variant<Bytes, Nothing, Closed> value;
  static Received bytes(QByteArray data) { return {Bytes{std::move(data)}}; }
  static Received nothing() { return {Nothing{}}; }
  static Received closed() { return {Closed{}}; }
  bool operator==(const Received&) const = default;
};

struct Accepted {
  struct Peer {
    int descriptor;
    bool operator==(const Peer&) const = default;
  };
  // No connection within the limit, or one from another user that was turned away.
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  // The listening descriptor is unusable.
  struct Closed {
    bool operator==(const Closed&) const = default;
  };
  std::variant<Peer, Nothing, Closed> value;
  static Accepted peer(int descriptor) { return {Peer{descriptor}}; }
  static Accepted nothing() { return {Nothing{}}; }
  static Accepted closed() { return {Closed{}}; }
  bool operator==(const Accepted&) const = default;
};

// A wait limit as poll's timeout: none waits without bound (-1); otherwise whole milliseconds,
// truncated, within 0 and 2147483647.
int pollTimeout(std::optional<Duration> limit);

// Throws nothing; fails with AudioError::configuration("broadcast_socket").
std::expected<int, AudioError> listen(const QString& path);
// Without a limit: waits until a peer of our own user connects; none when the listener broke.
std::optional<int> accept(int listener);
Accepted accept(int listener, std::optional<Duration> waitingUpTo);
// None when nothing listens there, the path is unusable or the listener is another user's.
std::optional<int> connect(const QString& path);
Sent send(int descriptor, const char* data, qsizetype size);
inline Sent send(int descriptor, const QByteArray& bytes) {
  return send(descriptor, bytes.constData(), bytes.size());
}
Received receive(int descriptor, std::optional<Duration> waitingUpTo);
void close(int descriptor);

// The uid of the process at the other end of a connected socket.
std::optional<uid_t> peerUid(int descriptor);

}  // namespace UnixSocket

// Where the broadcast link's socket lives: "broadcast.sock" in the folder
// "$XDG_RUNTIME_DIR/io.quortech.translate", which is created with mode 0700 when missing and
// must be a real folder (not a link) owned by us that no one else may enter. None when there is
// no usable runtime folder.
namespace BroadcastSocketPath {
inline constexpr char kFolderName[] = "io.quortech.translate";
inline constexpr char kSocketName[] = "broadcast.sock";

std::optional<QString> make();
// The same under a given runtime folder (absolute).
std::optional<QString> make(const QString& runtimeFolder);
}  // namespace BroadcastSocketPath

}  // namespace quor
