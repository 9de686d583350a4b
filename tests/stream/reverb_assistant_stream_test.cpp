/*
 * Tests ReverbAssistantStream with no network and no real time-outs. The Fixture hands it a
 * FakeClient, which records the calls made to it, a log sink and a ManualClock. A test pushes
 * signals in through the fake and checks what comes out: events, states, results of
 * ensureSubscribed, log lines and recorded calls. Work in the stream advances as the test runs the
 * event loop, through wait, pumpUntil or drainEvents, so a check made without one of these may
 * come too early.
 */
#include "stream/reverb_assistant_stream.h"

#include "tests/stream/stream_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using testing::start;
using testing::startVoid;
using Result = std::expected<void, AssistantStreamFailure>;

const QString kUid = QStringLiteral("u1");
// Must stay "private-assistant." followed by kUid, since the stream builds the name from the uid
// and the tests compare the two.
const QString kChannel = QStringLiteral("private-assistant.u1");

// A QCoro task starts running at once, so this one is complete when it is returned and the fake's
// calls never suspend their caller.
QCoro::Task<void> done() { co_return; }

// A channel client that records what it is asked and sends what the test says.
struct FakeClient {
  // Each function handed out by record holds a reference to this one object, so the test sees
  // calls made after record has returned, through any copy of the fake.
  struct Shared {
    QStringList calls;
    // Empty until the stream under test asks for its signals. A later request replaces it, and
    // send then reaches only the newest stream.
    std::optional<ReverbSignals::Continuation> producer;
    // Tests that need a subscription to stay pending set this to false and send the answer
    // themselves.
    bool acknowledgeAtOnce = true;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  ReverbClient record() const {
    ReverbClient client;
    client.connect = [s = shared](ReverbAuthorize) {
      s->calls << QStringLiteral("connect");
      return done();
    };
    client.disconnect = [s = shared] {
      s->calls << QStringLiteral("disconnect");
      return done();
    };
    client.subscribe = [s = shared](QString name) {
      s->calls << QStringLiteral("subscribe ") + name;
      // The acknowledgement is queued before subscribe returns, the earliest it can come. The
      // stream must therefore not miss one that arrives before it starts to wait.
      if (s->acknowledgeAtOnce && s->producer) {
        s->producer->yield(ReverbSignal{ReverbSignal::Subscribed{name}});
      }
      return done();
    };
    client.unsubscribe = [s = shared](QString name) {
      s->calls << QStringLiteral("unsubscribe ") + name;
      return done();
    };
    client.signalStream = [s = shared] {
      // Unbounded buffering keeps signals that are sent before the stream reads them, so a test
      // may send several in a row.
      auto pair = ReverbSignals::make(StreamBuffering::unbounded());
      s->producer = pair.second;
      return std::move(pair.first);
    };
    return client;
  }

  // Needs a producer, so the stream must have called signalStream first.
  void send(ReverbSignal signal) const { shared->producer->yield(std::move(signal)); }
  void event(const QString& channel, const QString& name, const QByteArray& payload) const {
    send(ReverbSignal{ReverbSignal::Event{channel, name, payload}});
  }
};

// The fake's connect ignores the function it is given, so this exists only to fill the parameter.
QCoro::Task<std::expected<ReverbAuthorization, QString>> noAuthorization(QString, QString) {
  co_return ReverbAuthorization{QStringLiteral("unused")};
}

struct Fixture {
  Fixture() {
    // The log function holds a pointer to this fixture, so a fixture must stay where it was built
    // and outlive the stream's work.
    stream = ReverbAssistantStream::make(
        fake.record(), noAuthorization, [this](const QString& line) { log << line; }, clock);
  }
  // The stream's pump ends on its cancellation, which is delivered as a posted event.
  ~Fixture() {
    stream.reset();
    // Runs in the destructor's body, while the log and the fake still exist for whatever the pump
    // does last.
    testing::drainEvents();
  }

  // The time-out runs on the ManualClock, so the default 10s passes only if a test advances it;
  // wait has a limit of its own. If that limit is reached the result is notConfigured, which no
  // test here expects, so the caller's comparison fails as well.
  Result subscribe(const QString& uid = kUid, std::chrono::milliseconds timeout = 10s) {
    auto subscribing = start(stream->ensureSubscribed(uid, timeout));
    auto result = subscribing.wait();
    EXPECT_TRUE(result.has_value()) << "ensureSubscribed did not return";
    return result.value_or(std::unexpected(AssistantStreamFailure::notConfigured));
  }

  void disconnect() { EXPECT_TRUE(startVoid(stream->disconnect()).wait().has_value()); }

  AssistantStreamEvents takeEvents() { return QCoro::waitFor(stream->events()); }

  FakeClient fake;
  ManualClock clock;
  QStringList log;
  std::shared_ptr<ReverbAssistantStream> stream;
};

// Returns nothing both when the stream has finished and when five seconds pass without an event.
std::optional<AssistantStreamEvent> nextEvent(AssistantStreamEvents& events) {
  auto reading =
      start([](AssistantStreamEvents* e) -> QCoro::Task<std::optional<AssistantStreamEvent>> {
        auto next = e->next();
        auto value = co_await std::move(next);
        co_return value;
      }(&events));
  auto value = reading.wait(5s);
  return value ? *value : std::nullopt;
}

TEST(ReverbAssistantStreamChannelName, AcceptsLettersNumbersDashAndUnderscoreUpTo128Characters) {
  struct Case {
    QString uid;
    bool accepted;
  };
  // Letters and digits of any script are accepted, and the limit is tested on both sides, at 128
  // and 129. The last uid has 127 + 2 = 129 UTF-16 units but only 128 characters as a reader
  // counts them, so it passes.
  const Case cases[] = {
      {QStringLiteral("aB3-_x"), true},
      {QStringLiteral("a.b"), false},
      {QStringLiteral("a b"), false},
      {QStringLiteral("a+b"), false},
      {QString(), false},
      {QString(128, QLatin1Char('a')), true},
      {QString(129, QLatin1Char('a')), false},
      {QStringLiteral("Nguyễn_Văn"), true},
      {QStringLiteral("ユーザー١٢"), true},
      // One character made of a letter and a combining mark counts once.
      {QString(127, QLatin1Char('a')) + QStringLiteral("e\u0301"), true},
  };
  for (const auto& c : cases) {
    const auto name = ReverbAssistantStream::channelName(c.uid);
    EXPECT_EQ(name.has_value(), c.accepted) << c.uid.toStdString();
    // EXPECT_EQ does not stop the test, so name is checked again before it is read.
    if (c.accepted && name) {
      EXPECT_EQ(*name, QStringLiteral("private-assistant.") + c.uid);
    }
  }
}

TEST(ReverbAssistantStream, DecodesTheThreeEventsAndDropsWhatDoesNotFitWithItsLogLine) {
  Fixture f;
  ASSERT_EQ(f.subscribe(), Result());
  auto events = f.takeEvents();
  // Removes whatever subscribing logged, because each case below compares the whole log.
  f.log.clear();

  // The text around the padding is 25 bytes long, so the padding is 131,072 - 25 = 131,047 bytes
  // and the payload lands exactly on the limit.
  const QByteArray padding(131'072 - QByteArray(R"({"request_id":"r","p":""})").size(), 'x');
  const QByteArray exact = R"({"request_id":"r","p":")" + padding + R"("})";
  ASSERT_EQ(exact.size(), 131'072);
  // A case uses one of its last two fields: with expected set, the event must arrive and the log
  // stay empty; without it, the log line must appear.
  struct Case {
    QString channel;
    QString name;
    QByteArray payload;
    std::optional<AssistantStreamEvent> expected;
    QString logLine;
  };
  using E = AssistantStreamEvent;
  const QString delta = QStringLiteral("AssistantTextDelta");
  const QString doneName = QStringLiteral("AssistantStreamDone");
  const QString error = QStringLiteral("AssistantStreamError");
  // Each refused payload has a single reason to fail. The one for another channel is otherwise
  // valid, and the oversized one is the accepted payload plus a space, 131,073 bytes that would
  // still parse. Unknown keys and empty strings are accepted.
  const Case cases[] = {
      {kChannel,
       delta,
       R"({"request_id":"r1","delta":"He","accumulated":"He","x":1})",
       E{E::Delta{"r1", "He", "He"}},
       {}},
      {kChannel,
       delta,
       R"({"request_id":"r1","delta":"","accumulated":""})",
       E{E::Delta{"r1", "", ""}},
       {}},
      {kChannel, delta, R"({"request_id":"r1","delta":"He"})", {}, "malformed_payload"},
      {kChannel,
       delta,
       R"({"request_id":1,"delta":"a","accumulated":"a"})",
       {},
       "malformed_payload"},
      {kChannel,
       delta,
       R"({"request_id":"r","delta":null,"accumulated":"a"})",
       {},
       "malformed_payload"},
      // A lone surrogate is legal JSON: the event stays, the surrogate becomes U+FFFD; a
      // pair and an escaped backslash before "u" stay as they are.
      {kChannel,
       delta,
       R"({"request_id":"r1","delta":"a\ud800","accumulated":"\udc00a\ud83d\ude00\\ud800"})",
       E{E::Delta{"r1", QString::fromUtf16(u"a\uFFFD"),
                  QString::fromUtf16(u"\uFFFDa\U0001F600\\ud800")}},
       {}},
      {kChannel, doneName, R"({"request_id":"r1"})", E{E::Done{"r1"}}, {}},
      {kChannel,
       error,
       R"({"request_id":"r1","error":"rate_limited"})",
       E{E::Error{"r1", "rate_limited"}},
       {}},
      {kChannel, error, R"({"request_id":"r1"})", {}, "malformed_payload"},
      {kChannel, delta + QLatin1Char(' '), R"({"request_id":"r1"})", {}, "unknown_event"},
      {QStringLiteral("private-assistant.u2"),
       doneName,
       R"({"request_id":"r1"})",
       {},
       "foreign_channel"},
      {kChannel, doneName, exact, E{E::Done{"r"}}, {}},
      {kChannel, doneName, exact + " ", {}, "oversized"},
      {kChannel, doneName, "not json", {}, "malformed_payload"},
      {kChannel, doneName, R"(["request_id"])", {}, "malformed_payload"},
      {kChannel, doneName, R"("r1")", {}, "malformed_payload"},
      {kChannel, doneName, R"({"request_id":"r1"} trailing)", {}, "malformed_payload"},
      {kChannel, doneName, QByteArray(), {}, "malformed_payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + " " + c.payload.left(60).toStdString());
    f.fake.event(c.channel, c.name, c.payload);
    if (c.expected) {
      EXPECT_EQ(nextEvent(events), c.expected);
      EXPECT_TRUE(f.log.isEmpty()) << f.log.join(QLatin1Char('|')).toStdString();
    } else {
      // A dropped event gives the reader nothing to wait for, so the log line is the sign that it
      // was handled. Had it been delivered after all, the next accepted case would read it first
      // and fail.
      ASSERT_TRUE(pumpUntil([&] { return !f.log.isEmpty(); }));
      EXPECT_EQ(f.log, QStringList{QStringLiteral("assistant_event_dropped ") + c.logLine});
    }
    f.log.clear();
  }
}

TEST(ReverbAssistantStream, HandsEarlyEventsToTheFirstReaderAndEndsItForTheNext) {
  Fixture f;
  ASSERT_EQ(f.subscribe(), Result());
  f.fake.event(kChannel, QStringLiteral("AssistantStreamDone"), R"({"request_id":"early"})");
  ASSERT_TRUE(pumpUntil([&] { return !f.fake.shared->calls.isEmpty(); }));
  auto first = f.takeEvents();
  EXPECT_EQ(nextEvent(first), AssistantStreamEvent{AssistantStreamEvent::Done{"early"}});

  // Asking for the events again ends the earlier reader, so that one event never goes to two
  // readers.
  auto second = f.takeEvents();
  EXPECT_EQ(nextEvent(first), std::nullopt);  // finished
  f.fake.event(kChannel, QStringLiteral("AssistantStreamDone"), R"({"request_id":"late"})");
  EXPECT_EQ(nextEvent(second), AssistantStreamEvent{AssistantStreamEvent::Done{"late"}});
}

TEST(ReverbAssistantStream, LogsAndHandsOutStatesAndAnEndedReaderStartsAfresh) {
  Fixture f;
  // States can be read without a subscription; this test never calls ensureSubscribed.
  auto states = QCoro::waitFor(f.stream->states());
  f.fake.send(ReverbSignal{ReverbSignal::State{AssistantStreamState::connecting}});
  f.fake.send(ReverbSignal{ReverbSignal::State{AssistantStreamState::connected}});
  ASSERT_TRUE(pumpUntil([&] { return f.log.size() == 2; }));
  EXPECT_EQ(f.log, (QStringList{"assistant_stream connecting", "assistant_stream connected"}));
  auto read = [](AssistantStreamStates* s) -> QCoro::Task<std::optional<AssistantStreamState>> {
    auto next = s->next();
    auto value = co_await std::move(next);
    co_return value;
  };
  EXPECT_EQ(start(read(&states)).wait(), std::optional(AssistantStreamState::connecting));
  EXPECT_EQ(start(read(&states)).wait(), std::optional(AssistantStreamState::connected));
  auto again = QCoro::waitFor(f.stream->states());
  // The outer optional says that the read finished in time, the empty inner one that the stream
  // has ended. Comparing with a plain nullopt would instead accept a read that ran out of time.
  EXPECT_EQ(start(read(&states)).wait(), std::make_optional(std::optional<AssistantStreamState>()));
  f.fake.send(ReverbSignal{ReverbSignal::State{AssistantStreamState::reconnecting}});
  // The new reader starts with the next state and sees neither of the two that came before it.
  EXPECT_EQ(start(read(&again)).wait(), std::optional(AssistantStreamState::reconnecting));
}

TEST(ReverbAssistantStream, ASubscribedChannelReturnsAtOnceAndAnInvalidUidIsRefused) {
  Fixture f;
  ASSERT_EQ(f.subscribe(), Result());
  EXPECT_EQ(f.fake.shared->calls, (QStringList{"connect", "subscribe " + kChannel}));
  ASSERT_EQ(f.subscribe(), Result());
  // Still two calls: a channel that is already acknowledged costs no request.
  EXPECT_EQ(f.fake.shared->calls.size(), 2);

  EXPECT_EQ(f.subscribe(QStringLiteral("a.b")),
            std::unexpected(AssistantStreamFailure::channelUnavailable));
  EXPECT_EQ(f.log.back(), QStringLiteral("assistant_event_dropped invalid_uid"));
  // The bad uid is refused before the client is asked anything, so the current channel is not
  // given up for it.
  EXPECT_EQ(f.fake.shared->calls.size(), 2);

  // Another user's channel replaces this one.
  ASSERT_EQ(f.subscribe(QStringLiteral("u2")), Result());
  // The old channel is left before the new one is joined, and the connection is kept: there is no
  // second connect.
  EXPECT_EQ(f.fake.shared->calls.mid(2),
            (QStringList{"unsubscribe " + kChannel, "subscribe private-assistant.u2"}));
}

TEST(ReverbAssistantStream, ASecondWaitForTheSameChannelFailsAtOnceWhileTheFirstGoesOn) {
  Fixture f;
  f.fake.shared->acknowledgeAtOnce = false;
  auto first = start(f.stream->ensureSubscribed(kUid, 10s));
  // Two calls, connect and subscribe, mean that the first request is on its way before the second
  // caller arrives.
  ASSERT_TRUE(pumpUntil([&] { return f.fake.shared->calls.size() == 2; }));
  auto second = start(f.stream->ensureSubscribed(kUid, 10s));
  EXPECT_EQ(second.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
  EXPECT_FALSE(first.done());
  // An acknowledgement nobody waits for changes nothing.
  f.fake.send(ReverbSignal{ReverbSignal::Subscribed{QStringLiteral("private-assistant.zz")}});
  f.fake.send(ReverbSignal{ReverbSignal::Subscribed{kChannel}});
  EXPECT_EQ(first.wait(), std::optional<Result>(Result()));
}

TEST(ReverbAssistantStream, TimeOutRefusalAndRetryAfterARefusal) {
  Fixture f;
  f.fake.shared->acknowledgeAtOnce = false;
  // A zero time-out loses to an acknowledgement that comes later.
  auto zero = start(f.stream->ensureSubscribed(kUid, 0ms));
  EXPECT_EQ(zero.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
  f.fake.send(ReverbSignal{ReverbSignal::Subscribed{kChannel}});
  // Lets the stream deal with the late acknowledgement now; still queued, it could be taken as the
  // answer to the next attempt.
  testing::drainEvents();

  auto timed = start(f.stream->ensureSubscribed(kUid, 15s));
  // The third call shows that the late acknowledgement did not mark the channel as subscribed, as
  // ensureSubscribed would then have returned without asking again.
  ASSERT_TRUE(pumpUntil([&] { return f.fake.shared->calls.size() == 3; }));
  // The clock moves only after the subscribe call has been seen. 14s falls short of the 15s limit
  // and one more second reaches it exactly; draining in between gives a wait that ended too early
  // the chance to show.
  f.clock.advance(14s);
  testing::drainEvents();
  EXPECT_FALSE(timed.done());
  f.clock.advance(1s);
  EXPECT_EQ(timed.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));

  auto refused = start(f.stream->ensureSubscribed(kUid, 15s));
  ASSERT_TRUE(pumpUntil([&] { return f.fake.shared->calls.size() == 4; }));
  f.fake.send(ReverbSignal{ReverbSignal::SubscriptionFailed{kChannel}});
  EXPECT_EQ(refused.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));

  f.fake.shared->acknowledgeAtOnce = true;
  EXPECT_EQ(f.subscribe(), Result());
  // Four attempts shared one connection: neither a time-out nor a refusal makes the stream connect
  // again.
  EXPECT_EQ(f.fake.shared->calls.count(QStringLiteral("connect")), 1);
}

TEST(ReverbAssistantStream, DisconnectFailsTheWaitAndTheNextSubscriptionConnectsAgain) {
  Fixture f;
  f.fake.shared->acknowledgeAtOnce = false;
  auto waiting = start(f.stream->ensureSubscribed(kUid, 10s));
  ASSERT_TRUE(pumpUntil([&] { return f.fake.shared->calls.size() == 2; }));
  f.disconnect();
  EXPECT_EQ(waiting.wait(),
            std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
  // The pending channel is left before the connection is closed, even though it was never
  // acknowledged.
  EXPECT_EQ(f.fake.shared->calls.mid(2), (QStringList{"unsubscribe " + kChannel, "disconnect"}));

  // After disconnect no channel is current: its events are foreign.
  f.log.clear();
  f.fake.event(kChannel, QStringLiteral("AssistantStreamDone"), R"({"request_id":"r"})");
  ASSERT_TRUE(pumpUntil([&] { return !f.log.isEmpty(); }));
  EXPECT_EQ(f.log, QStringList{"assistant_event_dropped foreign_channel"});

  f.fake.shared->acknowledgeAtOnce = true;
  EXPECT_EQ(f.subscribe(), Result());
  // Unlike a time-out, a disconnect makes the stream forget its connection, so the count rises to
  // two.
  EXPECT_EQ(f.fake.shared->calls.count(QStringLiteral("connect")), 2);
}

TEST(ReverbAssistantStream, ALostConnectionOrARefusedResubscriptionIsCheckedAgain) {
  for (const auto& lost : {ReverbSignal{ReverbSignal::State{AssistantStreamState::reconnecting}},
                           ReverbSignal{ReverbSignal::State{AssistantStreamState::disconnected}},
                           ReverbSignal{ReverbSignal::SubscriptionFailed{kChannel}}}) {
    Fixture f;
    ASSERT_EQ(f.subscribe(), Result());
    f.fake.send(lost);
    // The loss must be handled before the next call, which would otherwise still find the channel
    // subscribed and return at once.
    testing::drainEvents();
    ASSERT_EQ(f.subscribe(), Result());
    // One request from each ensureSubscribed: after any of the three signals the earlier
    // acknowledgement no longer counts.
    EXPECT_EQ(f.fake.shared->calls.count("subscribe " + kChannel), 2);
  }
}

}  // namespace
}  // namespace quor
