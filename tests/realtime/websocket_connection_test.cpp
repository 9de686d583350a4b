/*
 * Drives WebSocketConnection from a coroutine against a loopback peer and checks that opening,
 * sending and reading all resume on the thread that awaits them. One shared coroutine opens the
 * connection, sends a text and drains the events, writing what it sees into an Outcome. Each test
 * starts it as a task and pumps the event loop until the Outcome is marked done, then reads the
 * result. The tests differ in the peer: one follows a script, one refuses the upgrade, one stays
 * silent until the task is cancelled.
 */
#include "QuorRealtime/transport/websocket_connection.h"

#include "core/async/task.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/speech_test_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::ConnectionScript;
using test::SpeechTestServer;
namespace step = test::step;

using testing::pumpUntil;

QUrl urlOf(const SpeechTestServer& server) { return QUrl(QString::fromStdString(server.url())); }

struct Outcome {
  // Set last on both ways out of exchange, so the other fields are final once a test sees it true.
  bool done = false;
  // Starts true and is only and-ed with later checks, so a single resumption on another thread
  // leaves it false for good.
  bool onConsumerThread = true;
  std::optional<WebSocketOpenError> openError;
  WebSocketSendResult sent;
  std::vector<WebSocketEvent> events;
};

// The parameters are taken by value so that the coroutine frame owns them across suspensions,
// after the lambda call that passed them has returned.
QCoro::Task<void> exchange(QUrl url, std::shared_ptr<Outcome> outcome, CancellationToken token) {
  QThread* const consumer = QThread::currentThread();
  // Named arguments (the g++ 12 coroutine rule, core/async/task.h).
  const QList<WebSocketHeader> headers{{"Authorization", "Bearer t"}};
  const QByteArray start(R"({"start":true})");
  auto opened = co_await WebSocketConnection::open(beastWebSocketFactory(), url, headers, token);
  outcome->onConsumerThread &= QThread::currentThread() == consumer;
  if (!opened) {
    outcome->openError = opened.error();
    outcome->done = true;
    co_return;
  }
  auto& connection = *opened;
  outcome->sent = co_await connection.sendText(start);
  outcome->onConsumerThread &= QThread::currentThread() == consumer;
  // Ends when next() gives no event. A stream that never ended would keep done false, and the test
  // would fail at its pump.
  while (auto event = co_await connection.events().next()) {
    outcome->onConsumerThread &= QThread::currentThread() == consumer;
    outcome->events.push_back(std::move(*event));
  }
  outcome->done = true;
}

TEST(WebSocketConnection, DeliversEverythingOnTheConsumersThread) {
  SpeechTestServer server;
  const std::string tokens = test::tokenFrame({{.text = "hello", .isFinal = true}});
  // The server waits for the client's one message before it answers, so the text and the close
  // cannot overtake the send.
  server.setScript(ConnectionScript{
      .steps = {step::AwaitMessages{1}, step::SendText{tokens}, step::Close{1000}}});

  auto outcome = std::make_shared<Outcome>();
  auto task = TaskHandle::start([url = urlOf(server), outcome](CancellationToken token) {
    return exchange(url, outcome, token);
  });
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));

  EXPECT_TRUE(outcome->onConsumerThread);
  EXPECT_FALSE(outcome->openError.has_value());
  EXPECT_TRUE(outcome->sent.has_value());
  const std::vector<WebSocketEvent> expected{WebSocketText{QByteArray::fromStdString(tokens)},
                                             WebSocketClosed{1000, WebSocketEndCause::closeFrame}};
  EXPECT_EQ(outcome->events, expected);
  EXPECT_EQ(server.connection(0).startMessage(), R"({"start":true})");
}

TEST(WebSocketConnection, OpenReportsARefusal) {
  SpeechTestServer server;
  server.setScript(ConnectionScript{.refuseStatus = 403});
  auto outcome = std::make_shared<Outcome>();
  auto task = TaskHandle::start([url = urlOf(server), outcome](CancellationToken token) {
    return exchange(url, outcome, token);
  });
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->openError.has_value());
  EXPECT_EQ(*outcome->openError, WebSocketOpenError(WebSocketRefused{403}));
}

TEST(WebSocketConnection, CancellingAPendingOpenEndsItAtOnce) {
  boost::asio::io_context context;
  // Port 0 lets the system pick a free port. Nothing calls accept, so the TCP connection can form
  // in the listen queue while the HTTP upgrade gets no answer.
  boost::asio::ip::tcp::acceptor silent(
      context, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.local_endpoint().port()));

  auto outcome = std::make_shared<Outcome>();
  auto task = TaskHandle::start(
      [url, outcome](CancellationToken token) { return exchange(url, outcome, token); });
  // The predicate is never true, so this simply runs the event loop for 100 ms.
  pumpUntil([] { return false; }, 100ms);  // the upgrade stays unanswered
  EXPECT_FALSE(outcome->done);
  task.cancel();
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->openError.has_value());
  const auto* failed = std::get_if<WebSocketFailed>(&*outcome->openError);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->failure, WebSocketFailure::cancelled);
}

}  // namespace
}  // namespace quor
