/*
 * Drives AsyncStream from both ends, mostly on one thread. make() returns a stream and a copyable
 * continuation; values go in through yield(), which answers with a YieldResult, and come out in a
 * Reader coroutine on the test thread. The wake of a waiting reader is posted, not run inside
 * yield(), so tests pump the event loop before they look at its values. The termination handler
 * does not depend on the loop, so its checks follow directly on the call that ends the stream.
 */
#include "core/async/async_stream.h"

#include "core/async/cancellation.h"
#include "tests/core/async/stream_reader.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace quor {
namespace {

using testing::drainEvents;
using testing::pumpUntil;

using testing::Reader;

// Records each termination reason in order, so one comparison checks both the reason and that it
// came once. The handler points to this object and pushes without a lock, so the object must stay
// in place until the handler has run.
struct Terminations {
  std::vector<StreamTermination> seen;
  auto handler() {
    return [this](StreamTermination reason) { seen.push_back(reason); };
  }
};

TEST(AsyncStreamTest, FinishDeliversBufferedValuesThenEndsAndRefusesLaterYields) {
  auto [stream, continuation] = AsyncStream<int>::make();
  Terminations terminations;
  continuation.setOnTermination(terminations.handler());
  EXPECT_EQ(continuation.yield(1), YieldResult::enqueued);
  EXPECT_EQ(continuation.yield(2), YieldResult::enqueued);
  continuation.finish();
  EXPECT_EQ(continuation.yield(3), YieldResult::terminated);
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::finished});

  // Reading starts only after finish(), so the buffered 1 and 2 must outlive the end of the
  // producing side.
  Reader reader;
  reader.run(stream);
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_EQ(reader.values, (std::vector{1, 2}));

  stream = AsyncStream<int>();  // the reader going away after the end adds no second call
  continuation.finish();
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::finished});
}

TEST(AsyncStreamTest, NewestKeepsTheLastValuesAndReportsEachDrop) {
  struct Case {
    std::size_t limit;
    std::vector<YieldResult> results;
    std::vector<int> read;
  };
  using enum YieldResult;
  // Values 1 to 4 are yielded with no reader. With limit 3, yielding 4 pushes out 1 and reports
  // dropped although 4 itself is kept, leaving 2, 3, 4. With limit 0 nothing can be held, so the
  // yielded value is the one lost.
  const std::vector<Case> cases = {
      {0, {dropped, dropped, dropped, dropped}, {}},
      {1, {enqueued, dropped, dropped, dropped}, {4}},
      {3, {enqueued, enqueued, enqueued, dropped}, {2, 3, 4}},
      {8, {enqueued, enqueued, enqueued, enqueued}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    auto [stream, continuation] = AsyncStream<int>::make(StreamBuffering::newest(c.limit));
    std::vector<YieldResult> results;
    for (int value = 1; value <= 4; ++value) {
      results.push_back(continuation.yield(value));
    }
    continuation.finish();
    EXPECT_EQ(results, c.results);
    Reader reader;
    reader.run(stream);
    ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
    EXPECT_EQ(reader.values, c.read);
  }
}

// A waiting read takes a value directly, so the zero limit does not stop 7. That read is then used
// up while the reader has not resumed, so 8 finds neither a waiting read nor room.
TEST(AsyncStreamTest, NewestZeroStillHandsAValueToAWaitingReader) {
  auto [stream, continuation] = AsyncStream<int>::make(StreamBuffering::newest(0));
  Reader reader;
  reader.run(stream);
  EXPECT_EQ(continuation.yield(7), YieldResult::enqueued);
  EXPECT_EQ(continuation.yield(8), YieldResult::dropped);  // the reader has not taken 7 yet
  ASSERT_TRUE(pumpUntil([&] { return reader.values.size() == 1; }));
  continuation.finish();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_EQ(reader.values, std::vector{7});
}

TEST(AsyncStreamTest, ReaderResumesThroughItsEventLoopNotInsideYield) {
  auto [stream, continuation] = AsyncStream<int>::make();
  Reader reader;
  reader.run(stream);
  continuation.yield(1);
  EXPECT_TRUE(reader.values.empty());
  drainEvents();
  EXPECT_EQ(reader.values, std::vector{1});
  continuation.finish();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
}

TEST(AsyncStreamTest, YieldsFromManyThreadsAllArriveInEachProducersOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 2000;
  auto [stream, continuation] = AsyncStream<int>::make();
  Reader reader;
  reader.run(stream);
  {
    // Leaving this block joins the producers. finish() must come after that, or later yields would
    // return terminated.
    std::vector<std::jthread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([p, c = continuation] {
        for (int i = 0; i < kPerProducer; ++i) {
          // Each value carries its producer: for p = 2 and i = 5 it is 2 * 2000 + 5 = 4005, and
          // 4005 / 2000 gives 2 back.
          EXPECT_EQ(c.yield(p * kPerProducer + i), YieldResult::enqueued);
        }
      });
    }
  }
  continuation.finish();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_FALSE(reader.offThread);
  ASSERT_EQ(reader.values.size(), static_cast<std::size_t>(kProducers * kPerProducer));
  // Holds the latest value per producer; the first one only seeds the entry. Strictly rising
  // values within ranges of 2000, 8000 values in total and four producers seen together mean that
  // none was lost or doubled.
  std::map<int, int> lastOf;
  for (int value : reader.values) {
    const int producer = value / kPerProducer;
    auto [it, first] = lastOf.try_emplace(producer, value);
    if (!first) {
      EXPECT_LT(it->second, value) << "producer " << producer;
      it->second = value;
    }
  }
  EXPECT_EQ(lastOf.size(), static_cast<std::size_t>(kProducers));
}

TEST(AsyncStreamTest, DestroyingTheStreamWhileAReadWaitsEndsTheReadAndCancelsOnce) {
  auto made = AsyncStream<int>::make();
  auto stream = std::make_unique<AsyncStream<int>>(std::move(made.first));
  auto continuation = made.second;
  Terminations terminations;
  continuation.setOnTermination(terminations.handler());
  Reader reader;
  reader.run(*stream);
  drainEvents();

  stream.reset();
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::cancelled});
  EXPECT_EQ(continuation.yield(1), YieldResult::terminated);
  EXPECT_TRUE(continuation.isTerminated());
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_TRUE(reader.values.empty());
  continuation.finish();
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::cancelled});
}

TEST(AsyncStreamTest, CancellingAPendingReadFromAnotherThreadEndsTheStream) {
  auto [stream, continuation] = AsyncStream<int>::make();
  std::atomic<int> cancelledCalls = 0;
  continuation.setOnTermination([&](StreamTermination reason) {
    if (reason == StreamTermination::cancelled) {
      ++cancelledCalls;
    }
  });
  continuation.yield(1);
  CancellationSource source;
  Reader reader;
  reader.run(stream, source.token());
  ASSERT_TRUE(pumpUntil([&] { return reader.values.size() == 1; }));

  std::thread([&] { source.cancel(); }).join();
  EXPECT_EQ(cancelledCalls.load(), 1);
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_FALSE(reader.offThread);
  EXPECT_EQ(continuation.yield(2), YieldResult::terminated);
}

// Either side may win. If the yield does, the reader gets 1 and its next read ends on the
// cancelled token; if the cancellation does, the value is refused and nothing arrives. The result
// of yield() is therefore left unchecked.
TEST(AsyncStreamTest, YieldRacingCancellationResumesTheReaderOnceAndEndsOnce) {
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    auto [stream, continuation] = AsyncStream<int>::make();
    std::atomic<int> terminations = 0;
    continuation.setOnTermination([&](StreamTermination) { ++terminations; });
    CancellationSource source;
    Reader reader;
    reader.run(stream, source.token());
    {
      std::jthread producer([c = continuation] { c.yield(1); });
      std::jthread canceller([&] { source.cancel(); });
    }
    ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
    EXPECT_LE(reader.values.size(), 1u);
    EXPECT_EQ(terminations.load(), 1);
  }
}

TEST(AsyncStreamTest, ReadWithAnAlreadyCancelledTokenDropsTheBufferAndEnds) {
  auto [stream, continuation] = AsyncStream<int>::make();
  Terminations terminations;
  continuation.setOnTermination(terminations.handler());
  continuation.yield(1);
  CancellationSource source;
  source.cancel();
  Reader reader;
  reader.run(stream, source.token());
  // No pumping here: a cancelled token ends the read before it suspends. Unlike finish(),
  // cancellation throws the buffered 1 away.
  EXPECT_TRUE(reader.ended);
  EXPECT_TRUE(reader.values.empty());
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::cancelled});
}

TEST(AsyncStreamTest, LastContinuationGoneFinishesTheStream) {
  auto made = AsyncStream<int>::make();
  auto stream = std::move(made.first);
  Terminations terminations;
  {
    // Moved, not copied: a live continuation left in made would last to the end of the test and
    // keep the stream open. The end comes only when copy and continuation are both gone.
    auto continuation = std::move(made.second);
    auto copy = continuation;
    copy.setOnTermination(terminations.handler());
    copy.yield(5);
  }
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::finished});
  Reader reader;
  reader.run(stream);
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_EQ(reader.values, std::vector{5});
}

TEST(AsyncStreamTest, HandlerSetAfterTheEndRunsAtOnceAndOnlyOnce) {
  auto [stream, continuation] = AsyncStream<int>::make();
  // The stream ends before a handler exists. The reason is kept for the first handler, which runs
  // inside setOnTermination(); the second is not called.
  stream = AsyncStream<int>();
  Terminations terminations;
  continuation.setOnTermination(terminations.handler());
  continuation.setOnTermination(terminations.handler());
  EXPECT_EQ(terminations.seen, std::vector{StreamTermination::cancelled});
}

}  // namespace
}  // namespace quor
