#pragma once

// Loopback ports for servers that bind a port they are told (the identity emulator cannot be
// handed a listening socket), reserved until this process ends. A port picked by binding port 0
// and closing it again can be handed straight to another program's bind to port 0, which is how
// two test runs side by side once started their emulators on one port. These are picked below
// the kernel's range for port 0, so no other program is handed them, and each is held by a lock,
// so that tests running at once never pick the same one. The lock is a name bound in the abstract
// socket namespace: one per network namespace as the ports are, open to every user alike (a
// folder of lock files belongs to whoever made it first, and then no other user locks a port),
// and let go when its holder ends however it ends.

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTcpServer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace quor::testing {

// Holds the lock of `port` for this process; false when another process holds it.
inline bool lockLoopbackPort(quint16 port, std::vector<int>& locks) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "quor-test-port/" + std::to_string(port);
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return false;
  }
  locks.push_back(fd);
  return true;
}

inline QList<quint16> reserveLoopbackPorts(int count) {
  static std::vector<int> locks;  // held, and so the ports, until the process ends
  int below = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    const int low = range.readAll().simplified().split(' ').value(0).toInt();
    if (low > 11000) below = low;
  }
  QList<quint16> ports;
  for (int attempt = 0; ports.size() < count && attempt < 2000; ++attempt) {
    const auto port = quint16(10000 + QRandomGenerator::global()->bounded(below - 10000));
    // A name is bound once, so a port this process holds already is refused too.
    if (!lockLoopbackPort(port, locks)) continue;
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, port)) {
      ::close(locks.back());
      locks.pop_back();
      continue;
    }
    ports << port;
  }
  if (ports.size() < count) return {};
  return ports;
}

}  // namespace quor::testing
