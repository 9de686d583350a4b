// The reply stream and its bridge over the real client, against the loopback channel server.

#include "stream/reverb_assistant_stream.h"
#include "stream/reverb_client.h"

#include "tests/stream/stream_test_support.h"
#include "tools/loopback-servers/pusher_test_server.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::PusherTestServer;
using testing::pumpUntil;
using testing::start;
using testing::startVoid;
using Result = std::expected<void, AssistantStreamFailure>;

// The private channel that belongs to user id u1, the id the tests pass to ensureSubscribed.
constexpr char kChannel[] = "private-assistant.u1";

// How the backend's part behaves: it signs properly, returns an error instead of a signature, or
// returns a signature the channel server does not accept.
enum class Signing { backend, refused, forged };

// A channel server, a client for it and an authorizer that signs with that server. The callbacks
// hold this, so a Live must stay where it was built, and the streams made from it are declared
// after it so that they go first.
struct Live {
  explicit Live(Signing signing = Signing::backend, QString key = QStringLiteral("test-key")) {
    // A loopback host is reached over plain ws, as the local stack serves it.
    ReverbClientTuning tuning;
    // Keeps a test that has to reconnect from waiting long between attempts.
    tuning.reconnectDelay = 20ms;
    client = ReverbClient::live(
        ReverbSettings{QStringLiteral("localhost"), server.port(), std::move(key)}, tuning);
    // The backend's part: sign with the application's secret, on the test's thread.
    authorize = [this, signing](
                    QString socketId,
                    QString channel) -> QCoro::Task<std::expected<ReverbAuthorization, QString>> {
      // The lambda is not a coroutine itself: it passes everything on as arguments. The coroutine
      // frame then holds its own copies and does not depend on the lambda's captures still being
      // there when it resumes.
      return answer(&server, signing, std::move(socketId), std::move(channel), &authorizedOn);
    };
  }

  static QCoro::Task<std::expected<ReverbAuthorization, QString>> answer(
      PusherTestServer* server, Signing signing, QString socketId, QString channel,
      std::vector<QThread*>* threads) {
    // Noted on every call, before the outcome is chosen, so a test can check both how often and on
    // which thread authorisation ran.
    threads->push_back(QThread::currentThread());
    if (signing == Signing::refused) co_return std::unexpected(QStringLiteral("403"));
    if (signing == Signing::forged) co_return ReverbAuthorization{QStringLiteral("test-key:0")};
    co_return ReverbAuthorization{
        QString::fromStdString(server->sign(socketId.toStdString(), channel.toStdString()))};
  }

  std::shared_ptr<ReverbAssistantStream> makeStream() {
    return ReverbAssistantStream::make(client, authorize,
                                       [this](const QString& line) { log << line; });
  }

  PusherTestServer server{PusherTestServer::Options{.tls = false}};
  ReverbClient client;
  ReverbAuthorize authorize;
  std::vector<QThread*> authorizedOn;
  QStringList log;
};

// Reads signals until `until` holds for the one just read.
std::vector<ReverbSignal> readSignals(ReverbSignals& incoming,
                                      const std::function<bool(const ReverbSignal&)>& until) {
  // Returns on a match, at the end of the stream or after 10 s without a signal. The last two look
  // the same to the caller, so a non-empty result does not prove a match; tests check the last
  // element. Signals after the match stay unread in the stream.
  std::vector<ReverbSignal> seen;
  for (;;) {
    // The stream comes in as a parameter, not a capture, because the lambda is a temporary that is
    // gone after this statement while the coroutine may still be suspended.
    auto reading = start([](ReverbSignals* s) -> QCoro::Task<std::optional<ReverbSignal>> {
      auto next = s->next();
      auto value = co_await std::move(next);
      co_return value;
    }(&incoming));
    auto value = reading.wait(10s);
    // The outer optional is empty when the wait timed out, the inner one when the stream has
    // finished.
    if (!value || !*value) return seen;
    seen.push_back(**value);
    if (until(seen.back())) return seen;
  }
}

// False for any other kind of signal, so it can be used directly as a stop condition.
bool isState(const ReverbSignal& signal, AssistantStreamState state) {
  const auto* s = std::get_if<ReverbSignal::State>(&signal.value);
  return s && s->state == state;
}

TEST(LiveReplyStream, SubscribesWithTheBackendsSignatureAndDecodesTheServersEvents) {
  Live live;
  auto stream = live.makeStream();
  // Both streams are taken before the subscription starts, so nothing sent during it is missed.
  // The states are held but not read.
  auto states = QCoro::waitFor(stream->states());
  auto events = QCoro::waitFor(stream->events());
  auto subscribed = start(stream->ensureSubscribed(QStringLiteral("u1"), 10s));
  EXPECT_EQ(subscribed.wait(), std::optional<Result>(Result()));
  EXPECT_EQ(live.server.acceptedSubscriptions(0), std::vector<std::string>{kChannel});
  // One subscription asks for one signature, and it does so on the thread that called
  // ensureSubscribed.
  ASSERT_EQ(live.authorizedOn.size(), 1u);
  EXPECT_EQ(live.authorizedOn[0], QThread::currentThread());

  // The first argument is the index of the connection on the server, counted from 0.
  live.server.trigger(0, kChannel, "AssistantTextDelta",
                      R"({"request_id":"r1","delta":"Xin","accumulated":"Xin"})");
  live.server.trigger(0, kChannel, "AssistantStreamDone", R"({"request_id":"r1"})");
  auto read = [](AssistantStreamEvents* e) -> QCoro::Task<std::optional<AssistantStreamEvent>> {
    auto next = e->next();
    auto value = co_await std::move(next);
    co_return value;
  };
  using E = AssistantStreamEvent;
  EXPECT_EQ(start(read(&events)).wait(),
            std::make_optional(std::optional(E{E::Delta{"r1", "Xin", "Xin"}})));
  EXPECT_EQ(start(read(&events)).wait(), std::make_optional(std::optional(E{E::Done{"r1"}})));
  EXPECT_TRUE(live.log.contains(QStringLiteral("assistant_stream connected")));

  // Disconnecting is checked from both sides: the call completes, and the server sees an
  // unsubscribe and the end of the connection.
  EXPECT_TRUE(startVoid(stream->disconnect()).wait().has_value());
  EXPECT_TRUE(live.server.waitForEnd(0));
  EXPECT_TRUE(live.server.waitForEvent(0, "pusher:unsubscribe"));
  // The next question connects again.
  auto again = start(stream->ensureSubscribed(QStringLiteral("u1"), 10s));
  EXPECT_EQ(again.wait(), std::optional<Result>(Result()));
  // Accepted on connection 1, so a new connection was made and the old one was not reused.
  EXPECT_EQ(live.server.acceptedSubscriptions(1), std::vector<std::string>{kChannel});
  (void)states;
}

TEST(LiveReplyStream, ARefusedOrForgedAuthorisationMakesTheChannelUnavailable) {
  // One fails before the subscription has a signature, the other when the server checks it. The
  // caller sees the same failure for both.
  for (const auto signing : {Signing::refused, Signing::forged}) {
    Live live(signing);
    auto stream = live.makeStream();
    auto subscribing = start(stream->ensureSubscribed(QStringLiteral("u1"), 10s));
    EXPECT_EQ(subscribing.wait(),
              std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
    EXPECT_TRUE(live.server.acceptedSubscriptions(0).empty());
  }
}

TEST(LiveReplyStream, AServerThatRefusesTheConnectionForGoodAnswersEveryWaitAtOnce) {
  // The key differs from the one the other tests connect with, and the server turns the connection
  // itself down, before any channel is involved.
  Live live(Signing::backend, QStringLiteral("wrongkey"));
  auto stream = live.makeStream();
  const Result unavailable = std::unexpected(AssistantStreamFailure::channelUnavailable);
  for (int question = 0; question < 2; ++question) {
    SCOPED_TRACE(question);
    const auto asked = std::chrono::steady_clock::now();
    auto subscribing = start(stream->ensureSubscribed(QStringLiteral("u1"), 15s));
    // The wait of 20 s is longer than the call's own 15 s limit, so a slow answer would still
    // arrive and be caught by the check below. Less than 5 s shows that the refusal answered the
    // call, not its timeout.
    EXPECT_EQ(subscribing.wait(20s), std::optional<Result>(unavailable));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  }
  // The protocol forbids trying the same connection again: the second question made none.
  EXPECT_EQ(live.server.connectionCount(), 1u);
  // After a disconnect (another account, another start) the next question connects anew.
  EXPECT_TRUE(startVoid(stream->disconnect()).wait().has_value());
  auto again = start(stream->ensureSubscribed(QStringLiteral("u1"), 15s));
  EXPECT_EQ(again.wait(20s), std::optional<Result>(unavailable));
  // One connection for the first two questions together and one for the question after the
  // disconnect.
  EXPECT_EQ(live.server.connectionCount(), 2u);
}

TEST(LiveReplyStream, AnUnansweredSubscriptionTimesOut) {
  Live live;
  // The server receives the subscription for this channel but does not answer it, so only the 300
  // ms limit can end the call.
  live.server.setSilent({kChannel});
  auto stream = live.makeStream();
  auto subscribing = start(stream->ensureSubscribed(QStringLiteral("u1"), 300ms));
  EXPECT_EQ(subscribing.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
  // The acknowledgement below answers a subscription, so the request has to have reached the
  // server first.
  ASSERT_TRUE(live.server.waitForEvent(0, "pusher:subscribe"));
  // The late answer is kept by the client; the next try is answered from it.
  live.server.acknowledge(0, kChannel);
  auto again = start(stream->ensureSubscribed(QStringLiteral("u1"), 10s));
  EXPECT_EQ(again.wait(), std::optional<Result>(Result()));
}

TEST(LiveReplyStream, HostileFramesAreDroppedAndTheRepliesGoOn) {
  Live live;
  auto stream = live.makeStream();
  auto states = QCoro::waitFor(stream->states());
  auto events = QCoro::waitFor(stream->events());
  auto subscribed = start(stream->ensureSubscribed(QStringLiteral("u1"), 10s));
  ASSERT_EQ(subscribed.wait(), std::optional<Result>(Result()));

  // The channel field shared by several frames, so that they are addressed to the subscribed
  // channel and fail on their content alone.
  const std::string on = std::string(R"("channel":")") + kChannel + R"(")";
  // Each frame is broken in its own way: a field of the wrong type, an array where an object
  // belongs, brackets nested 1000 deep, a channel that is not a string, a top level that is not an
  // object, or JSON that is cut off. Those marked r0 would show up as a wrong first event if they
  // got through.
  const std::string frames[] = {
      R"({"event":"pusher:error","data":1})",
      R"({"event":"pusher:error","data":{"code":[4009]}})",
      R"({"event":"pusher:connection_established","data":"{\"socket_id\":[]}"})",
      R"({"event":"pusher:subscription_error",)" + on + R"(,"data":"{\"status\":{}}"})",
      R"({"event":"AssistantTextDelta",)" + on + R"(,"data":{"request_id":1,"delta":[]}})",
      R"({"event":"AssistantStreamDone",)" + on + R"(,"data":"[{\"request_id\":\"r0\"}]"})",
      R"({"event":"AssistantStreamError",)" + on + R"(,"data":)" + std::string(1000, '[') +
          std::string(1000, ']') + "}",
      R"({"event":"AssistantStreamDone","channel":{},"data":{"request_id":"r0"}})",
      "[]",
      "{",
  };
  // Sent on the same connection ahead of the well-formed event, so they are handled before it.
  for (const auto& frame : frames) live.server.send(0, frame);
  live.server.trigger(0, kChannel, "AssistantTextDelta",
                      R"({"request_id":"r1","delta":"Xin","accumulated":"Xin"})");
  auto read = [](AssistantStreamEvents* e) -> QCoro::Task<std::optional<AssistantStreamEvent>> {
    auto next = e->next();
    auto value = co_await std::move(next);
    co_return value;
  };
  using E = AssistantStreamEvent;
  // The first event out is the well-formed one: everything before it was dropped.
  EXPECT_EQ(start(read(&events)).wait(),
            std::make_optional(std::optional(E{E::Delta{"r1", "Xin", "Xin"}})));
  // The malformed error frames must not be read as a reason to reconnect: there is still the one
  // connection and no such line in the log.
  EXPECT_EQ(live.server.connectionCount(), 1u);
  EXPECT_FALSE(live.log.contains(QStringLiteral("assistant_stream reconnecting")));
  EXPECT_TRUE(live.log.contains(QStringLiteral("assistant_event_dropped malformed_payload")));
  (void)states;
}

TEST(LiveBridge, TwoConnectsMakeOneClientAndSubscribingTwiceBindsOnce) {
  Live live;
  // Taken before connecting, so the signals from the connection's start are not lost.
  auto incoming = live.client.signalStream();
  QCoro::waitFor(live.client.connect(live.authorize));
  // The repeated call must reuse the existing client, which the connection count below confirms.
  QCoro::waitFor(live.client.connect(live.authorize));
  QCoro::waitFor(live.client.subscribe(QString::fromLatin1(kChannel)));
  readSignals(incoming, [](const ReverbSignal& s) {
    return std::holds_alternative<ReverbSignal::Subscribed>(s.value);
  });
  // The channel is already subscribed. The read after it stops at the next Subscribed signal, so
  // the stream has moved past it when the event is triggered.
  QCoro::waitFor(live.client.subscribe(QString::fromLatin1(kChannel)));
  readSignals(incoming, [](const ReverbSignal& s) {
    return std::holds_alternative<ReverbSignal::Subscribed>(s.value);
  });
  EXPECT_EQ(live.server.connectionCount(), 1u);

  // One event is one signal, and an event without data gives an empty payload.
  live.server.trigger(0, kChannel, "AssistantStreamDone", R"({"request_id":"r"})");
  const auto seen = readSignals(incoming, [](const ReverbSignal& s) {
    return std::holds_alternative<ReverbSignal::Event>(s.value);
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (ReverbSignal{ReverbSignal::Event{kChannel, "AssistantStreamDone",
                                                           R"({"request_id":"r"})"}}));

  // A second stream takes the incoming; the first is not finished.
  auto second = live.client.signalStream();
  // Only the new stream is read from here on, so the event arriving there shows that the signals
  // have moved over.
  live.server.trigger(0, kChannel, "AssistantStreamError", "");
  const auto later = readSignals(second, [](const ReverbSignal& s) {
    return std::holds_alternative<ReverbSignal::Event>(s.value);
  });
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later.back(),
            (ReverbSignal{ReverbSignal::Event{kChannel, "AssistantStreamError", QByteArray()}}));
}

TEST(LiveBridge, DisconnectTakesTheClientDownForGoodEvenWhileItIsStillConnecting) {
  // Covers both moments: after the connection is reported up, and straight after connect returns,
  // when the handshake may still be under way.
  for (const bool waitConnected : {true, false}) {
    SCOPED_TRACE(waitConnected ? "connected" : "connecting");
    Live live;
    auto incoming = live.client.signalStream();
    QCoro::waitFor(live.client.connect(live.authorize));
    if (waitConnected) {
      readSignals(incoming, [](const ReverbSignal& s) {
        return isState(s, AssistantStreamState::connected);
      });
    }
    QCoro::waitFor(live.client.disconnect());
    // The disconnected state has to reach the stream in both cases, even if connected was never
    // reported.
    const auto seen = readSignals(incoming, [](const ReverbSignal& s) {
      return isState(s, AssistantStreamState::disconnected);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(isState(seen.back(), AssistantStreamState::disconnected));
    // Whatever socket was made is gone and none follows.
    EXPECT_TRUE(live.server.waitFor([](const auto& records) {
      // Holds for an empty list too, which covers a disconnect that came before any socket reached
      // the server.
      for (const auto& r : records) {
        if (!r.ended) return false;
      }
      return true;
    }));
    // Either none or one: a second connection would mean that the client had tried again after it
    // was taken down.
    EXPECT_LE(live.server.connectionCount(), 1u);
  }
}

}  // namespace
}  // namespace quor
