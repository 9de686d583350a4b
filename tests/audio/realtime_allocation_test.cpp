// The real-time paths may not allocate (a page fault or a lock inside the allocator is an audible
// glitch). Every allocation of this process goes through the counters below; a block is counted
// only while the current thread has switched counting on.

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/capture/mic_block_processor.h"
#include "QuorAudio/capture/speech_playback_buffer.h"
#include "QuorAudio/dsp/capture_mixer.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "QuorAudio/dsp/signal_path.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "core/session/audio_source.h"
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

// soxr grows its queues to the largest fill it meets, and the fill depends on where each buffer
// lands in its blocks: full-size buffers, runs of tiny ones and random sizes in between, at rates
// for soxr as well as for the decimator, must all run on what creation set up.
TEST(RealtimeAllocation, ConversionOfAnySizeInAnyOrderAllocatesNothing) {
  struct Case {
    double rate;
    std::uint32_t maxFrames;
  };
  for (const auto& c : {Case{44100, 4410}, Case{96000, 9600}, Case{22050, 2205}, Case{48000, 480},
                        Case{48000, 9600}, Case{44100, 441}, Case{8000, 800}, Case{11025, 4096},
                        Case{88200, 8820}, Case{32000, 320}, Case{44100, 44100},
                        Case{176400, 17640}, Case{37800, 3780}, Case{24000, 240}}) {
    auto converter = std::move(
        *PCMConverter::create(PcmFormat{c.rate, 2, PcmSampleType::float32, true}, c.maxFrames));
    const auto tone = test::sine(997, c.rate, 2 * std::size_t(c.maxFrames), 0.5);
    const AudioBufferView view{tone.data(), 2, c.maxFrames * 8};
    std::uint64_t random = 12345;
    const auto next = [&random](std::uint32_t below) {
      random = random * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<std::uint32_t>((random >> 33) % below);
    };
    std::vector<std::uint32_t> sizes;
    for (int i = 0; i < 50; ++i) sizes.push_back(1 + next(3));
    for (int i = 0; i < 20; ++i) sizes.push_back(c.maxFrames);
    for (int i = 0; i < 600; ++i) sizes.push_back(1 + next(c.maxFrames));
    for (int i = 0; i < 40; ++i) sizes.push_back(i % 2 ? c.maxFrames : 1 + next(8));
    for (int i = 0; i < 60; ++i)
      sizes.push_back(c.maxFrames - next(std::max(1u, c.maxFrames / 10)));
    for (int i = 0; i < 20; ++i) sizes.push_back(c.maxFrames);
    bool converted = true;
    EXPECT_EQ(allocationsIn([&] {
                for (const auto frames : sizes) {
                  converted = converter->convert({{&view, 1}, frames}).has_value() && converted;
                }
              }),
              0)
        << c.rate << " Hz, at most " << c.maxFrames << " frames";
    EXPECT_TRUE(converted);
  }
}

TEST(RealtimeAllocation, ChunksAllocateOnlyTheirBytes) {
  // The chunker lends each chunk out: cutting allocates nothing.
  int chunks = 0;
  PCMChunker chunker(1600, [&chunks](std::span<const std::int16_t>) { ++chunks; });
  std::vector<std::int16_t> samples(160, 1000);
  EXPECT_EQ(allocationsIn([&] {
              for (int i = 0; i < 10; ++i) chunker.append(samples);
            }),
            0);
  EXPECT_EQ(chunks, 1);

  // The capture turns each into the engine's chunk, whose bytes are the one allocation.
  auto mixer = std::move(*CaptureMixer::create([&chunks](std::span<const std::int16_t> chunk) {
    const AudioChunk made = AudioChunk::fromSamples(chunk);
    chunks += made.durationMs > 0 ? 1 : 0;
  }));
  std::vector<float> tap(480, 0.1f);
  mixer->mix(tap.data(), 480, tap.data(), false, true);
  // 10 ms blocks: at most one chunk, so at most one allocation, per block.
  for (int i = 0; i < 50; ++i) {
    EXPECT_LE(allocationsIn([&] { mixer->mix(tap.data(), 480, tap.data(), false, true); }), 1);
  }
  EXPECT_GT(chunks, 1);
}

// Counted from the very first frame of every processor: the one the canceller starts with, one
// installed by enable while it runs and one installed after it was disabled, in both
// configurations.
TEST(RealtimeAllocation, EchoCancellingAndTheMicBlockAllocateNothingFromTheFirstFrame) {
  const auto far = test::sine(440, 48000, 480, 0.3);
  std::vector<float> echo(480);
  for (std::size_t i = 0; i < 480; ++i) echo[i] = 0.5f * far[(i + 100) % 480];
  for (const auto& tuning :
       {std::optional<Aec3Tuning>{}, std::optional<Aec3Tuning>{EchoCanceller::captureTuning()}}) {
    std::shared_ptr<EchoCanceller> aec = std::move(*EchoCanceller::create(tuning));
    auto toTap = std::make_shared<SPSCFloatRing>(4800);
    auto toThem = std::make_shared<SPSCFloatRing>(4800);
    MicBlockProcessor mic(
        aec, toTap, toThem, [] { return false; }, [] { return Duration{}; });
    mic.restart(true);
    std::vector<float> out(480);
    const auto run = [&] {
      return allocationsIn([&] {
        for (int i = 0; i < 300; ++i) {
          // The microphone may come first as well.
          if (i == 0) mic.process(echo.data(), 480);
          aec->processReverse(far.data(), 480);
          mic.process(echo.data(), 480);
          (void)aec->stats();
          toTap->read(out);
          toThem->read(out);
        }
      });
    };
    const char* which = tuning ? "capture tuning" : "library default";
    EXPECT_EQ(run(), 0) << which << ", first processor";
    ASSERT_TRUE(aec->enable().has_value());
    EXPECT_EQ(run(), 0) << which << ", replaced while enabled";
    aec->disable();
    ASSERT_TRUE(aec->enable().has_value());
    EXPECT_EQ(run(), 0) << which << ", enabled again";
  }
}

}  // namespace
}  // namespace quor
