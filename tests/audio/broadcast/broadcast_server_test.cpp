// The broadcast server with real peers: socat processes that send hand-made bytes, and sockets
// of this process where the test needs to time its steps.

#include "QuorAudio/broadcast/broadcast_server.h"
#include "QuorAudio/pcm/unix_socket.h"
#include "tests/audio/broadcast/broadcast_test_support.h"
#include "tests/support/event_loop.h"
#include "tests/support/privileged.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Event = BroadcastServer::Event;
using testing::pumpUntil;

QByteArray frames(std::initializer_list<BroadcastFrame> list) {
  QByteArray out;
  for (const auto& frame : list) out += BroadcastWire::encode(frame);
  return out;
}

struct Rig {
  Rig() {
    auto created = BroadcastServer::create(path);
    EXPECT_TRUE(created.has_value());
    if (created) {
      server = std::move(*created);
      reader = test::collect(server->events(), events);
    }
  }
  ~Rig() {
    reader.cancel();
    if (server) server->close();
    testing::drainEvents();
  }

  QString file(const QString& name, const QByteArray& bytes) const {
    return test::writeBytes(dir, name, bytes);
  }
  bool waitForEvents(std::size_t count, std::chrono::milliseconds limit = 5s) {
    return pumpUntil([&] { return events->values.size() >= count; }, limit);
  }
  // No further event turns up for a while (the server's waits are a quarter of a second).
  void settle() {
    pumpUntil([] { return false; }, 600ms);
  }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("broadcast.sock"));
  std::unique_ptr<BroadcastServer> server;
  std::shared_ptr<test::Collected<Event>> events = std::make_shared<test::Collected<Event>>();
  TaskHandle reader;
};

TEST(BroadcastServer, PublishesWhatAPeerSends) {
  Rig rig;
  const QByteArray pcm(3200, '\x11');
  const QString input = rig.file(
      QStringLiteral("in"),
      frames({BroadcastFrame::hello(1), BroadcastFrame::pcm(pcm), BroadcastFrame::heartbeat(),
              BroadcastFrame::stop(), BroadcastFrame::footprint(4242)}));
  test::ShellPeer peer(test::socatSending(rig.path, input, 0.2));
  ASSERT_TRUE(rig.waitForEvents(4));
  rig.settle();
  // heartbeat and stop from a peer are not events; the end without bye is `closed`.
  const std::vector<Event> expected = {Event::hello(1), Event::pcm(pcm), Event::footprint(4242),
                                       Event::ended(BroadcastEnd::closed())};
  EXPECT_EQ(rig.events->values, expected);
}

TEST(BroadcastServer, EndsEachConnectionOnce) {
  struct Row {
    const char* name;
    QByteArray bytes;
    std::vector<Event> events;
  };
  const QByteArray hello = frames({BroadcastFrame::hello(1)});
  const Row rows[] = {
      {"nothing sent", {}, {Event::ended(BroadcastEnd::closed())}},
      {"half a frame", hello.left(3), {Event::ended(BroadcastEnd::badFrame())}},
      {"unknown kind",
       hello + QByteArray("\x07\x00\x00\x00\x00", 5) + hello,
       {Event::hello(1), Event::ended(BroadcastEnd::badFrame())}},
      {"bye, then more",
       frames({BroadcastFrame::bye(BroadcastByeReason::user)}) + hello,
       {Event::ended(BroadcastEnd::bye(BroadcastByeReason::user))}},
      {"bye with error",
       frames({BroadcastFrame::bye(BroadcastByeReason::error)}),
       {Event::ended(BroadcastEnd::bye(BroadcastByeReason::error))}},
      {"too long", QByteArray("\x02\x00\x01\x00\x01", 5), {Event::ended(BroadcastEnd::badFrame())}},
  };
  for (const Row& row : rows) {
    Rig rig;
    const QString input = rig.file(QStringLiteral("in"), row.bytes);
    // The peer holds its end open: every end here is the server's own reading of the bytes,
    // except for the first row, whose peer closes at once.
    test::ShellPeer peer(test::socatSending(rig.path, input, row.bytes.isEmpty() ? 0 : 3));
    ASSERT_TRUE(rig.waitForEvents(row.events.size())) << row.name;
    rig.settle();
    EXPECT_EQ(rig.events->values, row.events) << row.name;
  }
}

TEST(BroadcastServer, ServesOneHelperAtATime) {
  Rig rig;
  auto first = UnixSocket::connect(rig.path);
  ASSERT_TRUE(first.has_value());
  UnixSocket::send(*first, frames({BroadcastFrame::hello(1)}));
  ASSERT_TRUE(rig.waitForEvents(1));

  // A second helper is closed at once; it never reaches the events.
  const QString second = rig.file(QStringLiteral("second"), frames({BroadcastFrame::hello(9)}));
  test::ShellPeer intruder(test::socatSending(rig.path, second, 5));
  // The first keeps flowing.
  UnixSocket::send(*first, frames({BroadcastFrame::footprint(7)}));
  ASSERT_TRUE(rig.waitForEvents(2));
  rig.settle();
  EXPECT_EQ(rig.events->values, (std::vector<Event>{Event::hello(1), Event::footprint(7)}));

  // Once the first has gone, a new helper may connect while the server is open (as soon as the
  // ended connection's thread has given its slot back).
  UnixSocket::close(*first);
  ASSERT_TRUE(rig.waitForEvents(3));
  bool served = false;
  for (int attempt = 0; attempt < 20 && !served; ++attempt) {
    auto next = UnixSocket::connect(rig.path);
    ASSERT_TRUE(next.has_value());
    UnixSocket::send(*next, frames({BroadcastFrame::hello(3)}));
    served = rig.waitForEvents(4, 500ms);
    UnixSocket::close(*next);
  }
  ASSERT_TRUE(served);
  EXPECT_EQ(rig.events->values[3], Event::hello(3));
}

TEST(BroadcastServer, TurnsAStrangerAwayBeforeItTakesTheSlot) {
  QUOR_SKIP_UNLESS_ROOT();
  Rig rig;
  ASSERT_EQ(chmod(QFile::encodeName(rig.dir.path()).constData(), 0755), 0);
  ASSERT_EQ(chmod(QFile::encodeName(rig.path).constData(), 0777), 0);
  const QString hello = rig.file(QStringLiteral("hello"), frames({BroadcastFrame::hello(1)}));
  ASSERT_EQ(chmod(QFile::encodeName(hello).constData(), 0644), 0);
  const QString marker = rig.dir.filePath(QStringLiteral("stranger.done"));
  const QString errors = rig.dir.filePath(QStringLiteral("stranger.err"));
  test::ShellPeer stranger("{ cat '" + hello.toStdString() +
                           "'; sleep 5; } | { setpriv --reuid=65534 --regid=65534 --clear-groups "
                           "socat -t 0.2 - UNIX-CONNECT:'" +
                           rig.path.toStdString() + "' > /dev/null 2> '" + errors.toStdString() +
                           "'; echo $? > '" + marker.toStdString() + "'; }");
  // Turned away: socat sees the end long before its input does. It did connect (a refused
  // connect says so); whether its hello went out before the end depends on timing.
  ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(marker); }, 5s));
  EXPECT_FALSE(test::readBytes(errors).contains("connect(")) << test::readBytes(errors).data();
  EXPECT_TRUE(rig.events->values.empty());

  test::ShellPeer ours(test::socatSending(rig.path, hello, 1));
  ASSERT_TRUE(rig.waitForEvents(1));
  EXPECT_EQ(rig.events->values[0], Event::hello(1));
}

TEST(BroadcastServer, SendsFramesToTheHelper) {
  Rig rig;
  rig.server->send(BroadcastFrame::heartbeat());  // no helper: dropped
  const QString input = rig.file(QStringLiteral("in"), frames({BroadcastFrame::hello(1)}));
  const QString output = rig.dir.filePath(QStringLiteral("out"));
  test::ShellPeer peer(test::socatSending(rig.path, input, 1.5, output));
  ASSERT_TRUE(rig.waitForEvents(1));
  rig.server->send(BroadcastFrame::heartbeat());
  rig.server->send(BroadcastFrame::stop());
  ASSERT_TRUE(pumpUntil([&] { return test::readBytes(output).size() >= 10; }));
  EXPECT_EQ(test::readBytes(output), frames({BroadcastFrame::heartbeat(), BroadcastFrame::stop()}));
}

TEST(BroadcastServer, CloseEndsTheStreamAndTheHelperOnce) {
  Rig rig;
  auto helper = UnixSocket::connect(rig.path);
  ASSERT_TRUE(helper.has_value());
  UnixSocket::send(*helper, frames({BroadcastFrame::hello(1)}));
  ASSERT_TRUE(rig.waitForEvents(1));
  rig.server->close();
  rig.server->close();
  ASSERT_TRUE(pumpUntil([&] { return rig.events->ended; }));
  // The helper's connection is shut down; nothing more is published for it.
  EXPECT_EQ(UnixSocket::receive(*helper, 2s), UnixSocket::Received::closed());
  EXPECT_EQ(rig.events->values, std::vector<Event>{Event::hello(1)});
  EXPECT_FALSE(QFileInfo::exists(rig.path));
  rig.server->send(BroadcastFrame::heartbeat());  // after close: nothing
  UnixSocket::close(*helper);
}

TEST(BroadcastServer, AnOlderServerLeavesANewerOnesSocketFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("broadcast.sock"));
  auto older = BroadcastServer::create(path);
  ASSERT_TRUE(older.has_value());
  auto newer = BroadcastServer::create(path);
  ASSERT_TRUE(newer.has_value());
  (*older)->close();
  EXPECT_TRUE(QFileInfo::exists(path));
  auto client = UnixSocket::connect(path);
  EXPECT_TRUE(client.has_value());
  if (client) UnixSocket::close(*client);
  (*newer)->close();
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(BroadcastServer, CreationFailsWhenItCannotListen) {
  EXPECT_EQ(BroadcastServer::create(QStringLiteral("/nonexistent-folder/broadcast.sock")).error(),
            AudioError::configuration(QStringLiteral("broadcast_socket")));
}

TEST(BroadcastEnd, MapsToTheCapturesLastEvent) {
  EXPECT_EQ(BroadcastEnd::bye(BroadcastByeReason::user).logReason(), u"user");
  EXPECT_EQ(BroadcastEnd::bye(BroadcastByeReason::user).event(),
            AudioEvent{AudioEvent::StoppedByUser{}});
  EXPECT_EQ(BroadcastEnd::bye(BroadcastByeReason::error).logReason(), u"error");
  EXPECT_EQ(BroadcastEnd::bye(BroadcastByeReason::error).event(),
            AudioEvent{AudioEvent::Failed{AudioError::captureFailed(u"broadcast_extension"_qs)}});
  EXPECT_EQ(BroadcastEnd::closed().logReason(), u"lost");
  EXPECT_EQ(BroadcastEnd::closed().event(), AudioEvent{AudioEvent::SourceLost{}});
  EXPECT_EQ(BroadcastEnd::badFrame().logReason(), u"frame");
  EXPECT_EQ(BroadcastEnd::badFrame().event(),
            AudioEvent{AudioEvent::Failed{AudioError::captureFailed(u"broadcast_frame"_qs)}});
}

}  // namespace
}  // namespace quor
