/*
 * Feeds blocks of mono float samples at various rates to MonoResampler and checks the 48 kHz
 * output. Tests build one through make() with a largest block size and a rate, then call
 * resample() repeatedly on the same object, because filter state carries over from block to block.
 * Start-up delay makes the first outputs short, so the tests on steady behaviour skip them.
 */
#include "QuorAudio/pcm/mono_resampler.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/audio/signal_helpers.h"

namespace quor {
namespace {

std::unique_ptr<MonoResampler> make(std::int64_t maxFrames, double rate) {
  auto made = MonoResampler::create(maxFrames, rate);
  EXPECT_TRUE(made.has_value());
  return made ? std::move(*made) : nullptr;
}

TEST(MonoResampler, OutputCapacityFollowsTheRateWithHeadroom) {
  // 441 frames at 44.1 kHz last 10 ms, which is 480 frames at 48 kHz, and 64 frames of headroom
  // give 544.
  EXPECT_EQ(make(441, 44100)->outputCapacity(), 544);
  EXPECT_EQ(make(160, 16000)->outputCapacity(), 544);
  EXPECT_EQ(make(1024, 96000)->outputCapacity(), 512 + 64);
}

TEST(MonoResampler, RefusesInputsWithoutFrames) {
  struct Case {
    std::int64_t frames;
    double rate;
  };
  for (const auto& c : {Case{480, 0}, Case{0, 44100}, Case{-1, 44100}, Case{480, -8000}}) {
    auto made = MonoResampler::create(c.frames, c.rate);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), (DspError::configuration("the input has no frames to resample")));
  }
}

TEST(MonoResampler, MissingInputLeavesTheStateUntouched) {
  const auto tone = test::sine(440, 16000, 160, 0.5);
  auto touched = make(160, 16000);
  auto fresh = make(160, 16000);
  // A null input yields nothing and must not count as 160 frames of silence. Otherwise the next
  // block would start from a different filter state than in the fresh resampler, and the exact
  // comparison below would fail.
  EXPECT_TRUE(touched->resample(nullptr, 160).empty());
  const auto a = touched->resample(tone.data(), 160);
  const std::vector<float> first(a.begin(), a.end());
  const auto b = fresh->resample(tone.data(), 160);
  EXPECT_EQ(first, std::vector<float>(b.begin(), b.end()));
}

TEST(MonoResampler, SteadyBuffersYieldTheRatioOncePrimed) {
  auto resampler = make(160, 16000);
  const std::vector<float> silence(160, 0.0f);
  std::int64_t total = 0;
  for (int call = 0; call < 100; ++call) {
    const auto n = static_cast<std::int64_t>(resampler->resample(silence.data(), 160).size());
    // The first two calls may return less while the filter fills. After that, 160 frames at 16 kHz
    // give 480 at 48 kHz, with one sample of rounding either way.
    if (call >= 2) {
      EXPECT_GE(n, 479) << call;
      EXPECT_LE(n, 481) << call;
    }
    total += n;
  }
  EXPECT_GE(total, 100 * 480 - 60);
  // The output may lag by up to 60 samples over the whole run but never exceeds the 48000 that the
  // input accounts for.
  EXPECT_LE(total, 100 * 480);
}

// A tone in consecutive buffers comes out as one continuous tone at 48 kHz, at the same level.
TEST(MonoResampler, ToneStaysContinuousAcrossBuffers) {
  struct Case {
    double rate;
    std::int64_t block;
  };
  for (const auto& c :
       {Case{44100, 441}, Case{16000, 160}, Case{22050, 512}, Case{96000, 960}, Case{44100, 1}}) {
    auto resampler = make(c.block, c.rate);
    const auto tone = test::sine(1000, c.rate, static_cast<std::size_t>(c.rate), 0.5);
    std::vector<double> out;
    // A tail shorter than a block is not fed. At 22050 Hz, 43 blocks of 512 cover 22016 frames,
    // about 47926 outputs, which still clears the lower bound.
    for (std::size_t start = 0; start + c.block <= tone.size(); start += c.block) {
      const auto piece = resampler->resample(tone.data() + start, c.block);
      out.insert(out.end(), piece.begin(), piece.end());
    }
    EXPECT_GT(out.size(), 47800u) << c.rate;
    EXPECT_LE(out.size(), 48001u) << c.rate;
    const std::vector<double> steady(out.begin() + 480, out.end());
    // A dropped, repeated or shifted sample at a block border would leave energy beside the fitted
    // sine and raise this residual.
    EXPECT_LT(test::sineResidualDb(steady, 1000, 48000), -60.0) << c.rate << "/" << c.block;
    double power = 0;
    for (const double s : steady) power += s * s;
    EXPECT_NEAR(std::sqrt(power / static_cast<double>(steady.size())), 0.5 / std::sqrt(2.0), 0.005)
        << c.rate;
  }
}

TEST(MonoResampler, FortyEightKilohertzPassesUnchanged) {
  auto resampler = make(4, 48000);
  // The value 1.5 lies beyond full scale and must survive: at equal rates there is neither
  // filtering nor clipping.
  const std::vector<float> in = {0.1f, -0.2f, 0.3f, 1.5f};
  const auto out = resampler->resample(in.data(), 4);
  EXPECT_EQ(std::vector<float>(out.begin(), out.end()), in);
}

}  // namespace
}  // namespace quor
