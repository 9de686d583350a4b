/*
 * Checks the atomic cells from both sides: the C-style functions, where a test creates a cell,
 * uses it and has to destroy it, and the C++ classes, which the tests hold as locals. Integer adds
 * are checked singly and from four threads, and pointer and gain cells by reading back what was
 * stored.
 */
#include "QuorAudio/atomics/atomic_cells.h"

#include <bit>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QuorAudio/atomics/quor_atomics.h"

namespace quor {
namespace {

TEST(QuorAtomics, IntAddReturnsTheNewValue) {
  auto* cell = quor_atomic_int_create(1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(quor_atomic_int_add(cell, -1), 0);
  EXPECT_EQ(quor_atomic_int_add(cell, 5), 5);
  quor_atomic_int_store(cell, -120000);
  EXPECT_EQ(quor_atomic_int_load(cell), -120000);
  quor_atomic_int_destroy(cell);
}

TEST(QuorAtomics, PointerExchangeReturnsThePreviousPointer) {
  int a = 0;
  int b = 0;
  auto* cell = quor_atomic_ptr_create(&a);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(quor_atomic_ptr_exchange(cell, &b), &a);
  EXPECT_EQ(quor_atomic_ptr_load(cell), &b);
  EXPECT_EQ(quor_atomic_ptr_exchange(cell, nullptr), &b);
  EXPECT_EQ(quor_atomic_ptr_load(cell), nullptr);
  quor_atomic_ptr_destroy(cell);
}

TEST(QuorAtomics, ConcurrentAddsAreNotLost) {
  AtomicInt counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 10000; ++i) counter.add(1);
    });
  }
  // Joining first matters twice: the threads hold a reference to counter, and the total is only
  // final, at 4 x 10000 = 40000, once they have ended.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter.load(), 40000);
}

TEST(AtomicGain, ReadsBackTheExactBitPattern) {
  const float values[] = {0.12589253f,
                          1.0f,
                          0.0f,
                          -0.0f,
                          -1.5f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(),
                          std::bit_cast<float>(0xFFFFFFFFu)};
  for (const float value : values) {
    AtomicGain gain(1.0f);
    gain.store(value);
    // Bits are compared because float equality calls 0.0 and -0.0 equal and a NaN unequal to
    // itself.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(gain.load()), std::bit_cast<std::uint32_t>(value))
        << value;
    AtomicGain made(value);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(made.load()), std::bit_cast<std::uint32_t>(value));
  }
}

}  // namespace
}  // namespace quor
