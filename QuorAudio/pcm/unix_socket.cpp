/*
 * Provides stream sockets between processes of one user, with the peer's uid checked on both the
 * accepting and the connecting side. Descriptors come back non-blocking: accept and receive do
 * their waiting in poll, while send reports how much the kernel took. They are plain integers that
 * the caller owns and must close. The path functions at the end build a socket path inside a
 * folder private to the user, short enough for listen and connect to take.
 */
#include "QuorAudio/pcm/unix_socket.h"

#include "core/log/log.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace quor {

namespace {

struct Address {
  sockaddr_un address{};
  socklen_t length = 0;
};

// Linux has no length byte and a 108-byte path field; the limit stays at 103 bytes so that both
// ends agree with peers that have the smaller field. An empty path or one with a zero byte
// would name an abstract socket instead of a file.
std::optional<Address> makeAddress(const QString& path) {
  const QByteArray bytes = path.toUtf8();
  if (bytes.isEmpty() || bytes.size() > UnixSocket::maxPathBytes || bytes.contains('\0')) {
    return std::nullopt;
  }
  Address out;
  out.address.sun_family = AF_UNIX;
  std::memcpy(out.address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Counts the family field, the path and its closing zero, which the zeroed struct supplies: a
  // 20-byte path gives 2 + 20 + 1 = 23.
  out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                      static_cast<std::size_t>(bytes.size()) + 1);
  return out;
}

void configure(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) {
    fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  }
}

// Credentials that cannot be read count as foreign, so a failed lookup refuses the peer.
bool isOurs(int descriptor) {
  const auto uid = UnixSocket::peerUid(descriptor);
  return uid && *uid == geteuid();
}

AudioError listenFailure() {
  return AudioError::configuration(QString::fromLatin1(UnixSocket::kListenFailure));
}

}  // namespace

namespace UnixSocket {

// No limit becomes -1, which poll takes as endless. Zero and negative limits become 0, since a
// negative number passed through would also wait forever. Fractions are cut off, so 1.9 ms waits 1
// ms, and very long limits stop at INT_MAX.
int pollTimeout(std::optional<Duration> limit) {
  if (!limit) {
    return -1;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*limit).count();
  if (ms <= 0) return 0;
  if (ms >= INT_MAX) return INT_MAX;
  return static_cast<int>(ms);
}

std::optional<uid_t> peerUid(int descriptor) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

std::expected<int, AudioError> listen(const QString& path) {
  const auto address = makeAddress(path);
  if (!address) {
    return std::unexpected(listenFailure());
  }
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    return std::unexpected(listenFailure());
  }
  // An earlier server's socket file is replaced; anything else at the path is left alone, and
  // bind then fails.
  struct stat existing {};
  // lstat judges the entry itself: a symbolic link fails the socket test and stays, even if it
  // points to a socket.
  if (lstat(address->address.sun_path, &existing) == 0 && S_ISSOCK(existing.st_mode) &&
      existing.st_uid == geteuid()) {
    ::unlink(address->address.sun_path);
  }
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address->address), address->length) !=
          0 ||
      ::listen(descriptor, 1) != 0) {
    ::close(descriptor);
    return std::unexpected(listenFailure());
  }
  // A client can vanish between poll and accept4; a blocking listener would then hang in accept4,
  // past the caller's limit.
  configure(descriptor);
  return descriptor;
}

// Nothing means either that the limit ran out or that a foreign peer was turned away, so it can
// come back early. Closed means the listener itself is no longer usable.
Accepted accept(int listener, std::optional<Duration> waitingUpTo) {
  const int timeout = pollTimeout(waitingUpTo);
  for (;;) {
    pollfd entry{listener, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Accepted::closed();
    }
    if (ready == 0) {
      return Accepted::nothing();
    }
    if ((entry.revents & POLLIN) == 0 || (entry.revents & POLLNVAL) != 0) {
      return Accepted::closed();
    }
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer >= 0) {
      configure(peer);
      if (!isOurs(peer)) {
        // Another user's process: turned away before it can take the link's one client slot.
        const auto uid = peerUid(peer);
        ::close(peer);
        log::info(Log::audio(), "broadcast_peer_refused uid=%1",
                  pub(uid ? static_cast<long long>(*uid) : -1LL));
        return Accepted::nothing();
      }
      return Accepted::peer(peer);
    }
    // These errors concern one connection attempt or a signal, not the listener, so the wait
    // starts over.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) {
      continue;
    }
    return Accepted::closed();
  }
}

// With no limit the wait cannot time out, so the remaining outcome, nothing, stems from a refused
// peer and the loop waits for the next one.
std::optional<int> accept(int listener) {
  for (;;) {
    const Accepted accepted = accept(listener, std::nullopt);
    if (const auto* peer = std::get_if<Accepted::Peer>(&accepted.value)) {
      return peer->descriptor;
    }
    if (std::holds_alternative<Accepted::Closed>(accepted.value)) {
      return std::nullopt;
    }
  }
}

std::optional<int> connect(const QString& path) {
  const auto address = makeAddress(path);
  if (!address) {
    return std::nullopt;
  }
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    return std::nullopt;
  }
  int result = 0;
  do {
    result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address->address),
                       address->length);
  } while (result != 0 && errno == EINTR);
  // The server's uid is checked before the descriptor is handed out, so no data reaches another
  // user's process.
  if (result != 0 || !isOurs(descriptor)) {
    ::close(descriptor);
    return std::nullopt;
  }
  // Set only after connecting: a non-blocking connect fails with EAGAIN when the server's queue is
  // full instead of waiting for room.
  configure(descriptor);
  return descriptor;
}

// May take only part of the data; the caller continues from the returned count. A count of 0 for
// non-empty data means the socket buffer is full, not that the peer is gone.
Sent send(int descriptor, const char* data, qsizetype size) {
  if (size <= 0) {
    return Sent::written(0);
  }
  for (;;) {
    // MSG_NOSIGNAL turns a write to a departed peer into an error, reported as closed, where
    // SIGPIPE would by default end the process.
    const ssize_t written = ::send(descriptor, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (written >= 0) {
      return Sent::written(static_cast<qsizetype>(written));
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::written(0);
    return Sent::closed();
  }
}

Received receive(int descriptor, std::optional<Duration> waitingUpTo) {
  pollfd entry{descriptor, POLLIN, 0};
  const int ready = ::poll(&entry, 1, pollTimeout(waitingUpTo));
  if (ready < 0) {
    // A signal ends the wait early as nothing, so the caller gets control back before the limit.
    return errno == EINTR ? Received::nothing() : Received::closed();
  }
  if (ready == 0) {
    return Received::nothing();
  }
  // A hang-up with data still queued reads the data first; POLLIN is set while any is left.
  if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) == 0 || (entry.revents & POLLNVAL) != 0) {
    return Received::closed();
  }
  // Each call returns at most one buffer of bytes; what is left stays queued for the next call.
  // Chunks follow the stream, not the sender's writes.
  char buffer[receiveBytes];
  for (;;) {
    const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
    if (count > 0) {
      return Received::bytes(QByteArray(buffer, static_cast<qsizetype>(count)));
    }
    if (count == 0) {
      return Received::closed();
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Received::nothing();
    return Received::closed();
  }
}

void close(int descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
  }
}

}  // namespace UnixSocket

namespace BroadcastSocketPath {

std::optional<QString> make(const QString& runtimeFolder) {
  // A relative folder would make the path depend on the working directory.
  if (!runtimeFolder.startsWith(u'/')) {
    return std::nullopt;
  }
  const QString folder = runtimeFolder + u'/' + QString::fromLatin1(kFolderName);
  const QByteArray native = QFile::encodeName(folder);
  // An existing folder is accepted here because the check below decides whether it is fit for use.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return std::nullopt;
  }
  // lstat: a link planted in the runtime folder is refused, not followed.
  struct stat info {};
  // The mode must be exactly 0700: an existing folder with 0755 is refused, not repaired.
  if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 0777) != 0700) {
    return std::nullopt;
  }
  const QString path = folder + u'/' + QString::fromLatin1(kSocketName);
  // Measured in UTF-8 bytes, as makeAddress does, because a character such as é takes two.
  if (path.toUtf8().size() > UnixSocket::maxPathBytes) {
    return std::nullopt;
  }
  return path;
}

// An unset or empty variable yields no path; there is no fallback to a shared folder.
std::optional<QString> make() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') {
    return std::nullopt;
  }
  return make(QFile::decodeName(runtime));
}

}  // namespace BroadcastSocketPath
}  // namespace quor
