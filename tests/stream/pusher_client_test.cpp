/*
 * Runs a real Client against a PusherTestServer on the loopback interface and checks both sides:
 * what the delegate was told and what the server recorded. Callbacks arrive on the client's
 * thread, where Recorder turns them into text lines under a mutex; the test thread blocks in
 * waitFor until a line has been seen often enough. Counts run from the recorder's creation, so a
 * reconnection shows as a second "state connected". Checks that something did not happen come
 * after a wait for something later, or after a short timed wait.
 */
#include "stream/pusher/pusher_client.h"
#include "stream/pusher/lone_surrogates.h"

#include "tools/loopback-servers/pusher_test_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quor::pusher {
namespace {

using namespace std::chrono_literals;
using test::PusherTestServer;

constexpr char kChannel[] = "private-assistant.u1";

// What the delegate and the event callbacks saw, as short lines, from the client's thread.
class Recorder final : public Delegate {
 public:
  // The tests match these lines as whole strings, so a change to the text of
  // toString(ConnectionState) or to the prefix makes waits time out and lets checks for a count of
  // zero pass unnoticed.
  void changedConnectionState(ConnectionState, ConnectionState now) override {
    add("state " + toString(now).toStdString());
  }
  void subscribedToChannel(const QString& name) override {
    add("subscribed " + name.toStdString());
  }
  // The status code and both texts are dropped, so a test can tell which channel failed but not
  // why.
  void failedToSubscribeToChannel(const QString& name, std::optional<int>, const QString&,
                                  const QString&) override {
    add("failed " + name.toStdString());
  }

  // Notifies under the lock, so a waiter that wakes and ends its test, destroying this, does so
  // only after the client's thread is done with it.
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    changed_.notify_all();
  }
  // Returns a copy, so a caller can walk the lines without the lock while the client's thread goes
  // on adding.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Counts what is there now. A result of zero means something only after a wait for a line that
  // would have come later.
  std::size_t count(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
  }
  // Looks at all lines since the recorder was made, not only those after the call, so a line
  // already present satisfies it at once. To wait for a repeat, pass the total: 2 for the second
  // connection. Returns false when the time runs out.
  bool waitFor(const std::string& line, std::size_t times = 1,
               std::chrono::milliseconds timeout = 10s) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line)) >= times;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// Signs as the backend would, or refuses, or signs wrongly. It keeps its own copy of the
// application's key and secret: the client's thread may still ask it while a test's server goes.
class TestAuthorizer final : public Authorizer {
 public:
  enum class Mode { sign, refuse, forge };
  TestAuthorizer(const PusherTestServer& server, Mode mode)
      : application_(server.options()), mode_(mode) {}

  // Calls the completion before returning, on the caller's thread. The refuse mode answers with no
  // authorisation at all, so the client has nothing to send; the forge mode answers with a
  // signature that does not match, which leaves the refusal to the server.
  void fetchAuth(QString socketId, QString channelName, AuthCompletion completion) override {
    switch (mode_) {
      case Mode::sign:
        completion(AuthAnswer{QString::fromStdString(PusherTestServer::sign(
                                  application_, socketId.toStdString(), channelName.toStdString())),
                              std::nullopt, std::nullopt});
        return;
      case Mode::refuse:
        completion(std::nullopt);
        return;
      case Mode::forge:
        completion(AuthAnswer{QStringLiteral("test-key:00"), std::nullopt, std::nullopt});
        return;
    }
  }

 private:
  // Both members are fixed at construction, which lets the client's thread read them without a
  // lock.
  const PusherTestServer::Options application_;
  const Mode mode_;
};

// Members are destroyed in reverse order: the client reference goes first, then the recorder, and
// the server last, so the server is still there when the client is let go. The server must also be
// built first, because the constructor body reads its port and certificate.
struct Fixture {
  explicit Fixture(TestAuthorizer::Mode mode = TestAuthorizer::Mode::sign,
                   PusherTestServer::Options serverOptions = {},
                   std::optional<std::chrono::milliseconds> activity = std::nullopt,
                   std::chrono::milliseconds pong = 30s)
      : server(std::move(serverOptions)) {
    Options options;
    options.authorizer = std::make_shared<TestAuthorizer>(server, mode);
    options.host = QStringLiteral("localhost");
    options.port = server.port();
    options.activityTimeout = activity;
    options.pongTimeout = pong;
    // The short delay lets tests that reconnect several times finish well inside the ten seconds
    // waitFor allows.
    options.reconnectDelay = 20ms;
    WebSocketTransportOptions transport;
    // The test server's certificate comes from no public authority, so the client can verify it
    // only with this extra CA.
    transport.extraCaPem = QByteArray::fromStdString(server.certificatePem());
    options.transportFactory = beastWebSocketFactory(transport);
    client = Client::make(QStringLiteral("test-key"), std::move(options));
    // Set before any connect, so that the first state change is recorded too.
    client->setDelegate(recorder);
  }

  // Returns void because ASSERT_TRUE requires it. A failed assertion leaves this function only,
  // and the calling test carries on.
  void connectAndSubscribe() {
    client->connect();
    ASSERT_TRUE(recorder->waitFor("state connected"));
    client->subscribe(QString::fromLatin1(kChannel));
    ASSERT_TRUE(recorder->waitFor(std::string("subscribed ") + kChannel));
  }

  PusherTestServer server;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<Client> client;
};

TEST(PusherClient, ConnectsSubscribesWithAValidSignatureAndDeliversEvents) {
  Fixture f;
  f.connectAndSubscribe();
  const auto target = f.server.connection(0).target;
  // rfind with position 0 can match only at the start, so this is a prefix check; whatever follows
  // the protocol parameter is left open.
  EXPECT_EQ(target.rfind("/app/test-key?protocol=7", 0), 0u) << target;
  EXPECT_EQ(f.server.acceptedSubscriptions(0), std::vector<std::string>{kChannel});
  EXPECT_TRUE(f.client->channels().at(QString::fromLatin1(kChannel))->isSubscribed());

  // This second call is how the test gets the channel object to bind to. The binding is made
  // before the first trigger, so no event can slip past it.
  auto channel = f.client->subscribe(QString::fromLatin1(kChannel));
  // The callback runs on the client's thread and may outlive the fixture: it holds the recorder.
  channel->bind(QStringLiteral("AssistantTextDelta"), [recorder = f.recorder](const Event& event) {
    recorder->add("event " + event.channelName.toStdString() + " " +
                  event.data.value_or(QStringLiteral("<none>")).toStdString());
  });
  // Subscribing a subscribed channel again is acknowledged again, without a second request.
  ASSERT_TRUE(f.recorder->waitFor(std::string("subscribed ") + kChannel, 2));
  EXPECT_EQ(f.server.acceptedSubscriptions(0).size(), 1u);

  // The first event has no binding and the second belongs to another channel. They are sent before
  // the one that matches, so once that one is recorded the others have had their turn, and a total
  // of one event proves they were not delivered.
  f.server.trigger(0, kChannel, "Ignored", "{}");
  f.server.trigger(0, "private-other", "AssistantTextDelta", "{}");
  f.server.trigger(0, kChannel, "AssistantTextDelta", R"({"a":"b"})");
  ASSERT_TRUE(f.recorder->waitFor(std::string("event ") + kChannel + R"( {"a":"b"})"));
  std::size_t events = 0;
  for (const auto& line : f.recorder->lines()) events += line.rfind("event ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(events, 1u);
}

TEST(PusherClient, ARefusedOrForgedAuthorisationFailsTheSubscription) {
  // Each mode gets its own fixture, so the counts start again from zero.
  for (const auto mode : {TestAuthorizer::Mode::refuse, TestAuthorizer::Mode::forge}) {
    Fixture f(mode);
    f.client->connect();
    ASSERT_TRUE(f.recorder->waitFor("state connected"));
    f.client->subscribe(QString::fromLatin1(kChannel));
    ASSERT_TRUE(f.recorder->waitFor(std::string("failed ") + kChannel));
    EXPECT_EQ(f.recorder->count(std::string("subscribed ") + kChannel), 0u);
    EXPECT_TRUE(f.server.acceptedSubscriptions(0).empty());
    // A refused subscription sent nothing; a forged one reached the server and was refused.
    EXPECT_EQ(f.server.waitForEvent(0, "pusher:subscribe", 1, 200ms),
              mode == TestAuthorizer::Mode::forge);
  }
}

TEST(PusherClient, ServerCloseCodesDecideOnReconnection) {
  struct Case {
    std::optional<std::uint16_t> code;  // none: the connection drops
    bool reconnects;
  };
  // Each range of codes is tested at both ends: 4000 and 4099 end the client's attempts, while
  // 4100 to 4199 and 4200 to 4299 let it come back, as do 1006 and a connection dropped with no
  // code.
  const Case cases[] = {{4000, false}, {4099, false}, {4100, true}, {4199, true},
                        {4200, true},  {4299, true},  {1006, true}, {std::nullopt, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code ? std::to_string(*c.code) : std::string("dropped"));
    Fixture f;
    f.connectAndSubscribe();
    if (c.code) {
      f.server.close(0, *c.code);
    } else {
      f.server.drop(0);
    }
    if (!c.reconnects) {
      ASSERT_TRUE(f.recorder->waitFor("state disconnected"));
      // Means something because "disconnected" has already been seen: a client that was going to
      // retry would have reported "reconnecting" instead.
      EXPECT_EQ(f.recorder->count("state reconnecting"), 0u);
      EXPECT_FALSE(f.client->hasWebSocket());
      continue;
    }
    ASSERT_TRUE(f.recorder->waitFor("state reconnecting"));
    // connectAndSubscribe already produced one "state connected", so the reconnection is the
    // second.
    ASSERT_TRUE(f.recorder->waitFor("state connected", 2));
    // The channel of the table is subscribed again, with the new socket's signature.
    ASSERT_TRUE(f.recorder->waitFor(std::string("subscribed ") + kChannel, 2));
    EXPECT_EQ(f.server.acceptedSubscriptions(1), std::vector<std::string>{kChannel});
  }
}

TEST(PusherClient, AWrongApplicationKeyIsRefusedForGoodUntilTheNextConnect) {
  PusherTestServer::Options other;
  other.key = "other-key";
  Fixture f(TestAuthorizer::Mode::sign, other);
  f.client->connect();
  ASSERT_TRUE(f.recorder->waitFor("state disconnected"));
  // 4001 lies in the range 4000 to 4099, which is final, and the client keeps the code for its
  // caller to read.
  EXPECT_EQ(f.client->refusedWith(), std::optional<int>(4001));
  EXPECT_EQ(f.recorder->count("state connected"), 0u);
  EXPECT_EQ(f.recorder->count("state reconnecting"), 0u);
  // Waits for a second connection that must not come. 300ms is fifteen times the fixture's
  // reconnect delay of 20ms, long enough for an unwanted retry to show.
  EXPECT_FALSE(f.server.waitFor([](const auto& records) { return records.size() > 1; }, 300ms));
  // Asked again, it tries again.
  f.client->connect();
  ASSERT_TRUE(f.recorder->waitFor("state disconnected", 2));
  EXPECT_EQ(f.server.connectionCount(), 2u);
}

// A server that stops gracefully tells every connection to come back at once (4200) until it
// is gone; it then comes back on the same port.
TEST(PusherClient, AGracefulRestartNeitherFloodsTheServerNorGrowsTheBackOff) {
  // Held by pointer so that the test can destroy it while the client lives on. Without TLS the
  // client needs no certificate from either server.
  auto first = std::make_unique<PusherTestServer>(PusherTestServer::Options{.tls = false});
  const std::uint16_t port = first->port();
  auto recorder = std::make_shared<Recorder>();
  Options options;
  options.authorizer = std::make_shared<TestAuthorizer>(*first, TestAuthorizer::Mode::sign);
  options.host = QStringLiteral("localhost");
  options.port = port;
  options.useTLS = false;
  options.reconnectDelay = 250ms;
  auto client = Client::make(QStringLiteral("test-key"), std::move(options));
  client->setDelegate(recorder);
  client->connect();
  ASSERT_TRUE(recorder->waitFor("state connected"));
  client->subscribe(QString::fromLatin1(kChannel));
  ASSERT_TRUE(recorder->waitFor(std::string("subscribed ") + kChannel));

  // Must come before the close: the first retry is immediate and has to meet a server that is
  // already turning connections away.
  first->setClosing(true);
  first->close(0, 4200);
  std::this_thread::sleep_for(1500ms);
  // The first retry is immediate, later ones are spaced by the first back-off step.
  EXPECT_GE(first->connectionCount(), 3u);
  // Worked through: the first connection, one immediate retry, then about 1500 / 250 = 6 spaced
  // ones make about eight. Retries without a pause would go far past ten, and a client that had
  // given up would stay below three.
  EXPECT_LE(first->connectionCount(), 10u);
  // Frees the port, which the second server needs.
  first.reset();
  std::this_thread::sleep_for(300ms);

  PusherTestServer second(PusherTestServer::Options{.tls = false, .port = port});
  const auto restarted = std::chrono::steady_clock::now();
  ASSERT_TRUE(recorder->waitFor("state connected", 2, 10s));
  // The wait above allows ten seconds, so a slow return fails here and is told apart from no
  // return at all. 2500ms is ten steps of 250ms, which bounds how far the back-off may have grown
  // during the refusals.
  EXPECT_LT(std::chrono::steady_clock::now() - restarted, 2500ms);
  ASSERT_TRUE(recorder->waitFor(std::string("subscribed ") + kChannel, 2));
  EXPECT_EQ(second.acceptedSubscriptions(0), std::vector<std::string>{kChannel});
  // The second server was declared after the client and is destroyed before it, so the client is
  // taken down first and the test waits until that is reported.
  client->disconnect();
  ASSERT_TRUE(recorder->waitFor("state disconnected"));
}

TEST(PusherClient, LoneSurrogateEscapesBecomeTheReplacementCharacter) {
  // The inputs are JSON text, so the surrogates are written as escapes, and a lone one is replaced
  // by another six-character escape. A low half before a high half is no pair, so both are
  // replaced. An escaped backslash followed by ud800 is plain text, an escape with three digits is
  // left alone, and a single backslash at the end of the input must not be read past.
  const std::pair<QByteArray, QByteArray> cases[] = {
      {R"("a\ud800b")", R"("a\ufffdb")"},
      {R"("\uDBFF")", R"("\ufffd")"},
      {R"("\udc00\ud800")", R"("\ufffd\ufffd")"},
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
      {R"("\ud800\u0041")", R"("\ufffd\u0041")"},
      {R"("\\ud800")", R"("\\ud800")"},
      {R"("\ud80")", R"("\ud80")"},
      {R"({"k":"\n\ud800"})", R"({"k":"\n\ufffd"})"},
      {"\\", "\\"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(withLoneSurrogatesReplaced(in), out) << in.toStdString();
  }
}

TEST(PusherClient, AnswersPingsAndReconnectsWhenItsOwnPingGoesUnanswered) {
  // After 150ms of silence the client sends a ping, and after another 150ms without an answer it
  // gives the connection up, so the loss shows after about 300ms.
  Fixture f(TestAuthorizer::Mode::sign, {}, 150ms, 150ms);
  f.connectAndSubscribe();
  f.server.ping(0);
  ASSERT_TRUE(f.server.waitForEvent(0, "pusher:pong"));
  // Answered pings keep the connection.
  ASSERT_TRUE(f.server.waitForEvent(0, "pusher:ping", 2));
  EXPECT_EQ(f.server.connectionCount(), 1u);

  f.server.setAnswerPings(false);
  ASSERT_TRUE(f.recorder->waitFor("state reconnecting"));
  ASSERT_TRUE(f.recorder->waitFor("state connected", 2));
  // The old connection must really end on the server's side, not merely be forgotten by the
  // client.
  EXPECT_TRUE(f.server.waitForEnd(0));
}

TEST(PusherClient, UsesTheShorterOfTheServersAndItsOwnActivityTimeout) {
  PusherTestServer::Options serverOptions;
  serverOptions.activityTimeoutSeconds = 1;
  // The server offers 1s and the client's own limit is 5s, so 1s applies. The value is read only
  // after the connection is up, because it arrives with the server's greeting.
  Fixture longer(TestAuthorizer::Mode::sign, serverOptions, 5s);
  longer.client->connect();
  ASSERT_TRUE(longer.recorder->waitFor("state connected"));
  EXPECT_EQ(longer.client->activityTimeout(), 1s);
}

// Builds valid JSON that is nothing but depth: a depth of 2 gives [[]].
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PusherClient, DropsHostileFramesAndTheConnectionCarriesOn) {
  Fixture f;
  f.connectAndSubscribe();
  auto channel = f.client->subscribe(QString::fromLatin1(kChannel));
  for (const char* name : {"Marker", "AssistantTextDelta"}) {
    // The callback keeps the bare pointer in name, which stays valid after the loop because it
    // points to a string literal.
    channel->bind(QString::fromLatin1(name), [recorder = f.recorder, name](const Event& event) {
      recorder->add(std::string(name) + " " + event.data.value_or(QString()).toStdString());
    });
  }
  const std::string on = std::string(R"("channel":")") + kChannel + R"(")";
  // A dump of this would recurse once per level, far past the thread's stack.
  const std::string deep = nested(200'000);
  // Known events come with data of the wrong type, both directly and as JSON inside a string, and
  // with numbers that fit no ordinary code, such as 18446744073709551615, which is 2^64 - 1. The
  // deeply nested AssistantTextDelta names a bound event on the subscribed channel, so only its
  // depth can keep it from the callback. The last frames are not objects, or not JSON at all.
  const std::string frames[] = {
      R"({"event":"pusher:error","data":1})",
      R"({"event":"pusher:error","data":"1"})",
      R"({"event":"pusher:error","data":[4009]})",
      R"({"event":"pusher:error","data":"[4009]"})",
      R"({"event":"pusher:error","data":{"code":"4009","message":5}})",
      R"({"event":"pusher:error","data":{"code":4009.5,"message":[]}})",
      R"({"event":"pusher:error","data":{"code":1e300}})",
      R"({"event":"pusher:error","data":{"code":18446744073709551615}})",
      R"({"event":"pusher:connection_established","data":1})",
      R"({"event":"pusher:connection_established","data":{"socket_id":1,"activity_timeout":"x"}})",
      R"({"event":"pusher:subscription_error",)" + on + R"(,"data":1})",
      R"({"event":"pusher:subscription_error",)" + on + R"(,"data":{"status":"401","error":1}})",
      R"({"event":"pusher:subscription_error",)" + on + R"(,"data":{"status":1e20}})",
      R"({"event":"pusher:subscription_error",)" + on + R"(,"data":")" + deep + R"("})",
      R"({"event":"pusher_internal:subscription_succeeded","channel":7,"data":[]})",
      R"({"event":"AssistantTextDelta",)" + on + R"(,"data":)" + deep + "}",
      R"({"event":5,"channel":["x"],"data":null})",
      R"({"event":"pusher:ping",)",
      R"([1,2])",
      R"("pusher:ping")",
      "null",
      "not json",
      "",
  };
  std::size_t marker = 0;
  for (const auto& frame : frames) {
    // Cut to 80 characters because the nested frames are over 400,000 characters long.
    SCOPED_TRACE(frame.substr(0, 80));
    f.server.send(0, frame);
    // Frames are handled in order: the marker arrives once the frame before it was dealt with.
    const std::string n = std::to_string(++marker);
    f.server.trigger(0, kChannel, "Marker", n);
    ASSERT_TRUE(f.recorder->waitFor("Marker " + n));
  }
  EXPECT_EQ(f.server.connectionCount(), 1u);
  EXPECT_EQ(f.recorder->count("state reconnecting"), 0u);
  for (const auto& line : f.recorder->lines()) EXPECT_NE(line.rfind("AssistantTextDelta", 0), 0u);
  // The server's own refusal still reaches the delegate.
  EXPECT_GE(f.recorder->count(std::string("failed ") + kChannel), 1u);
}

TEST(PusherClient, AnUnusableHandshakeIsGivenUpAndTheClientReconnects) {
  // None of these holds a socket_id that is a string inside an object: data is a number, an object
  // with a numeric id, plain text, an array, or absent.
  const std::string greetings[] = {
      R"({"event":"pusher:connection_established","data":1})",
      R"({"event":"pusher:connection_established","data":"{\"socket_id\":7}"})",
      R"({"event":"pusher:connection_established","data":"not json"})",
      R"({"event":"pusher:connection_established","data":["1000.1"]})",
      R"({"event":"pusher:connection_established"})",
  };
  for (const auto& greeting : greetings) {
    SCOPED_TRACE(greeting);
    PusherTestServer::Options serverOptions;
    serverOptions.greeting = greeting;
    Fixture f(TestAuthorizer::Mode::sign, serverOptions);
    f.client->setMaxReconnectAttempts(2);
    f.client->connect();
    ASSERT_TRUE(f.recorder->waitFor("state reconnecting"));
    ASSERT_TRUE(f.recorder->waitFor("state disconnected"));
    EXPECT_EQ(f.recorder->count("state connected"), 0u);
    // The limit counts retries, not connections: the first attempt plus two retries make three.
    EXPECT_EQ(f.server.connectionCount(), 3u);
  }
}

TEST(PusherClient, KeepsTheServersActivityTimeoutWithinASecondAndItsOwn) {
  using std::chrono::milliseconds;
  struct Case {
    const char* value;
    std::optional<milliseconds> own;
    milliseconds expected;
  };
  // The server's number is raised to at least one second, then the shorter of it and the client's
  // own limit wins, which is 120s when none is set. For "0" with an own limit of 150ms, 0 becomes
  // 1s and 150ms is shorter, so the floor does not lift the client's own value. A value that is
  // not a number is ignored.
  const Case cases[] = {
      {"30.5", std::nullopt, 30'500ms},
      {"0", std::nullopt, 1s},
      {"-5", std::nullopt, 1s},
      {"0.0001", std::nullopt, 1s},
      {"-1e300", std::nullopt, 1s},
      {"1e300", std::nullopt, 120s},
      // Past the range of Qt's timers in milliseconds.
      {"2592000", std::nullopt, 120s},
      {"300", 600s, 300s},
      {"\"30\"", std::nullopt, 120s},
      {"null", 5s, 5s},
      {"0", 150ms, 150ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    PusherTestServer::Options serverOptions;
    // The value is pasted in as text, so the client's parser sees it exactly as written. The
    // result then goes into the greeting as a string, which dump escapes.
    const std::string data =
        std::string(R"({"socket_id":"1000.1","activity_timeout":)") + c.value + "}";
    serverOptions.greeting =
        nlohmann::json{{"event", "pusher:connection_established"}, {"data", data}}.dump();
    Fixture f(TestAuthorizer::Mode::sign, serverOptions, c.own);
    f.client->connect();
    ASSERT_TRUE(f.recorder->waitFor("state connected"));
    EXPECT_EQ(f.client->activityTimeout(), c.expected);
  }
}

TEST(PusherClient, DisconnectClosesAndAZeroReconnectLimitKeepsAClosedSocketDown) {
  Fixture f;
  f.connectAndSubscribe();
  f.client->disconnect();
  ASSERT_TRUE(f.recorder->waitFor("state disconnected"));
  EXPECT_EQ(f.recorder->count("state disconnecting"), 1u);
  EXPECT_TRUE(f.server.waitForEnd(0));
  // A close code shows that the client ended with a closing handshake and did not just drop the
  // connection. It is read after waitForEnd, when the record is complete.
  EXPECT_TRUE(f.server.connection(0).closeCode.has_value());

  Fixture g;
  g.connectAndSubscribe();
  // Must be set before the close, because the limit decides what the client does once the socket
  // is gone.
  g.client->setMaxReconnectAttempts(0);
  g.client->closeWebSocket(1000);
  ASSERT_TRUE(g.recorder->waitFor("state disconnected"));
  EXPECT_EQ(g.recorder->count("state reconnecting"), 0u);
  EXPECT_TRUE(g.server.waitForEnd(0));
  EXPECT_EQ(g.server.connectionCount(), 1u);
}

TEST(PusherClient, UnsubscribeLeavesTheChannelAndDropsItFromTheTable) {
  Fixture f;
  f.connectAndSubscribe();
  f.client->unsubscribe(QString::fromLatin1(kChannel));
  ASSERT_TRUE(f.server.waitForEvent(0, "pusher:unsubscribe"));
  // Channels left in this table are subscribed again after a reconnection, so an entry that stayed
  // would bring back a channel the caller had left.
  EXPECT_TRUE(f.client->channels().empty());
}

}  // namespace
}  // namespace quor::pusher
