/*
 * Feeds float blocks at 48 kHz to a mixer and checks the 16-bit chunks, tap statistics and failure
 * reports that come back. Most tests put in a converter that keeps every third sample, so a chunk
 * can be compared with exact values; the last one uses the mixer's own converter. Everything runs
 * on the calling thread, and the results of a mix are read right after it returns.
 */
#include "QuorAudio/dsp/capture_mixer.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio/signal_helpers.h"

namespace quor {
namespace {

struct Fixture {
  std::vector<std::vector<std::int16_t>> chunks;
  // Read at each conversion, so a test can switch failures on and off midway.
  bool failing = false;
  // The converter returns a span into this vector, which holds only until the next conversion
  // clears it.
  std::vector<std::int16_t> converted;
  // Declared last and so destroyed first, while the vectors its callbacks write to still exist.
  // Both callbacks hold this, so a Fixture must stay where it was made.
  std::unique_ptr<CaptureMixer> mixer;

  // Decimates by three without filtering, so the mixed values arrive unchanged.
  explicit Fixture(bool realConverter = false) {
    CaptureMixer::Convert convert;
    if (!realConverter) {
      convert =
          [this](
              const PcmBufferList& list) -> std::expected<std::span<const std::int16_t>, DspError> {
        if (failing) return std::unexpected(DspError::captureFailed("injected"));
        const auto* samples = static_cast<const float*>(list.buffers[0].data);
        converted.clear();
        for (std::uint32_t i = 0; i < list.frames; i += 3)
          converted.push_back(floatToS16(samples[i]));
        return std::span<const std::int16_t>(converted);
      };
    }
    auto made = CaptureMixer::create(
        [this](std::span<const std::int16_t> c) { chunks.emplace_back(c.begin(), c.end()); },
        std::move(convert));
    EXPECT_TRUE(made.has_value());
    mixer = std::move(*made);
  }

  std::int16_t firstSample(std::size_t chunk) const { return chunks[chunk][0]; }

  double rms(std::size_t chunk) const {
    double sum = 0;
    for (const std::int16_t s : chunks[chunk]) sum += double(s) * s;
    // Scaled so that full scale is 1.0; a sine of amplitude 0.5 gives about 0.354.
    return std::sqrt(sum / double(chunks[chunk].size())) / 32768.0;
  }
};

TEST(CaptureMixer, AddsAtUnityAndClamps) {
  struct Case {
    float tap;
    float microphone;
    bool tapOnly;
    std::int16_t sample;
  };
  // 0.25 + 0.25 is 0.5, or 16384; sums of 1.5 and -1.5 clamp to the ends of the range; with
  // tapOnly the microphone's 0.5 is left out and 0.25 gives 8192.
  for (const auto& c : {Case{0.25f, 0.25f, false, 16384}, Case{0.75f, 0.75f, false, 32767},
                        Case{-0.75f, -0.75f, false, -32768}, Case{0.25f, 0.5f, true, 8192}}) {
    Fixture f;
    const std::vector<float> tap(4800, c.tap);
    const std::vector<float> microphone(4800, c.microphone);
    f.mixer->mix(tap.data(), 4800, microphone.data(), c.tapOnly, true);
    ASSERT_EQ(f.chunks.size(), 1u);
    EXPECT_EQ(f.firstSample(0), c.sample) << c.tap << " " << c.microphone;
    EXPECT_EQ(f.chunks[0].size(), 1600u);
  }
}

TEST(CaptureMixer, CountsSilentTapFramesAndHearsAnySound) {
  Fixture f;
  const std::vector<float> zeros(480, 0.0f);
  std::vector<float> one = zeros;
  one[200] = 1e-9f;
  f.mixer->mix(zeros.data(), 480, nullptr, true, true);
  f.mixer->mix(zeros.data(), 480, nullptr, true, true);
  f.mixer->mix(zeros.data(), 480, nullptr, true, false);  // idle feeder: not counted
  // Two counted blocks of 480 frames at 10 ms each make the 20.
  EXPECT_EQ(f.mixer->tapStats(), (MacCaptureTapStats{2, 20, false}));
  f.mixer->mix(one.data(), 480, nullptr, true, true);
  EXPECT_EQ(f.mixer->tapStats(), (MacCaptureTapStats{3, 0, true}));
  f.mixer->mix(zeros.data(), 480, nullptr, true, true);
  f.mixer->mix(nullptr, 480, nullptr, true, true);
  // A null tap counts as silence: the zero block and the null one add 10 ms each since the sound,
  // and the flag for sound heard stays set.
  EXPECT_EQ(f.mixer->tapStats(), (MacCaptureTapStats{5, 20, true}));
  std::vector<float> nan = zeros;
  nan[0] = std::nanf("");
  f.mixer->mix(nan.data(), 480, nullptr, true, true);
  // NaN is not equal to zero, so it ends the silent run like any sound.
  EXPECT_EQ(f.mixer->tapStats().zeroMilliseconds, 0);
}

TEST(CaptureMixer, ReportsEachRunOfConversionFailuresOnce) {
  Fixture f;
  const std::vector<float> block(480, 0.1f);
  f.failing = true;
  int reports = 0;
  for (int i = 0; i < 150; ++i) {
    f.mixer->mix(block.data(), 480, block.data(), false, true);
    if (auto report = f.mixer->failureReport()) {
      ++reports;
      // Each block is 10 ms, so the hundredth failure in a row, at index 99, completes the second.
      EXPECT_EQ(i, 99);
      EXPECT_EQ(*report, DspError::captureFailed("the mixed audio could not be converted for 1 s"));
    }
  }
  EXPECT_EQ(reports, 1);
  f.failing = false;
  f.mixer->mix(block.data(), 480, block.data(), false, true);
  EXPECT_FALSE(f.mixer->failureReport());
  f.failing = true;
  for (int i = 0; i < 250; ++i) {
    f.mixer->mix(block.data(), 480, block.data(), false, true);
    if (f.mixer->failureReport()) ++reports;
  }
  // The good mix in between started a new run, and its 250 failures give one more report, not one
  // for each second.
  EXPECT_EQ(reports, 2);
  // The single good block made only 160 samples, a tenth of a chunk.
  EXPECT_TRUE(f.chunks.empty());
}

TEST(CaptureMixer, LongBlocksAreMixedInPieces) {
  Fixture f;
  const std::vector<float> tap(24000, 0.5f);
  f.mixer->mix(tap.data(), 24000, tap.data(), true, true);  // 500 ms in three pieces
  // 24000 frames become 8000 samples, which is five chunks of 1600 with nothing lost between the
  // pieces.
  EXPECT_EQ(f.chunks.size(), 5u);
}

TEST(CaptureMixer, ConvertsToSixteenKilohertzChunks) {
  Fixture f(true);
  const auto tone = test::sine(1000, 48000, 48000, 0.5);
  const std::vector<float> silence(480, 0.0f);
  for (std::size_t at = 0; at < tone.size(); at += 480) {
    f.mixer->mix(tone.data() + at, 480, silence.data(), false, true);
  }
  // A second of audio less the resampler's delay: nine whole chunks and part of a tenth.
  ASSERT_GE(f.chunks.size(), 9u);
  EXPECT_LE(f.chunks.size(), 10u);
  EXPECT_NEAR(f.rms(5), 0.5 / std::sqrt(2.0), 0.002);
}

}  // namespace
}  // namespace quor
