/*
 * Exercises the callback-based WebSocket transport against loopback servers, from opening through
 * traffic to the one terminal event that ends each stream. A Client pairs a transport with a
 * recorder: the transport pushes events from its I/O thread, and the test thread waits on the
 * recorder under a mutex. Sends are turned into futures, so a test can block on each completion.
 * Tests usually script the server first, then open, wait for the opened event, act, and compare
 * the full event list with what the server recorded. Peers that never answer stand in for the
 * server where a timeout or a cancelled open is under test.
 */
#include "QuorRealtime/transport/websocket_transport.h"

#include "tools/loopback-servers/speech_test_server.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>

#include <QString>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::ConnectionScript;
using test::SpeechTestServer;
namespace step = test::step;

// Collects a transport's events from its I/O thread for the test thread.
class EventRecorder {
 public:
  // The returned callable holds a bare this, so the recorder has to outlive whatever it is handed
  // to. The inner scope gives up the mutex before notify_all, so a woken waiter does not run
  // straight into a held lock.
  WebSocketEventSink sink() {
    return [this](WebSocketEvent event) {
      {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
      }
      changed_.notify_all();
    };
  }

  // Waits for the terminal event and returns every event so far.
  std::vector<WebSocketEvent> untilEnd(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    // A timeout is not reported: the events so far are returned either way, so callers check for
    // the end themselves. With a timeout of 0ms the call is a plain snapshot.
    changed_.wait_for(lock, timeout, [&] {
      return std::ranges::any_of(events_, [](const auto& e) { return isTerminal(e); });
    });
    return events_;
  }

  // False means the timeout passed first. Tests also use that the other way round, with a short
  // timeout, to show that no further event came.
  bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<WebSocketEvent> events_;
};

// Transport plus recorder, built in the order that keeps the sink alive longer than the transport.
struct Client {
  explicit Client(WebSocketTransportOptions options = {})
      : transport(makeWebSocketTransport(recorder.sink(), std::move(options))) {}
  // Declaration order decides this, not the initialiser list. With the two fields swapped, the
  // constructor would call sink() on a recorder that does not exist yet, and the recorder would be
  // destroyed while the transport could still deliver to it.
  EventRecorder recorder;
  std::unique_ptr<WebSocketTransport> transport;
};

// Adds the test server's own certificate as an extra authority, without which a TLS client has no
// reason to accept it.
WebSocketTransportOptions trusting(const SpeechTestServer& server) {
  WebSocketTransportOptions options;
  options.extraCaPem = QByteArray::fromStdString(server.certificatePem());
  return options;
}

QUrl urlOf(const SpeechTestServer& server, const std::string& resource = "/") {
  return QUrl(QString::fromStdString(server.url(resource)));
}

std::future<WebSocketSendResult> sendText(WebSocketTransport& transport, QByteArray text) {
  // The callback shares ownership of the promise, so it can complete after this function has
  // returned, even if the caller dropped the future. A second completion would make set_value
  // throw, so each send has to complete exactly once.
  auto promise = std::make_shared<std::promise<WebSocketSendResult>>();
  auto future = promise->get_future();
  transport.sendText(std::move(text),
                     [promise](WebSocketSendResult result) { promise->set_value(result); });
  return future;
}

std::future<WebSocketSendResult> sendBinary(WebSocketTransport& transport, QByteArray data) {
  auto promise = std::make_shared<std::promise<WebSocketSendResult>>();
  auto future = promise->get_future();
  transport.sendBinary(std::move(data),
                       [promise](WebSocketSendResult result) { promise->set_value(result); });
  return future;
}

// False if nothing arrives in time or if the first event is something else, such as a refusal or a
// failure. The 0ms call only takes a snapshot; it does not wait for the stream to end.
bool opened(EventRecorder& recorder) {
  if (!recorder.waitForCount(1)) return false;
  return std::holds_alternative<WebSocketOpened>(recorder.untilEnd(0ms).front());
}

// Exactly one terminal event, and it is the last one.
void expectSingleEnd(const std::vector<WebSocketEvent>& events) {
  // A failed ASSERT returns from this helper only, which keeps back() off an empty vector. The
  // caller carries on, so tests check the size themselves before they index.
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(isTerminal(events.back()));
  EXPECT_EQ(std::ranges::count_if(events, [](const auto& e) { return isTerminal(e); }), 1);
}

// The parameter says whether the server and the client use TLS.
class ExchangeTest : public ::testing::TestWithParam<bool> {};

TEST_P(ExchangeTest, CarriesFramesBothWaysAndReportsTheCloseCode) {
  const bool tls = GetParam();
  SpeechTestServer server(SpeechTestServer::Options{.tls = tls});
  const std::string tokens = test::tokenFrame({{.text = "Hi", .isFinal = true}});
  // AwaitMessages{3} holds the server's answer back until all three client messages are in, so the
  // sends and the events have a fixed order.
  server.setScript(
      ConnectionScript{.steps = {step::AwaitMessages{3}, step::SendText{tokens},
                                 step::SendBinary{"\x01\x02"}, step::Close{4002, "replaced"}}});

  Client client(tls ? trusting(server) : WebSocketTransportOptions{});
  client.transport->open(urlOf(server, "/ws?ticket=secret"),
                         {{"Authorization", "Bearer t"}, {"X-Device-Token", "d"}});
  ASSERT_TRUE(opened(client.recorder));

  EXPECT_TRUE(sendText(*client.transport, R"({"start":1})").get().has_value());
  // The length is given because the first byte is zero: built from the pointer alone, the array
  // would stop there and be empty.
  EXPECT_TRUE(sendBinary(*client.transport, QByteArray("\x00\x10\xff", 3)).get().has_value());
  // An empty text is still a message of its own, and the server must record it as the third one.
  EXPECT_TRUE(sendText(*client.transport, QByteArray()).get().has_value());

  const auto events = client.recorder.untilEnd();
  expectSingleEnd(events);
  // Four events: opened, text, binary and closed.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], WebSocketEvent(WebSocketText{QByteArray::fromStdString(tokens)}));
  EXPECT_EQ(events[2], WebSocketEvent(WebSocketBinary{QByteArray("\x01\x02")}));
  EXPECT_EQ(events[3], WebSocketEvent(WebSocketClosed{4002, WebSocketEndCause::closeFrame}));

  const auto record = server.connection(0);
  EXPECT_EQ(record.target, "/ws?ticket=secret");
  // The lookups use lower-case names although the headers were passed in mixed case.
  EXPECT_EQ(record.header("authorization"), "Bearer t");
  EXPECT_EQ(record.header("x-device-token"), "d");
  const std::vector<test::ReceivedMessage> expected{
      {false, R"({"start":1})"}, {true, std::string("\x00\x10\xff", 3)}, {false, ""}};
  EXPECT_EQ(record.messages, expected);
}

// Names the two instances by scheme: false becomes ws and true becomes wss.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, ExchangeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "wss" : "ws"; });

TEST(SpeechTestServer, AnswersTheEndOfAudioAndStepsAddedLater) {
  SpeechTestServer server;
  // Only an empty text satisfies the first step, so other messages leave the script waiting.
  server.setScript(
      ConnectionScript{.steps = {step::AwaitText{""}, step::SendText{test::finishedFrame()}}});
  Client client;
  client.transport->open(urlOf(server), {});
  ASSERT_TRUE(opened(client.recorder));

  // Appended while the script waits: runs after it.
  server.perform(0, step::Close{1000});
  EXPECT_TRUE(sendText(*client.transport, R"({"start":1})").get().has_value());
  EXPECT_TRUE(sendText(*client.transport, R"({"type":"keepalive"})").get().has_value());
  // The one event so far is the opened one. A second would mean that the start or the keepalive
  // text had been taken for the end of audio.
  EXPECT_FALSE(client.recorder.waitForCount(2, 100ms));  // still waiting for the end of audio
  EXPECT_TRUE(sendText(*client.transport, QByteArray()).get().has_value());

  const auto events = client.recorder.untilEnd();
  expectSingleEnd(events);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1],
            WebSocketEvent(WebSocketText{QByteArray::fromStdString(test::finishedFrame())}));
  EXPECT_EQ(events[2], WebSocketEvent(WebSocketClosed{1000, WebSocketEndCause::closeFrame}));
  const auto record = server.connection(0);
  EXPECT_EQ(record.startMessage(), R"({"start":1})");
  // The first text counts as the start message and is left out here, while the empty end mark is
  // kept.
  EXPECT_EQ(record.controlMessages(), (std::vector<std::string>{R"({"type":"keepalive"})", ""}));
}

// Each case breaks one condition only. The first certificate names the loopback host but is not
// trusted; the second is trusted but names another host. A client that checked just one of the two
// would let one case through.
TEST(WebSocketTransportTls, RefusesPeersThatFailVerification) {
  struct Case {
    const char* name;
    std::vector<std::string> certificateNames;
    bool trustCertificate;
  };
  const std::vector<Case> cases{
      {"untrusted certificate", {"localhost", "127.0.0.1"}, false},
      {"certificate for another host", {"other.example"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechTestServer server(
        SpeechTestServer::Options{.tls = true, .certificateNames = c.certificateNames});
    Client client(c.trustCertificate ? trusting(server) : WebSocketTransportOptions{});
    client.transport->open(urlOf(server), {});
    const auto events = client.recorder.untilEnd();
    // A size of one also shows that no opened event came before the failure.
    ASSERT_EQ(events.size(), 1u);
    const auto* failed = std::get_if<WebSocketFailed>(&events[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->failure, WebSocketFailure::tls) << failed->reason.toStdString();
    EXPECT_TRUE(server.connection(0).target.empty());  // no upgrade request went out
  }
}

TEST(WebSocketTransportOpen, RefusedUpgradeCarriesItsHttpStatus) {
  for (const int status : {401, 403, 429, 503}) {
    SCOPED_TRACE(status);
    SpeechTestServer server;
    server.setScript(ConnectionScript{.refuseStatus = status});
    Client client;
    client.transport->open(urlOf(server), {});
    const auto events = client.recorder.untilEnd();
    // The refusal is itself the terminal event, and no opened event precedes it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], WebSocketEvent(WebSocketRefused{status}));
  }
}

TEST(WebSocketTransportOpen, RefusesUnsafeTargetsWithoutConnecting) {
  struct Case {
    const char* url;
    QList<WebSocketHeader> headers;
    WebSocketFailure failure;
  };
  // Documentation addresses only: the refusal has to come before any connection attempt.
  const std::vector<Case> cases{
      {"ws://192.0.2.1/speech", {}, WebSocketFailure::insecureScheme},
      {"ws://[2001:db8::1]:8080/", {}, WebSocketFailure::insecureScheme},
      {"ws://speech.example/", {}, WebSocketFailure::insecureScheme},
      {"ws://127.0.0.1.example/", {}, WebSocketFailure::insecureScheme},
      {"https://192.0.2.1/", {}, WebSocketFailure::invalidUrl},
      {"wss:///nohost", {}, WebSocketFailure::invalidUrl},
      {"wss://192.0.2.1/", {{"X-Ticket", "a\r\nInjected: 1"}}, WebSocketFailure::invalidHeader},
      {"wss://192.0.2.1/", {{"Bad Name", "v"}}, WebSocketFailure::invalidHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Client client;
    client.transport->open(QUrl(QString::fromUtf8(c.url)), c.headers);
    const auto events = client.recorder.untilEnd();
    ASSERT_EQ(events.size(), 1u);
    const auto* failed = std::get_if<WebSocketFailed>(&events[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->failure, c.failure);
  }
}

TEST(WebSocketTransportOpen, LoopbackHosts) {
  const std::map<QString, bool> cases{
      {"localhost", true},
      {"LOCALHOST", true},
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"::1", true},
      {"[::1]", true},
      {"localhost.example", false},
      {"127.0.0.1.nip", false},
      {"192.0.2.1", false},
      {"::ffff:192.0.2.1", false},
      {"0.0.0.0", false},
      {"", false},
  };
  for (const auto& [host, loopback] : cases) {
    EXPECT_EQ(isLoopbackHost(host), loopback) << host.toStdString();
  }
}

TEST(WebSocketTransportEnd, ReportsHowTheServerEndedTheStream) {
  struct Case {
    const char* name;
    bool tls;
    test::ServerStep ending;
    // The code is empty when the stream ends without a close frame, which is how a drop differs
    // from a close, with and without TLS.
    WebSocketClosed expected;
  };
  const std::vector<Case> cases{
      {"normal close", false, step::Close{1000}, {1000, WebSocketEndCause::closeFrame}},
      {"credential close", true, step::Close{4000}, {4000, WebSocketEndCause::closeFrame}},
      {"busy close", false, step::Close{4005}, {4005, WebSocketEndCause::closeFrame}},
      {"drop", false, step::Drop{}, {std::nullopt, WebSocketEndCause::dropped}},
      {"drop under tls", true, step::Drop{}, {std::nullopt, WebSocketEndCause::dropped}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechTestServer server(SpeechTestServer::Options{.tls = c.tls});
    // The text sent before the ending shows that data already on its way is delivered before the
    // terminal event, even when the connection is dropped.
    server.setScript(ConnectionScript{.steps = {step::SendText{"{}"}, c.ending}});
    Client client(c.tls ? trusting(server) : WebSocketTransportOptions{});
    client.transport->open(urlOf(server), {});
    const auto events = client.recorder.untilEnd();
    expectSingleEnd(events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], WebSocketEvent(WebSocketText{"{}"}));
    EXPECT_EQ(events.back(), WebSocketEvent(c.expected));
  }
}

TEST(WebSocketTransportEnd, OversizedMessageFailsTheStream) {
  // 1 << 20 is 1,048,576 bytes. A message of exactly this size is delivered, and one byte more
  // ends the stream, so the test fixes both sides of the boundary.
  constexpr std::size_t kLimit = 1 << 20;
  SpeechTestServer server;
  server.setScript(ConnectionScript{.steps = {step::SendBinary{std::string(kLimit, 'a')},
                                              step::SendText{std::string(kLimit + 1, 'b')},
                                              step::SendText{"never read"}}});
  Client client;
  client.transport->open(urlOf(server), {});
  const auto events = client.recorder.untilEnd();
  expectSingleEnd(events);
  // Opened, the message at the limit, and the end. Neither the oversized text nor the one after it
  // shows up as an event.
  ASSERT_EQ(events.size(), 3u);
  const auto* atLimit = std::get_if<WebSocketBinary>(&events[1]);
  ASSERT_NE(atLimit, nullptr);
  EXPECT_EQ(atLimit->data.size(), static_cast<qsizetype>(kLimit));
  EXPECT_EQ(events[2],
            WebSocketEvent(WebSocketClosed{std::nullopt, WebSocketEndCause::messageTooBig}));
}

TEST(WebSocketTransportClose, OurCloseSendsGoingAwayAndEndsOnce) {
  SpeechTestServer server;
  Client client;
  client.transport->open(urlOf(server), {});
  ASSERT_TRUE(opened(client.recorder));

  // The second call must change nothing: one close still gives one terminal event.
  client.transport->close();
  client.transport->close();
  const auto events = client.recorder.untilEnd();
  expectSingleEnd(events);
  ASSERT_EQ(events.size(), 2u);
  // The peer answers our close frame with its own; the code it echoes is what we report.
  EXPECT_EQ(events[1], WebSocketEvent(WebSocketClosed{1001, WebSocketEndCause::closeFrame}));
  // The code is read from the server's own record, so the test first waits until the server has
  // seen the end.
  ASSERT_TRUE(server.waitForEnd(0));
  EXPECT_EQ(server.connection(0).closeCode, 1001);

  // A send after the end still completes, with an error. If its callback were never run, get()
  // would block here for ever.
  EXPECT_FALSE(sendText(*client.transport, "late").get().has_value());
  std::this_thread::sleep_for(50ms);  // nothing may follow the end
  EXPECT_EQ(client.recorder.untilEnd().size(), 2u);
}

// The recorder goes away together with the transport, so the server's record is the only witness
// of how the connection closed.
TEST(WebSocketTransportClose, DestroyingTheTransportClosesWithGoingAway) {
  SpeechTestServer server;
  {
    Client client;
    client.transport->open(urlOf(server), {});
    ASSERT_TRUE(opened(client.recorder));
  }
  ASSERT_TRUE(server.waitForEnd(0));
  EXPECT_EQ(server.connection(0).closeCode, 1001);
}

TEST(WebSocketTransportClose, PendingOpenEndsOnCloseOrTimeOut) {
  // A listener that never answers keeps the upgrade pending.
  boost::asio::io_context context;
  boost::asio::ip::tcp::acceptor silent(
      context, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.local_endpoint().port()));

  {
    Client client;
    // Before open, a send is neither queued nor left hanging; its callback gets an error.
    EXPECT_FALSE(sendText(*client.transport, "early").get().has_value());
    client.transport->open(url, {});
    // No event within 100 ms shows that the open is still pending, so the close below acts on an
    // unfinished upgrade.
    EXPECT_FALSE(client.recorder.waitForCount(1, 100ms));
    client.transport->close();
    const auto events = client.recorder.untilEnd();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<WebSocketFailed>(events[0]).failure, WebSocketFailure::cancelled);
  }
  {
    // Nobody calls close here, so the end can only come from the 100 ms limit, and it is reported
    // as timedOut rather than cancelled.
    Client client(WebSocketTransportOptions{.openTimeout = 100ms});
    client.transport->open(url, {});
    const auto events = client.recorder.untilEnd();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<WebSocketFailed>(events[0]).failure, WebSocketFailure::timedOut);
  }
}

// Accepts one upgrade by hand and then never reads again, so our close frame goes unanswered.
class DeafPeer {
 public:
  // The acceptor is listening before the thread starts, so a client may connect before accept is
  // reached. The thread is started in the body, when all the members it uses have been
  // constructed.
  DeafPeer() : acceptor_(context_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      boost::system::error_code ec;
      acceptor_.accept(socket_, ec);
      if (ec) return;
      boost::asio::streambuf request;
      // Reads up to the blank line that ends the request's headers; a client sends no frames
      // before it has the 101 answer.
      boost::asio::read_until(socket_, request, "\r\n\r\n", ec);
      if (ec) return;
      std::string text(boost::asio::buffers_begin(request.data()),
                       boost::asio::buffers_end(request.data()));
      const std::string field = "Sec-WebSocket-Key: ";
      const auto at = text.find(field);
      if (at == std::string::npos) return;
      // The field name with its colon and space is 19 characters long. If it is found at position
      // 100 and the line ends at 143, the key starts at 119 and is 143 - 100 - 19 = 24 characters
      // long. The search is case-sensitive, so it relies on the client writing the name exactly
      // this way.
      const auto key = text.substr(at + field.size(), text.find("\r\n", at) - at - field.size());
      boost::beast::websocket::detail::sec_ws_accept_type accept;
      // The accept value has to be derived from the client's key, or the client would reject the
      // upgrade and the test would never reach its close. The helper is in Beast's detail
      // namespace, which is not part of its public interface.
      boost::beast::websocket::detail::make_sec_ws_accept(accept, key);
      const std::string response =
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " +
          std::string(accept.data(), accept.size()) + "\r\n\r\n";
      boost::asio::write(socket_, boost::asio::buffer(response), ec);
    });
  }
  // A client has to connect during the object's life: accept blocks until one does, and join waits
  // for the thread to finish.
  ~DeafPeer() { thread_.join(); }

  QUrl url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(acceptor_.local_endpoint().port()));
  }

 private:
  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  // A member rather than a local of the thread, so the connection stays open after the thread has
  // written its answer. Otherwise the client would see a disconnect instead of silence.
  boost::asio::ip::tcp::socket socket_{context_};
  std::thread thread_;
};

TEST(WebSocketTransportClose, EndsWhenThePeerNeverAnswersOurClose) {
  // Declared before the client and so destroyed after it, which keeps the silent socket open for
  // as long as the transport lives.
  DeafPeer peer;
  Client client(WebSocketTransportOptions{.closeTimeout = 200ms});
  client.transport->open(peer.url(), {});
  ASSERT_TRUE(opened(client.recorder));
  client.transport->close();
  const auto events = client.recorder.untilEnd();
  expectSingleEnd(events);
  ASSERT_EQ(events.size(), 2u);
  // With no close frame from the peer there is no code to report, so the end counts as dropped
  // once the 200 ms close timeout has passed.
  EXPECT_EQ(events[1], WebSocketEvent(WebSocketClosed{std::nullopt, WebSocketEndCause::dropped}));
}

TEST(WebSocketTransportSend, SendsFromManyThreadsWhileReading) {
  constexpr int kThreads = 4;
  constexpr int kFramesPerThread = 100;
  constexpr int kServerMessages = 200;
  SpeechTestServer server;
  std::vector<test::ServerStep> steps;
  for (int i = 0; i < kServerMessages; ++i) steps.push_back(step::SendText{std::to_string(i)});
  // 4 threads times 100 frames makes 400 messages. The server closes only after it has them all,
  // so no send can fail because of an early close.
  steps.push_back(step::AwaitMessages{kThreads * kFramesPerThread});
  steps.push_back(step::Close{1000});
  server.setScript(ConnectionScript{.steps = steps});

  Client client;
  client.transport->open(urlOf(server), {});
  ASSERT_TRUE(opened(client.recorder));

  std::vector<std::thread> senders;
  std::mutex failuresMutex;
  int failures = 0;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it while the threads run. Everything else is
    // captured by reference and outlives the threads, which are joined below.
    senders.emplace_back([&, t] {
      std::vector<std::future<WebSocketSendResult>> results;
      for (int i = 0; i < kFramesPerThread; ++i) {
        const QByteArray frame = QByteArray::number(t) + ':' + QByteArray::number(i);
        // Every frame is handed over before the first result is awaited, so sends from all threads
        // pile up while the server's messages are being read.
        results.push_back(sendBinary(*client.transport, frame));
      }
      for (auto& result : results) {
        if (!result.get()) {
          std::lock_guard lock(failuresMutex);
          ++failures;
        }
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(failures, 0);

  const auto events = client.recorder.untilEnd();
  expectSingleEnd(events);
  // 200 texts plus the opened and the closed event make 202.
  ASSERT_EQ(events.size(), static_cast<std::size_t>(kServerMessages + 2));
  for (int i = 0; i < kServerMessages; ++i) {
    // Index 0 holds the opened event, so text i is at i + 1.
    EXPECT_EQ(events[i + 1], WebSocketEvent(WebSocketText{QByteArray::number(i)}));
  }

  // Each thread's frames arrive whole and in that thread's order.
  const auto frames = server.connection(0).audioFrames();
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kThreads * kFramesPerThread));
  std::map<std::string, int> nextIndex;
  for (const auto& frame : frames) {
    const auto colon = frame.find(':');
    ASSERT_NE(colon, std::string::npos);
    // Frame "2:7" is frame 7 of thread 2: nextIndex["2"] must be 7 and then becomes 8. An unseen
    // thread starts at 0, so a lost, repeated or reordered frame breaks the match.
    EXPECT_EQ(std::stoi(frame.substr(colon + 1)), nextIndex[frame.substr(0, colon)]++);
  }
}

}  // namespace
}  // namespace quor
