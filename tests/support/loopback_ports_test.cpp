// The loopback ports tests reserve for servers they start: distinct and free, and never handed to
// another process while held, whoever that process runs as (a lock only its first user could take
// left every other user without ports).
#include "tests/support/loopback_ports.h"
#include "tests/support/privileged.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace quor::testing {
namespace {

constexpr char kHeld[] = "QUOR_TEST_PORTS_HELD";

// Runs this binary's child case as a fresh process of `uid` (a fork would share our locks):
// whether it passed.
bool childOf(uid_t uid, const QList<quint16>& held) {
  QStringList names;
  for (const quint16 port : held) names << QString::number(port);
  ::setenv(kHeld, names.join(u',').toUtf8().constData(), 1);
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                               ::setresuid(uid, uid, uid) != 0))
      ::_exit(3);
    ::execl("/proc/self/exe", "loopback_ports_child", "--gtest_also_run_disabled_tests",
            "--gtest_filter=LoopbackPortsChild.*", nullptr);
    ::_exit(4);
  }
  ::unsetenv(kHeld);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LoopbackPorts, ReservesDistinctFreePortsThatAnotherProcessDoesNotGet) {
  const QList<quint16> ports = reserveLoopbackPorts(6);
  ASSERT_EQ(ports.size(), 6);
  const QList<quint16> more = reserveLoopbackPorts(6);
  ASSERT_EQ(more.size(), 6);
  QSet<quint16> all(ports.begin(), ports.end());
  all.unite(QSet<quint16>(more.begin(), more.end()));
  EXPECT_EQ(all.size(), 12);
  for (const quint16 port : all) {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)) << port;
  }
  EXPECT_TRUE(childOf(::geteuid(), ports + more));
}

TEST(LoopbackPorts, AProcessOfAnotherUserGetsPortsButNoneHeldHere) {
  QUOR_SKIP_UNLESS_ROOT();
  const QList<quint16> ports = reserveLoopbackPorts(4);
  ASSERT_EQ(ports.size(), 4);
  EXPECT_TRUE(childOf(65534, ports));
}

// Run by the cases above only, in a process of its own.
TEST(LoopbackPortsChild, DISABLED_GetsPortsNoneOfWhichIsHeld) {
  const QStringList names = QString::fromUtf8(qgetenv(kHeld)).split(u',', Qt::SkipEmptyParts);
  ASSERT_FALSE(names.isEmpty());
  const QList<quint16> mine = reserveLoopbackPorts(4);
  ASSERT_EQ(mine.size(), 4);
  std::vector<int> locks;
  for (const QString& name : names) {
    const auto port = quint16(name.toUInt());
    EXPECT_FALSE(mine.contains(port)) << port;
    EXPECT_FALSE(lockLoopbackPort(port, locks)) << port;
  }
}

}  // namespace
}  // namespace quor::testing
