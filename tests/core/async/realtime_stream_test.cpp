/*
 * Checks RealtimeStream, a ring of fixed size between producers that must not wait and a reader on
 * the test thread's event loop. yield() on a full ring drops values and reports it. finish() or
 * the loss of the last producer ends the stream once the stored values are read, while destroying
 * the stream or cancelling its read ends it as cancelled. The termination handler is set on the
 * stream, not on the producer. In plain builds a replaced operator new counts allocations for the
 * test that producing makes none.
 */
#include "core/async/realtime_stream.h"

#include "core/async/cancellation.h"
#include "tests/core/async/stream_reader.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// Counts the allocations of each thread, to show that producing allocates nothing. The
// sanitisers bring their own allocator, so the count is taken only in plain builds.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QUOR_COUNT_ALLOCATIONS 1
namespace {
// One counter per thread, so the reader and the test framework do not disturb the producer's count
// and no lock is needed.
thread_local int allocations = 0;
}
// Replaces operator new for the whole test program, not just for these tests, so the program can
// hold no second replacement. Array new ends up here too by default.
void* operator new(std::size_t size) {
  ++allocations;
  // malloc(0) may return null, which would be taken for a failure, so at least one byte is asked
  // for.
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace quor {
namespace {

using testing::drainEvents;
using testing::pumpUntil;

using testing::Reader;

TEST(RealtimeStreamTest, FullRingDropsTheOldestAndKeepsTheNewest) {
  auto [stream, producer] = RealtimeStream<int>::make(3);
  std::vector<YieldResult> results;
  for (int value = 1; value <= 5; ++value) {
    results.push_back(producer.yield(value));
  }
  producer.finish();
  using enum YieldResult;
  // 4 displaces 1 and 5 displaces 2. dropped is the answer to the yield that pushed a value out;
  // here it does not mean that its own value was lost.
  EXPECT_EQ(results, (std::vector{enqueued, enqueued, enqueued, dropped, dropped}));
  EXPECT_EQ(producer.yield(6), terminated);

  std::vector<StreamTermination> terminations;
  stream.setOnTermination([&](StreamTermination reason) { terminations.push_back(reason); });
  Reader reader;
  reader.run(stream);
  EXPECT_TRUE(reader.ended);  // everything was there: no wait
  EXPECT_EQ(reader.values, (std::vector{3, 4, 5}));
  EXPECT_EQ(terminations, std::vector{StreamTermination::finished});
  stream.setOnTermination([&](StreamTermination reason) { terminations.push_back(reason); });
  EXPECT_EQ(terminations.size(), 1u);  // already ran once
}

TEST(RealtimeStreamTest, LastProducerGoneFinishesTheStream) {
  auto made = RealtimeStream<int>::make(4);
  auto stream = std::move(made.first);
  Reader reader;
  reader.run(stream);
  // mutable lets the body move the producer out of the closure. made.second has been moved from as
  // well, so last holds the only live producer, and its destruction on this thread finishes the
  // stream.
  std::thread([producer = std::move(made.second)]() mutable {
    producer.yield(1);
    auto last = std::move(producer);
  }).join();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_EQ(reader.values, std::vector{1});
}

TEST(RealtimeStreamTest, ProducerThreadWakesTheReaderOnItsOwnThread) {
  constexpr int kCount = 20000;
  auto [stream, producer] = RealtimeStream<int>::make(64);
  Reader reader;
  reader.run(stream);
  std::atomic<int> dropped = 0;
  std::atomic<YieldResult> lastResult = YieldResult::terminated;
  std::thread audio([&, producer = producer] {
    for (int value = 1; value <= kCount; ++value) {
      const YieldResult result = producer.yield(value);
      if (result == YieldResult::dropped) {
        ++dropped;
      }
      if (value == kCount) {
        lastResult = result;
      }
      if (value % 1000 == 0) {
        std::this_thread::yield();  // let the reader catch up now and then
      }
    }
    producer.finish();
  });
  // Join before asserting: a failed ASSERT returns from the test, and destroying a joinable thread
  // ends the program.
  const bool ended = pumpUntil([&] { return reader.ended; });
  audio.join();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(reader.offThread);
  // Drops take the oldest values, so what arrives is increasing and ends with the last one.
  ASSERT_FALSE(reader.values.empty());
  for (std::size_t i = 1; i < reader.values.size(); ++i) {
    ASSERT_LT(reader.values[i - 1], reader.values[i]);
  }
  // On a full ring whose slot the reader is still taking, the newest value is lost too (the
  // producer must not wait); an enqueued one always arrives.
  if (lastResult.load() == YieldResult::enqueued) {
    EXPECT_EQ(reader.values.back(), kCount);
  }
  // A drop loses the oldest value, and at most the new one as well.
  const auto received = static_cast<int>(reader.values.size());
  // With 300 drops out of 20000, between 300 and 600 values are missing, so 19400 to 19700 must
  // have arrived.
  EXPECT_LE(received + dropped.load(), kCount);
  EXPECT_GE(received + 2 * dropped.load(), kCount);
}

TEST(RealtimeStreamTest, TwoProducersWithRoomForAllDeliverEverythingInEachOrder) {
  constexpr int kPerProducer = 5000;
  // Room for all 10000 values, so nothing may drop although the reader's thread sits in the joins
  // below.
  auto [stream, producer] = RealtimeStream<int>::make(2 * kPerProducer);
  Reader reader;
  reader.run(stream);
  {
    std::jthread first([producer = producer] {
      for (int i = 0; i < kPerProducer; ++i) {
        EXPECT_EQ(producer.yield(i), YieldResult::enqueued);
      }
    });
    std::jthread second([producer = producer] {
      for (int i = 0; i < kPerProducer; ++i) {
        EXPECT_EQ(producer.yield(kPerProducer + i), YieldResult::enqueued);
      }
    });
  }
  producer.finish();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  ASSERT_EQ(reader.values.size(), static_cast<std::size_t>(2 * kPerProducer));
  // Each starts one below its producer's range, so 0 and 5000 pass the first comparison.
  int lastFirst = -1;
  int lastSecond = kPerProducer - 1;
  for (int value : reader.values) {
    int& last = value < kPerProducer ? lastFirst : lastSecond;
    ASSERT_LT(last, value);
    last = value;
  }
}

TEST(RealtimeStreamTest, DestroyingTheStreamEndsAWaitingReadAndStopsTheProducer) {
  auto made = RealtimeStream<int>::make(4);
  auto stream = std::make_unique<RealtimeStream<int>>(std::move(made.first));
  auto producer = made.second;
  std::vector<StreamTermination> terminations;
  stream->setOnTermination([&](StreamTermination reason) { terminations.push_back(reason); });
  Reader reader;
  reader.run(*stream);
  drainEvents();
  EXPECT_FALSE(reader.ended);

  stream.reset();
  EXPECT_EQ(terminations, std::vector{StreamTermination::cancelled});
  // The end must be visible to a producer on another thread, where yield() then refuses the value
  // instead of storing it for a reader that is gone.
  std::thread([producer = producer] {
    EXPECT_EQ(producer.yield(1), YieldResult::terminated);
    EXPECT_TRUE(producer.isTerminated());
  }).join();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_TRUE(reader.values.empty());
}

TEST(RealtimeStreamTest, CancelledReadEndsTheStreamOnce) {
  auto [stream, producer] = RealtimeStream<int>::make(4);
  int cancelled = 0;
  stream.setOnTermination([&](StreamTermination reason) {
    // A wrong reason adds 100, so comparing with 1 checks the reason and the count together.
    cancelled += reason == StreamTermination::cancelled ? 1 : 100;
  });
  CancellationSource source;
  Reader reader;
  reader.run(stream, source.token());
  producer.yield(1);
  ASSERT_TRUE(pumpUntil([&] { return reader.values.size() == 1; }));

  std::thread([&] { source.cancel(); }).join();
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_FALSE(reader.offThread);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(producer.yield(2), YieldResult::terminated);
  stream = RealtimeStream<int>();
  EXPECT_EQ(cancelled, 1);
}

#ifdef QUOR_COUNT_ALLOCATIONS
TEST(RealtimeStreamTest, ProducingAllocatesNothingEvenWhenDroppingOrWaking) {
  auto [stream, producer] = RealtimeStream<int>::make(8);
  Reader reader;
  reader.run(stream);  // waiting, so the first yield also wakes it
  int producerAllocations = -1;
  bool counterWorks = false;
  std::thread([&, producer = producer] {
    allocations = 0;
    // A known allocation proves that the counter is live; otherwise a count of zero below would
    // mean nothing.
    auto probe = std::make_unique<int>(1);
    counterWorks = allocations == 1;
    allocations = 0;
    // The test thread waits in join(), so the reader cannot resume meanwhile: 100 values meet 8
    // slots, most yields drop an older value, and 99 stays as the newest.
    for (int value = 0; value < 100; ++value) {  // fills the ring and then drops
      producer.yield(value);
    }
    producer.finish();
    producerAllocations = allocations;
  }).join();
  EXPECT_TRUE(counterWorks);
  EXPECT_EQ(producerAllocations, 0);
  ASSERT_TRUE(pumpUntil([&] { return reader.ended; }));
  EXPECT_EQ(reader.values.back(), 99);
}
#endif

// A value type that owns memory, as audio chunks do: moving it through the ring must not copy.
TEST(RealtimeStreamTest, MoveOnlyValuesPassThrough) {
  auto [stream, producer] = RealtimeStream<std::unique_ptr<int>>::make(2);
  producer.yield(std::make_unique<int>(42));
  // The outer optional tells whether the read delivered anything; the inner pointer owns the
  // value.
  std::optional<std::unique_ptr<int>> got;
  auto read = [](RealtimeStream<std::unique_ptr<int>>& stream,
                 std::optional<std::unique_ptr<int>>& got) -> QCoro::Task<void> {
    auto value = co_await stream.next();
    if (value) {
      got = std::move(*value);
    }
  };
  // The value is already stored, so the read finishes inside this call and needs no event loop.
  read(stream, got);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(**got, 42);
}

}  // namespace
}  // namespace quor
