/*
 * Receives audio and control frames from another process over a local socket and turns them into a
 * stream of events. A listener thread accepts connections, a detached client thread decodes the
 * bytes of the one that was admitted, and the owner reads the events and can send frames back. The
 * server object and both threads share a Core, whose mutex guards the closed flag, the client
 * descriptor and the continuation. Closing only sets the flag and shuts the client's socket down;
 * each thread then closes its own descriptor on the way out.
 */
#include "QuorAudio/broadcast/broadcast_server.h"

#include "QuorAudio/pcm/unix_socket.h"

#include <QFile>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace quor {

using namespace std::chrono_literals;

namespace {
// Longest single wait in accept or receive, after which both loops look at the closed flag again.
constexpr Duration kWait = 250ms;
}

QString BroadcastEnd::logReason() const {
  if (const auto* bye = std::get_if<Bye>(&value)) {
    return bye->reason == BroadcastByeReason::user ? QStringLiteral("user")
                                                   : QStringLiteral("error");
  }
  // Three alternatives exist, so a value that is neither Bye nor Closed is a BadFrame.
  return std::holds_alternative<Closed>(value) ? QStringLiteral("lost") : QStringLiteral("frame");
}

// Only a bye with the user reason counts as a deliberate stop. A connection that closed without a
// bye is a lost source, and any other end is a capture failure.
AudioEvent BroadcastEnd::event() const {
  if (const auto* bye = std::get_if<Bye>(&value)) {
    if (bye->reason == BroadcastByeReason::user) return {AudioEvent::StoppedByUser{}};
    return {AudioEvent::Failed{AudioError::captureFailed(QStringLiteral("broadcast_extension"))}};
  }
  if (std::holds_alternative<Closed>(value)) return {AudioEvent::SourceLost{}};
  return {AudioEvent::Failed{AudioError::captureFailed(QStringLiteral("broadcast_frame"))}};
}

std::optional<BroadcastServer::SocketFileIdentity> BroadcastServer::SocketFileIdentity::of(
    const QString& path) {
  struct stat info {};
  // lstat does not follow a symbolic link, so the identity is that of the entry at the path
  // itself.
  if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
    return std::nullopt;
  }
  // An inode number is unique only within its device, so both are kept.
  return SocketFileIdentity{static_cast<std::int64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino)};
}

struct BroadcastServer::Core {
  std::mutex lock;
  QString path;
  std::optional<SocketFileIdentity> identity;
  AsyncStream<Event>::Continuation continuation;
  // Set before the listener thread starts and closed by that thread alone.
  int listener = -1;
  // Slot for the one admitted connection, -1 while it is free. Read and written under the lock.
  int client = -1;
  bool closed = false;
  std::atomic<std::int64_t> dropped{0};

  bool isClosed() {
    std::lock_guard guard(lock);
    return closed;
  }

  // Publishes unless the server has closed; the check and the yield are one step under the lock,
  // so nothing is published after close.
  void publish(Event event) {
    std::lock_guard guard(lock);
    if (closed) return;
    if (continuation.yield(std::move(event)) == YieldResult::dropped) {
      dropped.fetch_add(1, std::memory_order_relaxed);
    }
  }
};

namespace {

void nameThread(const char* name) {
  // The system keeps 15 bytes of a thread's name.
  prctl(PR_SET_NAME, name, 0, 0, 0);
}

// Publishes the frames of one connection until it ends or the server closes.
void serveClient(const std::shared_ptr<BroadcastServer::Core>& core, int descriptor) {
  using Event = BroadcastServer::Event;
  BroadcastFrameDecoder decoder;
  bool done = false;
  while (!done) {
    // A wait that brings neither bytes nor a close falls through to the closed check at the end of
    // the loop.
    const auto received = UnixSocket::receive(descriptor, kWait);
    if (const auto* bytes = std::get_if<UnixSocket::Received::Bytes>(&received.value)) {
      decoder.append(bytes->data);
      // One receive may hold several frames or only part of one, so frames are taken until the
      // decoder has no whole one left.
      while (!done) {
        auto next = decoder.next();
        // The result has two layers: no outer value means the bytes broke the format, while an
        // empty inner one means more bytes are needed.
        if (!next) {
          core->publish(Event::ended(BroadcastEnd::badFrame()));
          done = true;
          break;
        }
        if (!*next) break;
        const BroadcastFrame& frame = **next;
        if (const auto* hello = frame.as<BroadcastFrame::Hello>()) {
          core->publish(Event::hello(hello->version));
        } else if (const auto* pcm = frame.as<BroadcastFrame::Pcm>()) {
          core->publish(Event::pcm(pcm->bytes));
        } else if (const auto* footprint = frame.as<BroadcastFrame::Footprint>()) {
          core->publish(Event::footprint(footprint->kilobytes));
        } else if (const auto* bye = frame.as<BroadcastFrame::Bye>()) {
          // What follows a bye is not read.
          core->publish(Event::ended(BroadcastEnd::bye(bye->reason)));
          done = true;
        }
      }
    } else if (std::holds_alternative<UnixSocket::Received::Closed>(received.value)) {
      core->publish(
          Event::ended(decoder.finish() ? BroadcastEnd::closed() : BroadcastEnd::badFrame()));
      done = true;
    }
    if (core->isClosed()) done = true;
  }
  {
    // The slot is freed under the lock before the descriptor is closed. In the other order, send
    // or close could use a number the system had already given to another file.
    std::lock_guard guard(core->lock);
    if (core->client == descriptor) core->client = -1;
  }
  UnixSocket::close(descriptor);
}

void listen(const std::shared_ptr<BroadcastServer::Core>& core) {
  while (!core->isClosed()) {
    const auto accepted = UnixSocket::accept(core->listener, kWait);
    if (const auto* peer = std::get_if<UnixSocket::Accepted::Peer>(&accepted.value)) {
      bool leave = false;
      bool take = false;
      {
        // Checking the flag and claiming the slot are one step, so close either finds this
        // descriptor and shuts it down or has set the flag first and the peer is refused.
        std::lock_guard guard(core->lock);
        leave = core->closed;
        take = !core->closed && core->client < 0;
        if (take) core->client = peer->descriptor;
      }
      if (!take) {
        // A second helper is turned away; the first is not disturbed.
        UnixSocket::close(peer->descriptor);
        if (leave) break;
        continue;
      }
      std::thread([core, descriptor = peer->descriptor] {
        nameThread(BroadcastServer::clientThreadName);
        serveClient(core, descriptor);
      }).detach();
    } else if (std::holds_alternative<UnixSocket::Accepted::Closed>(accepted.value)) {
      break;
    }
  }
  UnixSocket::close(core->listener);
}

}  // namespace

std::expected<std::unique_ptr<BroadcastServer>, AudioError> BroadcastServer::create(
    const QString& path) {
  auto listener = UnixSocket::listen(path);
  if (!listener) {
    return std::unexpected(listener.error());
  }
  auto [events, continuation] = AsyncStream<Event>::make(StreamBuffering::newest(eventBuffer));
  auto core = std::make_shared<Core>();
  core->path = path;
  // Taken before any thread runs. If it cannot be read it stays empty, and close then leaves the
  // file in place.
  core->identity = SocketFileIdentity::of(path);
  core->continuation = std::move(continuation);
  core->listener = *listener;
  std::thread([core] {
    nameThread(listenerThreadName);
    listen(core);
  }).detach();
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<BroadcastServer>(new BroadcastServer(core, std::move(events)));
}

BroadcastServer::BroadcastServer(std::shared_ptr<Core> core, AsyncStream<Event> events)
    : core_(std::move(core)), events_(std::move(events)) {}

BroadcastServer::~BroadcastServer() { close(); }

void BroadcastServer::send(const BroadcastFrame& frame) {
  const QByteArray bytes = BroadcastWire::encode(frame);
  // Held during the write as well, so two senders cannot interleave their frames and the client
  // thread cannot close the descriptor midway.
  std::lock_guard guard(core_->lock);
  if (core_->closed || core_->client < 0) {
    return;
  }
  const auto sent = UnixSocket::send(core_->client, bytes);
  const auto* written = std::get_if<UnixSocket::Sent::Written>(&sent.value);
  if (written == nullptr || written->count < bytes.size()) {
    // A frame is written whole or the connection ends: the helper never sees half of one.
    ::shutdown(core_->client, SHUT_RDWR);
  }
}

void BroadcastServer::close() {
  AsyncStream<Event>::Continuation continuation;
  {
    std::lock_guard guard(core_->lock);
    if (core_->closed) return;
    core_->closed = true;
    if (core_->client >= 0) ::shutdown(core_->client, SHUT_RDWR);
    // The continuation is taken out under the lock and finished after it is released. publish
    // tests the flag first, so it does not touch the empty one left behind.
    continuation = core_->continuation;
    core_->continuation = {};
  }
  // A newer server's socket file at the same path stays.
  if (core_->identity && SocketFileIdentity::of(core_->path) == core_->identity) {
    ::unlink(QFile::encodeName(core_->path).constData());
  }
  continuation.finish();
}

std::int64_t BroadcastServer::droppedEvents() const {
  return core_->dropped.load(std::memory_order_relaxed);
}

}  // namespace quor
