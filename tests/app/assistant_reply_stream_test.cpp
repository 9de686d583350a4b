#include "QuorTranslate/termination_watcher.h"
#include "QuorTranslate/unconfigured_assistant_stream.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;

// Runs the application's loop once until something quits it, as the application's end does.
void quitApplication() {
  // Queued rather than called directly: a quit before exec() has no effect, and the loop would
  // then run on.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
}

template <typename Stream>
bool endsAtOnce(QCoro::Task<Stream> handing) {
  Stream stream = QCoro::waitFor(std::move(handing));
  // The lambda is a coroutine that reads its capture after suspending, so it is kept in a named
  // local that outlives the wait. A stream still open but silent would block here instead of
  // returning false.
  auto reading = [&stream]() -> QCoro::Task<bool> {
    auto next = stream.next();
    const auto value = co_await std::move(next);
    co_return !value.has_value();
  };
  return QCoro::waitFor(reading());
}

TEST(UnconfiguredAssistantStream, RefusesEverySubscriptionAndHandsOutEndedStreams) {
  UnconfiguredAssistantStream stream;
  // An ordinary id, a null one and one with spaces and punctuation: the refusal does not depend on
  // the id.
  for (const QString& uid : {QStringLiteral("user-1"), QString(), QStringLiteral("not a uid!")}) {
    const auto subscribed = QCoro::waitFor(stream.ensureSubscribed(uid, 15s));
    ASSERT_FALSE(subscribed.has_value());
    EXPECT_EQ(subscribed.error(), AssistantStreamFailure::notConfigured);
  }
  // Every call hands out a stream of its own, ended before anyone reads it.
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(endsAtOnce(stream.events()));
    EXPECT_TRUE(endsAtOnce(stream.states()));
  }
  QCoro::waitFor(stream.disconnect());
  QCoro::waitFor(stream.disconnect());
  const auto after = QCoro::waitFor(stream.ensureSubscribed(QStringLiteral("user-1"), 1ms));
  EXPECT_EQ(after, std::unexpected(AssistantStreamFailure::notConfigured));
}

// Counts disconnects; each takes `takes` on a timer (zero: returns at once), or never returns.
class CountingStream final : public AssistantStreaming {
 public:
  std::chrono::milliseconds takes{0};
  bool never = false;
  // A disconnect still waiting shows as started 1, finished 0.
  int started = 0;
  int finished = 0;

  QCoro::Task<std::expected<void, AssistantStreamFailure>> ensureSubscribed(
      QString, std::chrono::milliseconds) override {
    co_return std::unexpected(AssistantStreamFailure::channelUnavailable);
  }
  QCoro::Task<AssistantStreamEvents> events() override { co_return AssistantStreamEvents(); }
  QCoro::Task<AssistantStreamStates> states() override { co_return AssistantStreamStates(); }
  QCoro::Task<void> disconnect() override {
    ++started;
    // Nothing is ever sent into this stream, so the await stays suspended and `finished` is not
    // reached.
    if (never) {
      auto [waiting, keep] = AsyncStream<int>::make();
      keepOpen_ = keep;
      auto next = waiting.next();
      (void)co_await std::move(next);
    } else if (takes > 0ms) {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(takes);
      auto fired = qCoro(&timer).waitForTimeout();
      co_await std::move(fired);
    }
    ++finished;
  }

 private:
  AsyncStream<int>::Continuation keepOpen_;
};

TEST(TerminationWatcher, QuittingDisconnectsOnceAndWaitsForADisconnectThatTakesAWhile) {
  struct Case {
    std::chrono::milliseconds takes;
  };
  for (const Case c : {Case{0ms}, Case{50ms}}) {
    auto stream = std::make_shared<CountingStream>();
    stream->takes = c.takes;
    // The 5s limit is far above the 50ms case, so the slow disconnect ends by itself and not by
    // the limit.
    TerminationWatcher watcher(stream, *QCoreApplication::instance(), 5s);
    testing::drainEvents();
    EXPECT_EQ(stream->started, 0) << "nothing before the quit";

    quitApplication();
    // Finished inside the quit itself: after it no loop would resume it.
    EXPECT_EQ(stream->finished, 1) << c.takes.count();
    EXPECT_TRUE(watcher.hasDisconnected());

    quitApplication();
    EXPECT_EQ(stream->started, 1) << "only the first quit disconnects";
  }
}

TEST(TerminationWatcher, ADisconnectThatNeverReturnsHoldsTheQuitOnlyUntilTheLimit) {
  auto stream = std::make_shared<CountingStream>();
  stream->never = true;
  TerminationWatcher watcher(stream, *QCoreApplication::instance(), 100ms);
  const auto before = std::chrono::steady_clock::now();
  quitApplication();
  // Well above the 100ms limit, so a slow machine passes while an unbounded wait does not.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_EQ(stream->started, 1);
  EXPECT_EQ(stream->finished, 0);
  EXPECT_FALSE(watcher.hasDisconnected());
}

}  // namespace
}  // namespace quor
