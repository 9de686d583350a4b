/*
 * Runs SonioxChannel over real loopback sockets against a scripted speech server and compares what
 * both ends saw. A test sets the server's script, connects through connectNow, gathers the
 * connection's events until the stream ends, and then reads the server's record of messages and
 * close code. The channel's coroutines run on the test's own thread, so nothing moves on unless
 * pumpUntil turns the event loop; results come back through shared objects that the coroutines
 * keep alive. Tests that look at the log capture it with RealtimeLog, which has to exist before
 * the connect.
 */
#include "QuorRealtime/channel/soniox_channel.h"

#include "QuorRealtime/protocol/start_config_builder.h"
#include "core/async/async_stream.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/speech_test_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::ConnectionScript;
using test::FrameToken;
using test::ServerStep;
using test::SpeechTestServer;
namespace step = test::step;

using testing::pumpUntil;

// Used on both sides: the provider hands it to the channel, and the first test builds the expected
// start message from it, so the two match for whatever values stand here.
RealtimeConfig testConfig() {
  RealtimeConfig c;
  c.model = QStringLiteral("stt-rt-test");
  c.enableEndpointDetection = true;
  c.maxEndpointDelayMs = 700;
  c.endpointSensitivity = 0.25;
  c.endpointLatencyAdjustmentLevel = 1;
  return c;
}

// The source language has to be a specific one: with an automatic source the same mode yields no
// start message, as a later test shows.
SessionRequest conversation() {
  return SessionRequest(LanguagePair{SourceLanguage::specific("en"), LanguageCode("vi")},
                        TranslationMode::conversation);
}

// The ticket contains the word "secret", which the log checks search for.
SessionCredential credentialFor(const SpeechTestServer& server) {
  return SessionCredential{QUrl(QString::fromStdString(server.url("/transcribe"))),
                           QStringLiteral("secret-ticket"), QStringLiteral("srv-1")};
}

// Counts how often the channel asks for the configuration.
struct ConfigCounter {
  std::atomic<int> asked{0};
};

RealtimeConfigProvider countingProvider(std::shared_ptr<ConfigCounter> counter) {
  return [counter]() -> QCoro::Task<RealtimeConfig> {
    ++counter->asked;
    co_return testConfig();
  };
}

// Filled by connectInto and polled from the test. An empty `result` means the attempt hasn't
// finished, while a failed attempt is a filled `result` that holds an error.
struct ConnectOutcome {
  bool done = false;
  std::optional<std::expected<OpenedConnection, ChannelError>> result;
};

// Parameters are taken by value because a coroutine outlives the call that starts it; references
// could dangle after the first suspension.
QCoro::Task<void> connectInto(std::shared_ptr<SonioxChannel> channel, SessionRequest request,
                              SessionCredential credential, std::shared_ptr<ConnectOutcome> out,
                              CancellationToken token) {
  auto result = co_await channel->connect(std::move(request), std::move(credential), token);
  // The result is stored before `done` is set, so whoever sees `done` finds the result in place.
  out->result = std::move(result);
  out->done = true;
}

// Connects on this thread; the handle can cancel the attempt.
struct Connecting {
  // Shared with the coroutine, which may still write its result after this struct is gone.
  std::shared_ptr<ConnectOutcome> outcome = std::make_shared<ConnectOutcome>();
  TaskHandle task;
};

Connecting startConnect(std::shared_ptr<SonioxChannel> channel, SessionRequest request,
                        SessionCredential credential) {
  Connecting c;
  c.task =
      TaskHandle::start([channel, request, credential, out = c.outcome](CancellationToken token) {
        return connectInto(channel, request, credential, out, token);
      });
  return c;
}

std::expected<OpenedConnection, ChannelError> connectNow(std::shared_ptr<SonioxChannel> channel,
                                                         SessionRequest request,
                                                         SessionCredential credential) {
  Connecting c = startConnect(std::move(channel), std::move(request), std::move(credential));
  // Turns the event loop until the coroutine is done; blocking here instead would stop the very
  // thread it resumes on.
  EXPECT_TRUE(pumpUntil([&] { return c.outcome->done; }));
  // Without a result the test gets an ordinary network error instead of reading an empty optional.
  // The failed EXPECT above tells this apart from a real network failure.
  if (!c.outcome->result) return std::unexpected(ChannelError::connectFailed(CloseReason::network));
  // Moved, not copied, so that the outcome keeps no second reference to the connection. A test
  // that drops its reference needs it to be the last one.
  return std::move(*c.outcome->result);
}

struct Collected {
  std::vector<ChannelEvent> events;
  bool ended = false;
};

// Reads until the stream yields an empty value, which marks its end; `ended` thus means that
// nothing more will come. The coroutine's own `connection` keeps the connection alive until then.
QCoro::Task<void> collect(std::shared_ptr<ChannelConnection> connection,
                          std::shared_ptr<Collected> out) {
  while (auto event = co_await connection->events().next()) out->events.push_back(*event);
  out->ended = true;
}

std::shared_ptr<Collected> collectAll(std::shared_ptr<ChannelConnection> connection) {
  auto out = std::make_shared<Collected>();
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle, and `out` tells when it's done.
  collect(std::move(connection), out);
  EXPECT_TRUE(pumpUntil([&] { return out->ended; }));
  return out;
}

ChannelEvent closed(CloseReason reason) { return ChannelEvent{ChannelEvent::Closed{reason}}; }

// Captures the lines of the realtime log category.
class RealtimeLog {
 public:
  RealtimeLog() {
    // Qt's message handler is a plain function without user data, so it finds the object through
    // this static pointer. Just one RealtimeLog may exist at a time. The pointer is set before the
    // handler goes in and cleared after it comes out.
    instance_ = this;
    previous_ = qInstallMessageHandler(&RealtimeLog::handle);
  }
  ~RealtimeLog() {
    qInstallMessageHandler(previous_);
    instance_ = nullptr;
  }
  std::vector<QString> lines() const {
    // Qt calls the handler on the thread that logs, which need not be the test's, so both sides
    // take the lock and the caller gets a copy.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // The category may be null, hence the check before the comparison. Messages of other
    // categories are dropped, not handed to the previous handler.
    if (instance_ && context.category &&
        QByteArrayView(context.category) == "io.quortech.translate.realtime") {
      std::lock_guard lock(instance_->mutex_);
      instance_->lines_.push_back(message);
    }
  }
  static inline RealtimeLog* instance_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<QString> lines_;
};

struct Fixture {
  explicit Fixture(SpeechTestServer::Options options = {},
                   WebSocketTransportOptions transportOptions = {})
      : server(options) {
    // The server's certificate becomes an extra CA for the client, which would otherwise have no
    // reason to accept it. Members are built before this body runs, so the server can already be
    // asked for it.
    if (options.tls)
      transportOptions.extraCaPem = QByteArray::fromStdString(server.certificatePem());
    channel = std::make_shared<SonioxChannel>(countingProvider(counter),
                                              beastWebSocketFactory(transportOptions));
  }
  // Members are destroyed in reverse order, so the fixture lets go of the channel before the
  // server shuts down.
  SpeechTestServer server;
  std::shared_ptr<ConfigCounter> counter = std::make_shared<ConfigCounter>();
  std::shared_ptr<SonioxChannel> channel;
};

// Each send is awaited before the next starts, so the server receives them in this order and the
// results line up with it.
QCoro::Task<void> sendAll(std::shared_ptr<ChannelConnection> connection,
                          std::shared_ptr<std::vector<ChannelSendResult>> results,
                          std::shared_ptr<bool> done) {
  // The length is given because the data holds zero bytes; without it the array would end at the
  // first one, after a single byte.
  const QByteArray first("\x01\x00\x02\x00", 4);
  const QByteArray second("\xff\x7f", 2);
  results->push_back(co_await connection->sendAudio(first));
  results->push_back(co_await connection->sendAudio(second));
  results->push_back(co_await connection->sendControl(ControlMessage::keepalive));
  results->push_back(co_await connection->sendControl(ControlMessage::finalize));
  results->push_back(co_await connection->endAudio());
  *done = true;
}

TEST(SonioxChannel, SpeaksTheStreamAndTurnsFramesIntoEvents) {
  Fixture f;
  const std::string hello = test::tokenFrame({
      {.text = "Hello",
       .isFinal = true,
       .language = "en-US",
       .speaker = "1",
       .startMs = 120,
       .endMs = 480},
      {.text = "<end>", .isFinal = true},
      {.text = "Xin chào", .translationStatus = "translation", .language = "vi"},
  });
  // The second argument is left out here but true in the last frame, and it is that last frame
  // which brings the Finished event.
  const std::string onlyControl = test::tokenFrame({{.text = "<fin>", .isFinal = true}});
  const std::string lastWords = test::tokenFrame({{.text = " there", .isFinal = true}}, true);
  // Start message, two audio frames, two control messages and the end-of-audio frame.
  f.server.setScript(ConnectionScript{
      .steps = {step::AwaitMessages{6}, step::SendText{hello}, step::SendText{"not json"},
                step::SendBinary{"\x01\x02"}, step::SendText{onlyControl},
                step::SendText{lastWords}, step::Close{1000}}});

  auto opened = connectNow(f.channel, conversation(), credentialFor(f.server));
  ASSERT_TRUE(opened.has_value());
  std::shared_ptr<ChannelConnection> connection = opened->connection;

  // Events are read while the sends go out, as the engine does.
  auto collected = std::make_shared<Collected>();
  collect(connection, collected);
  auto results = std::make_shared<std::vector<ChannelSendResult>>();
  auto sent = std::make_shared<bool>(false);
  sendAll(connection, results, sent);
  // Both ends are awaited: the events may end before the last send has reported its result, and
  // the results are read below.
  ASSERT_TRUE(pumpUntil([&] { return collected->ended && *sent; }));

  EXPECT_EQ(f.counter->asked, 1);
  for (const auto& result : *results) EXPECT_TRUE(result.has_value());

  // Connections are numbered in the order they arrive, from 0. The record is read after the stream
  // has ended, so it is complete.
  const test::ConnectionRecord record = f.server.connection(0);
  EXPECT_EQ(record.target, "/transcribe");
  const auto expectedStart =
      StartConfigBuilder::build(conversation(), testConfig(), QStringLiteral("secret-ticket"));
  ASSERT_TRUE(expectedStart.has_value());
  // Compared as text, so a changed field order or number format in the start message fails here
  // too.
  EXPECT_EQ(record.startMessage(), expectedStart->toStdString());
  EXPECT_EQ(record.audioFrames(),
            (std::vector<std::string>{std::string("\x01\x00\x02\x00", 4), "\xff\x7f"}));
  // The end of audio reaches the server as an empty message, which the record lists after the two
  // control messages.
  EXPECT_EQ(record.controlMessages(),
            (std::vector<std::string>{R"({"type":"keepalive"})", R"({"type":"finalize"})", ""}));

  // What the channel changes on the way: "en-US" is cut down to "en", the "<end>" token is left
  // out, and a translation status turns into the token's kind. The remaining text of the frame
  // stays together in one event.
  const QList<TranscriptToken> first{TranscriptToken{.text = "Hello",
                                                     .isFinal = true,
                                                     .startMs = 120,
                                                     .endMs = 480,
                                                     .speaker = QStringLiteral("1"),
                                                     .language = LanguageCode("en")},
                                     TranscriptToken{.text = QStringLiteral("Xin chào"),
                                                     .kind = TokenKind::translation,
                                                     .language = LanguageCode("vi")}};
  const QList<TranscriptToken> second{TranscriptToken{.text = " there", .isFinal = true}};
  // The frames "not json" and the two binary bytes leave no trace in this list: they neither
  // produce an event nor end the stream.
  const std::vector<ChannelEvent> expected{
      ChannelEvent{ChannelEvent::Tokens{first}},
      // The frame of control tokens only: nothing to show, but the stream is alive.
      ChannelEvent{ChannelEvent::Received{}}, ChannelEvent{ChannelEvent::Tokens{second}},
      ChannelEvent{ChannelEvent::Finished{}}, closed(CloseReason::finished)};
  EXPECT_EQ(collected->events, expected);
}

struct CloseCase {
  const char* name;
  std::vector<ServerStep> steps;
  CloseReason reason;
};

// The close-status table itself is CloseClassifier's test; these show the channel hands it the
// close code and the last error frame of the stream.
TEST(SonioxChannel, ClassifiesHowTheServiceEndedTheStream) {
  const std::vector<CloseCase> cases{
      {"normal close", {step::Close{1000}}, CloseReason::finished},
      {"4002", {step::Close{4002}}, CloseReason::sessionReplaced},
      {"dropped without close frame", {step::Drop{}}, CloseReason::network},
      {"error 400 then normal close",
       {step::SendText{test::errorFrame(400, "bad_request", "bad")}, step::Close{1000}},
       CloseReason::badRequest},
      {"last error decides",
       {step::SendText{test::errorFrame(400, "t", "m")},
        step::SendText{test::errorFrame(429, "t", "m")}, step::Close{1000}},
       CloseReason::serverBusy},
      {"unknown error",
       {step::SendText{test::errorFrame(503, "t", "m")}, step::Drop{}},
       CloseReason::network},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server and channel for each case, so that connection 0 is the one under test and no
    // error frame carries over.
    Fixture f;
    // The service waits for the start message before it plays the case; otherwise it could end the
    // stream while the channel is still connecting, and connectNow would fail instead.
    std::vector<ServerStep> steps{step::AwaitMessages{1}};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    f.server.setScript(ConnectionScript{.steps = steps});
    auto opened = connectNow(f.channel, conversation(), credentialFor(f.server));
    ASSERT_TRUE(opened.has_value());
    const auto collected = collectAll(opened->connection);
    // An error frame counts as a sign of life; its code waits for the close.
    std::vector<ChannelEvent> expected;
    // One Received is expected for each text frame sent. "last error decides" thus gives two of
    // them and then Closed with serverBusy, from the 429 and not from the earlier 400.
    for (const auto& s : c.steps) {
      if (std::holds_alternative<step::SendText>(s)) {
        expected.push_back(ChannelEvent{ChannelEvent::Received{}});
      }
    }
    expected.push_back(closed(c.reason));
    EXPECT_EQ(collected->events, expected);
  }
}

TEST(SonioxChannel, AnOversizeFrameEndsTheStreamAsNetwork) {
  WebSocketTransportOptions small;
  // The 4096 letters of the token alone go over this limit, whatever the JSON around them adds.
  small.maxMessageBytes = 1024;
  Fixture f({}, small);
  const std::string huge = test::tokenFrame({{.text = std::string(4096, 'a'), .isFinal = true}});
  // The script has no close step, so the end of the stream has to come from the client's side. The
  // frame itself must not show up as an event.
  f.server.setScript(ConnectionScript{.steps = {step::AwaitMessages{1}, step::SendText{huge}}});
  auto opened = connectNow(f.channel, conversation(), credentialFor(f.server));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(collectAll(opened->connection)->events,
            std::vector<ChannelEvent>{closed(CloseReason::network)});
}

TEST(SonioxChannel, MapsARefusedUpgradeByItsStatusAndLogsIt) {
  const std::vector<std::pair<int, CloseReason>> cases{
      {400, CloseReason::badRequest},
      {429, CloseReason::serverBusy},
      {503, CloseReason::network},
  };
  for (const auto& [status, reason] : cases) {
    SCOPED_TRACE(status);
    // Declared inside the loop, so each case starts with no lines and the exact comparison below
    // covers this attempt alone.
    RealtimeLog log;
    Fixture f;
    f.server.setScript(ConnectionScript{.refuseStatus = status});
    auto opened = connectNow(f.channel, conversation(), credentialFor(f.server));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), ChannelError::connectFailed(reason));
    // The configuration is not asked for until the socket is open, so a refused upgrade costs no
    // fetch.
    EXPECT_EQ(f.counter->asked, 0);
    // With a refused upgrade there's no close code, so the line carries -1 and puts the HTTP
    // status in the error field, as in "code=-1 error=429".
    const QString expectedLine =
        QStringLiteral("ws_closed code=-1 error=%1 reason=%2").arg(status).arg(toString(reason));
    EXPECT_EQ(log.lines(), std::vector<QString>{expectedLine});
  }
}

TEST(SonioxChannel, FailsWithoutASocketWhenNoStreamCanBeOpened) {
  auto counter = std::make_shared<ConfigCounter>();
  auto channel = std::make_shared<SonioxChannel>(countingProvider(counter));
  // Nothing listens on a port that was just released.
  quint16 freePort = 0;
  {
    // Lives just for this block: the server picks a port, and leaving the block releases it.
    SpeechTestServer gone;
    freePort = gone.port();
  }
  // Three ways to fail: nobody listening, plain ws to a host that isn't loopback, and a scheme
  // that isn't a WebSocket one. All of them must come back as the same network error.
  const std::vector<QString> urls{
      QStringLiteral("ws://127.0.0.1:%1/").arg(freePort),
      // The ticket never goes over plain ws to another host.
      QStringLiteral("ws://speech.example.com/transcribe"),
      QStringLiteral("https://speech.example.com/"),
  };
  for (const auto& url : urls) {
    SCOPED_TRACE(url.toStdString());
    RealtimeLog log;
    const SessionCredential credential{QUrl(url), QStringLiteral("secret-ticket"), std::nullopt};
    auto opened = connectNow(channel, conversation(), credential);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), ChannelError::connectFailed(CloseReason::network));
    // Without an HTTP status there is no close to record.
    for (const auto& line : log.lines()) {
      EXPECT_FALSE(line.startsWith(QStringLiteral("ws_closed"))) << line.toStdString();
      EXPECT_FALSE(line.contains(QStringLiteral("secret")));
    }
  }
  EXPECT_EQ(counter->asked, 0);
}

TEST(SonioxChannel, AStartMessageThatCannotBeBuiltIsABadRequestAndClosesTheSocket) {
  Fixture f;
  // An automatic source in conversation mode is what makes the start message impossible to build.
  const SessionRequest detected(LanguagePair{SourceLanguage::automatic(), LanguageCode("vi")},
                                TranslationMode::conversation);
  auto opened = connectNow(f.channel, detected, credentialFor(f.server));
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), ChannelError::connectFailed(CloseReason::badRequest));
  // The server notes the end of a connection in its own time, so the close code is read after this
  // wait.
  ASSERT_TRUE(f.server.waitForEnd(0));
  const auto record = f.server.connection(0);
  // The socket did open, yet not a single message went out before it was closed with 1001, "going
  // away".
  EXPECT_TRUE(record.messages.empty());
  EXPECT_EQ(record.closeCode, 1001);
}

TEST(SonioxChannel, CancellingWhileTheConfigurationIsFetchedSendsNothing) {
  SpeechTestServer server;
  // The configuration comes when the test lets it, after the cancel: no timer can bring it
  // first on a slow machine.
  auto made = AsyncStream<bool>::make(StreamBuffering::unbounded());
  // `made` is a pair: the first half is the stream to wait on, the second yields into it. The
  // stream is shared because the lambda has to be copyable to serve as a provider.
  auto gate = std::make_shared<AsyncStream<bool>>(std::move(made.first));
  auto asked = std::make_shared<bool>(false);
  auto slowConfig = [gate, asked]() -> QCoro::Task<RealtimeConfig> {
    *asked = true;
    co_await gate->next();
    co_return testConfig();
  };
  auto channel = std::make_shared<SonioxChannel>(slowConfig);
  Connecting c = startConnect(channel, conversation(), credentialFor(server));
  // Together the two waits place the cancel exactly: the socket has reached the server and the
  // provider has been called, but it is held at the gate.
  ASSERT_TRUE(server.waitFor([](const auto& records) { return !records.empty(); }));
  ASSERT_TRUE(pumpUntil([&] { return *asked; }));
  c.task.cancel();
  // Opened after the cancel, so the configuration does arrive; the channel has to notice the
  // cancel and not send a start message with it.
  made.second.yield(true);
  ASSERT_TRUE(pumpUntil([&] { return c.outcome->done; }));
  ASSERT_TRUE(c.outcome->result.has_value());
  // Two layers: the optional says that the attempt finished, the expected inside it says that it
  // failed.
  ASSERT_FALSE(c.outcome->result->has_value());
  EXPECT_EQ(c.outcome->result->error(), ChannelError::connectFailed(CloseReason::network));
  ASSERT_TRUE(server.waitForEnd(0));
  EXPECT_TRUE(server.connection(0).messages.empty());
  EXPECT_EQ(server.connection(0).closeCode, 1001);
}

TEST(SonioxChannel, ClosingOrReleasingTheConnectionGoesAwayWith1001) {
  Fixture f;
  // The service stays silent after the start message.
  f.server.setScript(ConnectionScript{});

  auto opened = connectNow(f.channel, conversation(), credentialFor(f.server));
  ASSERT_TRUE(opened.has_value());
  std::shared_ptr<ChannelConnection> connection = opened->connection;
  connection->close();
  // Collecting starts after close(), so the Closed event has to be kept for a reader who comes
  // late.
  EXPECT_EQ(collectAll(connection)->events,
            std::vector<ChannelEvent>{closed(CloseReason::network)});
  ASSERT_TRUE(f.server.waitForEnd(0));
  EXPECT_EQ(f.server.connection(0).closeCode, 1001);

  // A send after the socket has gone fails, and the failure reaches the caller.
  auto results = std::make_shared<std::vector<ChannelSendResult>>();
  auto sent = std::make_shared<bool>(false);
  sendAll(connection, results, sent);
  ASSERT_TRUE(pumpUntil([&] { return *sent; }));
  for (const auto& result : *results) EXPECT_FALSE(result.has_value());

  auto second = connectNow(f.channel, conversation(), credentialFor(f.server));
  ASSERT_TRUE(second.has_value());
  // Connection 1 must have received its one start message first, so that the release below meets a
  // stream in full use.
  ASSERT_TRUE(f.server.waitForMessages(1, 1));
  // Drops the test's last reference without calling close(); the server must see the same 1001 as
  // after an explicit close.
  second->connection.reset();
  ASSERT_TRUE(f.server.waitForEnd(1));
  EXPECT_EQ(f.server.connection(1).closeCode, 1001);
  // Let the released connection's loop see the end.
  pumpUntil([] { return false; }, 50ms);
}

TEST(SonioxChannel, SpeaksOverTlsAndNeverLogsTheTicket) {
  RealtimeLog log;
  Fixture f(SpeechTestServer::Options{.tls = true});
  f.server.setScript(ConnectionScript{
      .steps = {step::AwaitMessages{1},
                step::SendText{test::tokenFrame({{.text = "hi", .isFinal = true}})},
                step::Close{1000}}});
  auto opened = connectNow(f.channel, conversation(), credentialFor(f.server));
  ASSERT_TRUE(opened.has_value());
  const auto collected = collectAll(opened->connection);
  // Just the token and Closed: this frame isn't marked as the last one, so there's no Finished
  // event even though the close is a normal one.
  ASSERT_EQ(collected->events.size(), 2u);
  EXPECT_EQ(collected->events.back(), closed(CloseReason::finished));
  // The whole log is compared, so one normal close leaves exactly one line, with error 0 because
  // no error frame came.
  EXPECT_EQ(log.lines(),
            std::vector<QString>{QStringLiteral("ws_closed code=1000 error=0 reason=finished")});
  for (const auto& line : log.lines()) EXPECT_FALSE(line.contains(QStringLiteral("secret")));
}

}  // namespace
}  // namespace quor
