// The local socket against the kernel's own behaviour, with peers in this process or in a process
// of their own (socat, and one of another user for the peer check).

#include "QuorAudio/pcm/unix_socket.h"
#include "tests/audio/broadcast/broadcast_test_support.h"
#include "tests/support/privileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
namespace US = UnixSocket;

// A path of exactly `bytes` UTF-8 bytes inside `dir`.
QString pathOfLength(const QTemporaryDir& dir, int bytes) {
  QString path = dir.path() + u"/s"_qs;
  while (path.toUtf8().size() < bytes) path += u'x';
  return path;
}

struct Pair {
  int listener = -1;
  int client = -1;
  int server = -1;
  ~Pair() {
    US::close(client);
    US::close(server);
    US::close(listener);
  }
};

void connectPair(const QString& path, Pair& pair) {
  auto listener = US::listen(path);
  ASSERT_TRUE(listener.has_value());
  pair.listener = *listener;
  auto client = US::connect(path);
  ASSERT_TRUE(client.has_value());
  pair.client = *client;
  auto accepted = US::accept(pair.listener, 2s);
  auto* peer = std::get_if<US::Accepted::Peer>(&accepted.value);
  ASSERT_NE(peer, nullptr);
  pair.server = peer->descriptor;
}

TEST(UnixSocket, PathsUpTo103BytesWork) {
  QTemporaryDir dir(QStringLiteral("/tmp/qs-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  {
    Pair pair;
    connectPair(pathOfLength(dir, 103), pair);
  }
  const QString tooLong = pathOfLength(dir, 104);
  EXPECT_EQ(US::listen(tooLong),
            std::unexpected(AudioError::configuration(QStringLiteral("broadcast_socket"))));
  EXPECT_EQ(US::connect(tooLong), std::nullopt);
  EXPECT_FALSE(US::listen(QString()).has_value());
  EXPECT_FALSE(US::listen(dir.path() + QStringLiteral("/a") + QChar(0) + u"b"_qs).has_value());
  EXPECT_EQ(US::connect(dir.filePath(QStringLiteral("nobody-listens"))), std::nullopt);
}

TEST(UnixSocket, ListenReplacesOnlyAnOldSocketOfOurs) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("link.sock"));
  auto first = US::listen(path);
  ASSERT_TRUE(first.has_value());
  US::close(*first);  // the file stays behind, as after a crash
  auto second = US::listen(path);
  ASSERT_TRUE(second.has_value());
  auto client = US::connect(path);
  EXPECT_TRUE(client.has_value());
  US::close(*client);
  US::close(*second);

  // A file that is not a socket is never removed.
  const QString plain = dir.filePath(QStringLiteral("notes.txt"));
  test::writeBytes(dir, QStringLiteral("notes.txt"), "keep me");
  EXPECT_FALSE(US::listen(plain).has_value());
  EXPECT_EQ(test::readBytes(plain), QByteArray("keep me"));
  // Nor is a link to one, nor what it points at.
  const QString link = dir.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(plain, link));
  EXPECT_FALSE(US::listen(link).has_value());
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(test::readBytes(plain), QByteArray("keep me"));
}

TEST(UnixSocket, ReceiveWaitsAtMostItsLimitAndReadsInPieces) {
  QTemporaryDir dir;
  Pair pair;
  connectPair(dir.filePath(QStringLiteral("r.sock")), pair);
  EXPECT_EQ(US::receive(pair.server, 0ms), US::Received::nothing());
  EXPECT_EQ(US::receive(pair.server, -5s), US::Received::nothing());

  QByteArray data(10000, '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  ASSERT_EQ(US::send(pair.client, data), US::Sent::written(data.size()));
  US::close(pair.client);
  pair.client = -1;
  QByteArray got;
  for (int reads = 0; reads < 10 && got.size() < data.size(); ++reads) {
    auto received = US::receive(pair.server, 1s);
    auto* bytes = std::get_if<US::Received::Bytes>(&received.value);
    ASSERT_NE(bytes, nullptr);
    EXPECT_LE(bytes->data.size(), US::receiveBytes);
    got += bytes->data;
  }
  EXPECT_EQ(got, data);
  // Data first, then the end.
  EXPECT_EQ(US::receive(pair.server, 1s), US::Received::closed());
}

TEST(UnixSocket, SendNeverBlocksAndNeverRaisesSigpipe) {
  QTemporaryDir dir;
  Pair pair;
  connectPair(dir.filePath(QStringLiteral("w.sock")), pair);
  EXPECT_EQ(US::send(pair.client, QByteArray()), US::Sent::written(0));

  // Fill the socket: writes shrink to partial counts and then to 0, never waiting.
  const QByteArray block(65536, 'x');
  bool sawZero = false;
  for (int i = 0; i < 10000 && !sawZero; ++i) {
    auto sent = US::send(pair.client, block);
    auto* written = std::get_if<US::Sent::Written>(&sent.value);
    ASSERT_NE(written, nullptr);
    EXPECT_LE(written->count, block.size());
    sawZero = written->count == 0;
  }
  EXPECT_TRUE(sawZero);

  // The reader gone: the write reports closed, and the process lives on (no SIGPIPE).
  US::close(pair.server);
  pair.server = -1;
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(US::send(pair.client, block), US::Sent::closed());
}

TEST(UnixSocket, AcceptWithALimitAndNoClientGivesNothing) {
  QTemporaryDir dir;
  auto listener = US::listen(dir.filePath(QStringLiteral("a.sock")));
  ASSERT_TRUE(listener.has_value());
  EXPECT_EQ(US::accept(*listener, 250ms), US::Accepted::nothing());
  US::close(*listener);
  EXPECT_EQ(US::accept(*listener, 250ms), US::Accepted::closed());
}

TEST(UnixSocket, AProcessOfAnotherUserIsTurnedAway) {
  QUOR_SKIP_UNLESS_ROOT();
  QTemporaryDir dir;
  // A folder the other user may enter, so that only the peer check stands in its way.
  ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString path = dir.filePath(QStringLiteral("u.sock"));
  auto listener = US::listen(path);
  ASSERT_TRUE(listener.has_value());
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0777), 0);
  const QString output = dir.filePath(QStringLiteral("stranger.out"));
  test::ShellPeer stranger(
      "sleep 5 | { setpriv --reuid=65534 --regid=65534 --clear-groups "
      "socat -t 0.2 - UNIX-CONNECT:'" +
      path.toStdString() + "' > '" + output.toStdString() + "' 2>&1; echo $? >> '" +
      output.toStdString() + "'; }");
  // The stranger reaches the listener, which closes it without handing it out.
  bool refused = false;
  for (int i = 0; i < 40 && !refused; ++i) {
    auto accepted = US::accept(*listener, 100ms);
    ASSERT_FALSE(std::holds_alternative<US::Accepted::Peer>(accepted.value));
    refused = !test::readBytes(output).isEmpty();
  }
  EXPECT_TRUE(refused);
  // socat connected (a refused connect says so) and saw the end.
  EXPECT_FALSE(test::readBytes(output).contains("connect(")) << test::readBytes(output).data();
  // A process of our own still gets in afterwards.
  auto ours = US::connect(path);
  ASSERT_TRUE(ours.has_value());
  auto accepted = US::accept(*listener, 2s);
  EXPECT_TRUE(std::holds_alternative<US::Accepted::Peer>(accepted.value));
  if (auto* peer = std::get_if<US::Accepted::Peer>(&accepted.value)) US::close(peer->descriptor);
  US::close(*ours);
  US::close(*listener);
}

TEST(BroadcastSocketPath, MakesAPrivateFolderAndRefusesOthers) {
  QTemporaryDir runtime;
  const auto path = BroadcastSocketPath::make(runtime.path());
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, runtime.path() + u"/io.quortech.translate/broadcast.sock"_qs);
  struct stat info {};
  ASSERT_EQ(
      lstat(QFile::encodeName(runtime.path() + u"/io.quortech.translate"_qs).constData(), &info),
      0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(BroadcastSocketPath::make(runtime.path()), path);  // an existing good folder

  const QByteArray folder = QFile::encodeName(runtime.path() + u"/io.quortech.translate"_qs);
  ASSERT_EQ(chmod(folder.constData(), 0755), 0);
  EXPECT_EQ(BroadcastSocketPath::make(runtime.path()), std::nullopt);
  ASSERT_EQ(chmod(folder.constData(), 0700), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.constData(), 65534, 65534), 0);
    EXPECT_EQ(BroadcastSocketPath::make(runtime.path()), std::nullopt);
  }

  // A link in place of the folder is refused, even to a good folder.
  QTemporaryDir other;
  QTemporaryDir target;
  ASSERT_EQ(chmod(QFile::encodeName(target.path()).constData(), 0700), 0);
  ASSERT_TRUE(QFile::link(target.path(), other.path() + u"/io.quortech.translate"_qs));
  EXPECT_EQ(BroadcastSocketPath::make(other.path()), std::nullopt);

  EXPECT_EQ(BroadcastSocketPath::make(QStringLiteral("relative/run")), std::nullopt);
}

}  // namespace
}  // namespace quor
