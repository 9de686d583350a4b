// Our reply stream and channel client against soketi, a third-party Pusher-protocol server.

#include "stream/reverb_assistant_stream.h"
#include "stream/reverb_client.h"

#include "tests/stream/stream_test_support.h"
#include "tests/stream/support/soketi_server.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <nlohmann/json.hpp>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::SoketiServer;
using testing::start;
using Result = std::expected<void, AssistantStreamFailure>;
using E = AssistantStreamEvent;

// Has to be the channel the stream subscribes for the id "u1" that subscribe() passes, or nothing
// published here would reach the reader. The "private-" prefix is what makes soketi demand a
// signature.
constexpr char kChannel[] = "private-assistant.u1";

// How the authoriser answers: with a signature made from the server's real secret, with an error,
// or with a signature that cannot match.
enum class Signing { backend, refused, forged };

QCoro::Task<std::expected<ReverbAuthorization, QString>> authorizeAs(Signing signing,
                                                                     QString socketId,
                                                                     QString channel) {
  if (signing == Signing::refused) co_return std::unexpected(QStringLiteral("403"));
  if (signing == Signing::forged) {
    // The key is right but the signature is two digits, where HMAC-SHA256 in hex has 64, so it is
    // the server that has to say no.
    co_return ReverbAuthorization{QString::fromLatin1(SoketiServer::kKey) + QStringLiteral(":00")};
  }
  // The signature covers the socket id as well as the channel, so one made for an earlier
  // connection does not pass on a new one.
  co_return ReverbAuthorization{
      QString::fromStdString(SoketiServer::sign(socketId.toStdString(), channel.toStdString()))};
}

// Appends each state until next() yields an empty one. The vector is shared, so it stays valid for
// this coroutine however long the task lives.
QCoro::Task<void> collectStates(AssistantStreamStates states,
                                std::shared_ptr<std::vector<AssistantStreamState>> seen,
                                CancellationToken token) {
  for (;;) {
    auto next = states.next(token);
    auto state = co_await std::move(next);
    if (!state) co_return;
    seen->push_back(*state);
  }
}

// One soketi process and one client connected to it. The server is the first member, so it is
// already listening when the constructor body asks for its port, and it is destroyed after
// everything that talks to it.
struct Interop {
  explicit Interop(Signing signing = Signing::backend,
                   QString key = QString::fromLatin1(SoketiServer::kKey)) {
    // The product's back-off; pings after a second of silence.
    ReverbClientTuning tuning;
    // 1 s of silence and 2 s of waiting make 3 s, less than the 4.5 s idle test, so an unanswered
    // ping has time to show there.
    tuning.activityTimeout = 1s;
    tuning.pongTimeout = 2s;
    ReverbAuthorize authorize = [signing](QString socketId, QString channel) {
      return authorizeAs(signing, std::move(socketId), std::move(channel));
    };
    // The log callback holds this, so the stream must not call it once the fixture's members are
    // gone.
    stream = ReverbAssistantStream::make(
        ReverbClient::live(
            ReverbSettings{QStringLiteral("127.0.0.1"), soketi.port(), std::move(key)}, tuning),
        std::move(authorize), [this](const QString& line) { log << line; });
    // Both readers are taken before a test subscribes or publishes, and the states are collected
    // in the background from here on, so count() can look back over them.
    events = QCoro::waitFor(stream->events());
    auto states = QCoro::waitFor(stream->states());
    collector = TaskHandle::start(
        [states = std::move(states), seen = states_](CancellationToken token) mutable {
          return collectStates(std::move(states), seen, std::move(token));
        });
  }

  // Cancelled tasks end on the event loop: let them, so that nothing is left at exit.
  ~Interop() {
    collector.cancel();
    // Members are destroyed in reverse order, which would end log before stream. Letting go of the
    // stream here does it while log still exists.
    stream.reset();
    // The condition is never true, so this runs the event loop for the full 100 ms.
    testing::pumpUntil([] { return false; }, 100ms);
  }
  // A copy would leave the log callback pointing at the first object.
  Interop(const Interop&) = delete;
  Interop& operator=(const Interop&) = delete;

  // Waits 5 s longer than the stream's own timeout, so a timeout comes back as the stream's
  // failure. An empty optional therefore means that the stream gave no answer at all: with the
  // default, none within 20 s.
  std::optional<Result> subscribe(std::chrono::milliseconds timeout = 15s) {
    return start(stream->ensureSubscribed(QStringLiteral("u1"), timeout)).wait(timeout + 5s);
  }

  // One reader of the events at a time: a new one would leave the last waiting for good.
  testing::Started<std::optional<E>> startReading() {
    // The reader is passed as an argument because a coroutine keeps its parameters in its frame,
    // while captures would go with the temporary lambda at the end of this statement.
    return start([](AssistantStreamEvents* e) -> QCoro::Task<std::optional<E>> {
      auto next = e->next();
      auto value = co_await std::move(next);
      co_return value;
    }(&events));
  }

  // Empty both when the limit passes and when the events have ended; the two cases look the same
  // to the caller.
  std::optional<E> nextEvent(std::chrono::milliseconds limit = 10s) {
    auto value = startReading().wait(limit);
    return value ? *value : std::nullopt;
  }

  // Counts entries into a state, not the current one: a client that connected, lost the server and
  // came back has connected twice.
  std::size_t count(AssistantStreamState state) const {
    return static_cast<std::size_t>(std::count(states_->begin(), states_->end(), state));
  }

  SoketiServer soketi;
  std::shared_ptr<ReverbAssistantStream> stream;
  AssistantStreamEvents events;
  std::shared_ptr<std::vector<AssistantStreamState>> states_ =
      std::make_shared<std::vector<AssistantStreamState>>();
  TaskHandle collector;
  QStringList log;
};

// Events as text, so that a failure shows them.
std::string describe(const std::optional<E>& event) {
  if (!event) return "none";
  if (const auto* d = std::get_if<E::Delta>(&event->value)) {
    // Shows at most 80 characters of the text, then the full lengths of the piece and of the
    // whole, so the large event stays readable in a failure.
    return "delta " + d->requestId.toStdString() + " [" + d->delta.left(80).toStdString() + "] " +
           std::to_string(d->delta.size()) + "/" + std::to_string(d->accumulated.size());
  }
  if (const auto* d = std::get_if<E::Done>(&event->value))
    return "done " + d->requestId.toStdString();
  // Error is taken to be the only kind left; with any other, std::get would throw here.
  const auto& e = std::get<E::Error>(event->value);
  return "error " + e.requestId.toStdString() + " " + e.code.toStdString();
}

// Returns JSON as text, because publish() puts the data into its body as a string, so it is
// encoded a second time there.
std::string deltaData(const std::string& id, const std::string& delta, const std::string& whole) {
  return nlohmann::json{{"request_id", id}, {"delta", delta}, {"accumulated", whole}}.dump();
}

// All 42 events (40 pieces, the large one and the end) are published before the first is read, so
// they must be kept as well as ordered.
TEST(SoketiInterop, SubscribesPrivatelyAndDeliversEventsInOrderWithTheirDataIntact) {
  Interop interop;
  ASSERT_EQ(interop.subscribe(), std::optional<Result>(Result()))
      << interop.soketi.output().toStdString() << interop.log.join(u'|').toStdString();

  std::vector<E> sent;
  std::string whole;
  for (int i = 0; i < 40; ++i) {
    const std::string piece =
        i % 3 == 0 ? "Xin chào 👋 \"ngoặc\" \\ " : "word" + std::to_string(i) + " ";
    whole += piece;
    sent.push_back(E{E::Delta{"r1", QString::fromStdString(piece), QString::fromStdString(whole)}});
    // 200 says only that soketi took the event; its delivery is checked in the loop below.
    ASSERT_EQ(interop.soketi.publish(kChannel, "AssistantTextDelta", deltaData("r1", piece, whole)),
              200);
  }
  // An event of about 100 KB (the piece and the whole answer), within our limit of 128 KiB.
  std::string large;
  while (large.size() < 49'000) large += "Lô hàng 🚢 leaves on Friday. ";
  // The text is just over 49,000 bytes and is sent twice, as piece and as whole. That is also
  // below the 200 KB payload limit in the server's config.
  sent.push_back(E{E::Delta{"r1", QString::fromStdString(large), QString::fromStdString(large)}});
  ASSERT_EQ(interop.soketi.publish(kChannel, "AssistantTextDelta", deltaData("r1", large, large)),
            200);
  sent.push_back(E{E::Done{"r1"}});
  ASSERT_EQ(interop.soketi.publish(kChannel, "AssistantStreamDone", R"({"request_id":"r1"})"), 200);

  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const auto got = interop.nextEvent();
    // Stops at the first difference, since after a lost event every later comparison would be off
    // by one.
    ASSERT_EQ(got, std::optional<E>(sent[i]))
        << describe(got) << " for " << describe(sent[i]) << interop.log.join(u'|').toStdString();
  }
  EXPECT_FALSE(interop.log.join(u'|').contains(u"dropped")) << interop.log.join(u'|').toStdString();
}

TEST(SoketiInterop, PingsKeepAnIdleConnection) {
  Interop interop;
  ASSERT_EQ(interop.subscribe(), std::optional<Result>(Result()));
  // Four pings' worth of silence: each is answered, so the connection stays.
  testing::pumpUntil([] { return false; }, 4500ms);
  // No reconnecting and a single connected together show one unbroken connection; the event
  // published next shows that its subscription still works too.
  EXPECT_EQ(interop.count(AssistantStreamState::reconnecting), 0u);
  EXPECT_EQ(interop.count(AssistantStreamState::connected), 1u);
  ASSERT_EQ(interop.soketi.publish(kChannel, "AssistantStreamDone", R"({"request_id":"r2"})"), 200);
  EXPECT_EQ(interop.nextEvent(), std::optional<E>(E{E::Done{"r2"}}));
}

TEST(SoketiInterop, ReconnectsAndSubscribesAgainAfterTheServerIsKilledOrStopsGracefully) {
  for (const bool graceful : {false, true}) {
    SCOPED_TRACE(graceful ? "stopped gracefully" : "killed");
    Interop interop;
    ASSERT_EQ(interop.subscribe(), std::optional<Result>(Result()));
    if (graceful) {
      interop.soketi.stopGracefully();
    } else {
      interop.soketi.kill();
    }
    // The server stays away until the client has noticed the loss, so what follows really tests a
    // reconnection.
    ASSERT_TRUE(testing::pumpUntil(
        [&] { return interop.count(AssistantStreamState::reconnecting) > 0; }, 10s));
    // Comes back on the same port, so the client's settings still lead to it.
    interop.soketi.start();
    const auto restarted = std::chrono::steady_clock::now();
    // The client subscribes its channel again by itself: events published from now on arrive.
    auto reading = interop.startReading();
    // An event published before the client is subscribed again is lost, so the probe is repeated,
    // with up to 60 waits of 250 ms (15 s). Statuses are ignored, as only the arrival counts.
    for (int probe = 0; probe < 60 && !reading.done(); ++probe) {
      interop.soketi.publish(kChannel, "AssistantStreamDone",
                             nlohmann::json{{"request_id", "probe"}}.dump());
      testing::pumpUntil([&] { return reading.done(); }, 250ms);
    }
    // The first star opens the shared pointer and the second the optional that marks the reading
    // as done; what remains is the event, itself optional.
    const std::optional<E> arrived = reading.done() ? **reading.result : std::nullopt;
    ASSERT_EQ(arrived, std::optional<E>(E{E::Done{"probe"}}))
        << describe(arrived) << interop.log.join(u'|').toStdString()
        << interop.soketi.output().right(3000).toStdString();
    // Back within our back-off's steps (1, 2, 4 s while the server was away), not its longest.
    EXPECT_LT(std::chrono::steady_clock::now() - restarted, 10s);
    EXPECT_EQ(interop.subscribe(), std::optional<Result>(Result()));
  }
}

// The two cases fail in different places: a refusal comes from our own authoriser before there is
// a signature, a forgery from soketi.
TEST(SoketiInterop, ARefusedOrForgedAuthorisationMakesTheChannelUnavailableAtOnce) {
  for (const auto signing : {Signing::refused, Signing::forged}) {
    SCOPED_TRACE(signing == Signing::refused ? "refused" : "forged");
    Interop interop(signing);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(interop.subscribe(),
              std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
    // subscribe() allows 15 s, so an answer within 5 s must come from the refusal and not from the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  }
}

TEST(SoketiInterop, AWrongApplicationKeyIsRefusedAtOnceForEveryQuestion) {
  Interop interop(Signing::backend, QStringLiteral("wrongkey"));
  // The second question comes after the key has already been refused, and must not be left waiting
  // for a connection either.
  for (int question = 0; question < 2; ++question) {
    SCOPED_TRACE(question);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(interop.subscribe(),
              std::optional<Result>(std::unexpected(AssistantStreamFailure::channelUnavailable)));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  }
  EXPECT_EQ(interop.count(AssistantStreamState::connected), 0u);
}

}  // namespace
}  // namespace quor
