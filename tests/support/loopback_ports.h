#pragma once

// Loopback ports for servers that bind a port they are told (the identity emulator cannot be
// handed a listening socket), reserved until this process ends. A port picked by binding port 0
// and closing it again can be handed straight to another program's bind to port 0, which is how
// two test runs side by side once started their emulators on one port. These are picked below
// the kernel's range for port 0, so no other program is handed them, and each is held by a lock
// file, so that tests running at once never pick the same one.

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTcpServer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

namespace quor::testing {

inline QList<quint16> reserveLoopbackPorts(int count) {
  static std::vector<int> locks;  // held, and so the ports, until the process ends
  int below = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    const int low = range.readAll().simplified().split(' ').value(0).toInt();
    if (low > 11000) below = low;
  }
  const QString folder = QDir::tempPath() + QStringLiteral("/quor-test-ports");
  QDir().mkpath(folder);
  QList<quint16> ports;
  for (int attempt = 0; ports.size() < count && attempt < 2000; ++attempt) {
    const auto port = quint16(10000 + QRandomGenerator::global()->bounded(below - 10000));
    const QByteArray path = QFile::encodeName(folder + u'/' + QString::number(port));
    const int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    QTcpServer probe;
    // A lock is held per open file, so a port this process holds already is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !probe.listen(QHostAddress::LocalHost, port)) {
      ::close(fd);
      continue;
    }
    locks.push_back(fd);
    ports << port;
  }
  if (ports.size() < count) return {};
  return ports;
}

}  // namespace quor::testing
