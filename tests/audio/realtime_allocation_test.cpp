// The real-time paths may not allocate (a page fault or a lock inside the allocator is an audible
// glitch). Every allocation of this process goes through the counters below; a block is counted
// only while the current thread has switched counting on.

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "QuorAudio/atomics/speech_playback_buffer.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/dsp/capture_mixer.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "QuorAudio/dsp/mic_block_processor.h"
#include "QuorAudio/dsp/signal_path.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "tests/audio/signal_helpers.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
thread_local bool counting = false;
std::atomic<long> allocations = 0;
void note() {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  note();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  note();
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : ENOMEM;
}
void free(void* pointer) { __libc_free(pointer); }
}

namespace quor {
namespace {

// Allocations made by body on this thread.
template <class Body>
long allocationsIn(Body body) {
  allocations = 0;
  counting = true;
  body();
  counting = false;
  return allocations.load();
}

TEST(RealtimeAllocation, TheCounterSeesAllocations) {
  EXPECT_GE(allocationsIn([] { std::vector<float> v(100); }), 1);
}

TEST(RealtimeAllocation, RingsBuffersAndBlockersAllocateNothing) {
  SPSCFloatRing ring(4800);
  SpeechPlaybackBuffer speech(96000);
  DriftCompensator drift;
  int blocks = 0;
  FrameBlocker blocker(480, [&blocks](std::span<const float>) { ++blocks; });
  std::vector<float> block(480, 0.25f);
  std::vector<float> out(480);
  speech.ring().write(block);
  EXPECT_EQ(allocationsIn([&] {
              for (int i = 0; i < 100; ++i) {
                ring.write(block);
                ring.write(block);
                drift.pull(ring, out.data(), 480);
                ring.read(out);
                ring.discard(10);
                ring.clear();
                speech.render(out);
                blocker.append(block.data(), 333);
              }
            }),
            0);
  EXPECT_GT(blocks, 0);
}

TEST(RealtimeAllocation, ConversionAndResamplingAllocateNothing) {
  auto resampler = std::move(*MonoResampler::create(441, 44100));
  auto converter =
      std::move(*PCMConverter::create(PcmFormat{48000, 2, PcmSampleType::float32, true}, 480));
  const auto tone = test::sine(1000, 44100, 441, 0.5);
  std::vector<float> stereo(960, 0.1f);
  const AudioBufferView view{stereo.data(), 2, 960 * 4};
  EXPECT_EQ(allocationsIn([&] {
              for (int i = 0; i < 200; ++i) {
                resampler->resample(tone.data(), 441);
                (void)converter->convert({{&view, 1}, 480});
              }
            }),
            0);
}

TEST(RealtimeAllocation, ChunksAllocateOnlyTheirBytes) {
  int chunks = 0;
  PCMChunker chunker(1600, [&chunks](AudioChunk) { ++chunks; });
  std::vector<std::int16_t> samples(160, 1000);
  EXPECT_EQ(allocationsIn([&] {
              for (int i = 0; i < 9; ++i) chunker.append(samples);
            }),
            0);
  EXPECT_EQ(allocationsIn([&] { chunker.append(samples); }), 1);
  EXPECT_EQ(chunks, 1);

  auto mixer = std::move(*CaptureMixer::create([&chunks](AudioChunk) { ++chunks; }));
  std::vector<float> tap(480, 0.1f);
  mixer->mix(tap.data(), 480, tap.data(), false, true);
  // 10 ms blocks: at most one chunk, so at most one allocation, per block.
  for (int i = 0; i < 50; ++i) {
    EXPECT_LE(allocationsIn([&] { mixer->mix(tap.data(), 480, tap.data(), false, true); }), 1);
  }
}

TEST(RealtimeAllocation, EchoCancellingAndTheMicBlockAllocateNothing) {
  std::shared_ptr<EchoCanceller> aec = std::move(*EchoCanceller::create());
  auto toTap = std::make_shared<SPSCFloatRing>(4800);
  auto toThem = std::make_shared<SPSCFloatRing>(4800);
  MicBlockProcessor mic(
      aec, toTap, toThem, [] { return false; }, [] { return Duration{}; });
  mic.restart(true);
  const auto far = test::sine(440, 48000, 480, 0.3);
  std::vector<float> out(480);
  for (int i = 0; i < 10; ++i) {
    aec->processReverse(far.data(), 480);
    mic.process(far.data(), 480);
  }
  EXPECT_EQ(allocationsIn([&] {
              for (int i = 0; i < 200; ++i) {
                aec->processReverse(far.data(), 480);
                mic.process(far.data(), 480);
                toTap->read(out);
                toThem->read(out);
              }
            }),
            0);
}

}  // namespace
}  // namespace quor
