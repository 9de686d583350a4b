/*
 * Converts audio buffers of several rates, layouts and sample types to 16 kHz mono 16-bit samples
 * and checks the level, order, delay and errors. The route depends on the input rate: 16 kHz
 * passes straight through, whole multiples go through FirDecimator, and other rates through soxr.
 * A converter keeps filter state and leftover samples between calls, so the stream tests feed one
 * object consecutive blocks and join the results. FirDecimator is also tested directly, for its
 * frequency response and for independence from block sizes.
 */
#include "QuorAudio/pcm/pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "QuorAudio/pcm/fir_decimator.h"

#include <gtest/gtest.h>

#include "tests/audio/signal_helpers.h"

namespace quor {
namespace {

PcmFormat format(double rate, int channels, PcmSampleType type, bool interleaved) {
  return PcmFormat{rate, channels, type, interleaved};
}

std::unique_ptr<PCMConverter> make(const PcmFormat& f, std::uint32_t maxFrames) {
  auto made = PCMConverter::create(f, maxFrames);
  EXPECT_TRUE(made.has_value());
  return made ? std::move(*made) : nullptr;
}

TEST(PCMConverter, RefusesFormatsWithoutFrames) {
  struct Case {
    double rate;
    std::uint32_t maxFrames;
    int channels;
    const char* message;
  };
  for (const auto& c :
       {Case{0, 480, 1, "the input format has no frames to convert"},
        Case{-48000, 480, 1, "the input format has no frames to convert"},
        Case{48000, 0, 1, "the input format has no frames to convert"},
        Case{48000, 480, 0, "cannot convert the input format to 16 kHz mono s16le"}}) {
    auto made =
        PCMConverter::create(format(c.rate, c.channels, PcmSampleType::float32, true), c.maxFrames);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), (DspError::configuration(c.message)));
  }
}

TEST(PCMConverter, OutputCapacityFollowsTheRateWithHeadroom) {
  // 4800 frames at 48 kHz become 1600 at 16 kHz, and 16 samples of headroom give 1616.
  EXPECT_EQ(make(format(48000, 2, PcmSampleType::float32, false), 4800)->outputCapacity(), 1616u);
  EXPECT_EQ(make(format(44100, 1, PcmSampleType::float32, true), 441)->outputCapacity(), 176u);
  EXPECT_EQ(make(format(16000, 1, PcmSampleType::int16, true), 160)->outputCapacity(), 176u);
}

TEST(PCMConverter, FloatToS16ScalesRoundsAndClips) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // The scale is 32768, so 1.0 would give 32768 and is clipped to 32767, while -1.0 fits exactly.
  // Halves round to the even neighbour: 0.5 of a step becomes 0 and 1.5 becomes 2. NaN turns into
  // silence.
  for (const auto& c : {Case{0.0f, 0}, Case{0.5f, 16384}, Case{-0.5f, -16384}, Case{1.0f, 32767},
                        Case{-1.0f, -32768}, Case{2.0f, 32767}, Case{-3.0f, -32768},
                        Case{0.5f / 32768, 0}, Case{1.5f / 32768, 2}, Case{-1.5f / 32768, -2},
                        Case{0.6f / 32768, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                        Case{-std::numeric_limits<float>::infinity(), -32768}}) {
    EXPECT_EQ(floatToS16(c.in), c.out) << c.in;
  }
}

TEST(PCMConverter, SixteenKilohertzInputPassesBitExact) {
  auto converter = make(format(16000, 1, PcmSampleType::int16, true), 8);
  // Both extremes are included because a detour through scaling or clipping would be most likely
  // to change them.
  const std::vector<std::int16_t> in = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
  const AudioBufferView view{in.data(), 1, static_cast<std::uint32_t>(in.size() * 2)};
  auto out = converter->convert({{&view, 1}, 8});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(std::vector<std::int16_t>(out->begin(), out->end()), in);
}

TEST(PCMConverter, ReadsEverySampleType) {
  // Half of the 32-bit range, 0x40000000, equals 0.5 as a float and 16384 in 16 bits, so the three
  // inputs describe the same signal. The largest 32-bit value must end at 32767 and not wrap
  // around.
  const std::vector<std::int32_t> s32 = {0x40000000, -0x40000000, 0x7FFFFFFF, 0};
  const std::vector<float> f32 = {0.5f, -0.5f, 1.0f, 0.0f};
  const std::vector<std::int16_t> s16 = {16384, -16384, 32767, 0};
  struct Case {
    PcmSampleType type;
    const void* data;
  };
  for (const auto& c :
       {Case{PcmSampleType::int32, s32.data()}, Case{PcmSampleType::float32, f32.data()},
        Case{PcmSampleType::int16, s16.data()}}) {
    auto converter = make(format(16000, 1, c.type, true), 4);
    const AudioBufferView view{c.data, 1, 16};
    auto out = converter->convert({{&view, 1}, 4});
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(std::vector<std::int16_t>(out->begin(), out->end()), s16);
  }
}

TEST(PCMConverter, ChannelsAreAveragedNotDropped) {
  // Left 0.5, right -0.5: the mix is silence. Dropping channels would leave the left one.
  std::vector<float> interleaved;
  for (int i = 0; i < 4800; ++i) interleaved.insert(interleaved.end(), {0.5f, -0.5f});
  auto converter = make(format(48000, 2, PcmSampleType::float32, true), 4800);
  const AudioBufferView view{interleaved.data(), 2, 4800 * 8};
  auto out = converter->convert({{&view, 1}, 4800});
  ASSERT_TRUE(out.has_value());
  // Without this check the loop below would also pass on an empty output.
  ASSERT_GT(out->size(), 1000u);
  for (const auto sample : *out) ASSERT_EQ(sample, 0);

  // Planar at 16 kHz: (0.25 + 0.75) / 2.
  const std::vector<float> left(16, 0.25f);
  const std::vector<float> right(16, 0.75f);
  // Planar audio has one view per channel, each with a channel count of 1 and 16 floats, that is
  // 64 bytes.
  const AudioBufferView planes[] = {{left.data(), 1, 64}, {right.data(), 1, 64}};
  auto planar = make(format(16000, 2, PcmSampleType::float32, false), 16);
  auto mixed = planar->convert({planes, 16});
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(std::vector<std::int16_t>(mixed->begin(), mixed->end()),
            std::vector<std::int16_t>(16, 16384));
}

TEST(PCMConverter, ConsecutiveBuffersOfAToneStayContinuous) {
  // The mixer's path, then the decimator and soxr with buffer sizes that split their groups and
  // blocks anywhere.
  struct Case {
    double rate;
    std::uint32_t frames;
  };
  // 479 is not a multiple of 3, nor 1001 of 6, nor 333 of 2, so these blocks end inside a
  // decimation group. 44.1 and 22.05 kHz are not whole multiples of 16 kHz and take the soxr
  // route.
  for (const auto& c : {Case{48000, 480}, Case{48000, 479}, Case{96000, 1001}, Case{32000, 333},
                        Case{44100, 441}, Case{22050, 997}}) {
    auto converter = make(format(c.rate, 2, PcmSampleType::float32, true), c.frames);
    const auto tone = test::sine(1000, c.rate, static_cast<std::size_t>(c.rate), 0.5);
    std::vector<double> out;
    std::vector<float> block(2 * c.frames);
    for (std::size_t start = 0; start + c.frames <= tone.size(); start += c.frames) {
      // Both channels carry the same sample, so averaging them keeps the tone's level.
      for (std::size_t i = 0; i < c.frames; ++i) block[2 * i] = block[2 * i + 1] = tone[start + i];
      const AudioBufferView view{block.data(), 2, c.frames * 8};
      auto converted = converter->convert({{&view, 1}, c.frames});
      ASSERT_TRUE(converted.has_value());
      for (const auto s : *converted) out.push_back(s / 32768.0);
    }
    // A second in, a second out, give or take the resampler's own delay (under 20 ms).
    EXPECT_GT(out.size(), 16000u - 320u) << c.rate;
    EXPECT_LT(out.size(), 16000u + 320u) << c.rate;
    // Skips the first 50 ms, where the filter is still filling and the tone is not yet steady.
    const std::vector<double> steady(out.begin() + 800, out.end());
    EXPECT_LT(test::sineResidualDb(steady, 1000, 16000), -80.0) << c.rate << " / " << c.frames;
  }
}

TEST(PCMConverter, OutputBeyondTheAreaComesOutWithTheNextCall) {
  // Two frames per call at 44.1 kHz leave room for 17 outputs, while soxr releases whole blocks
  // of a few hundred: every output and every input frame must still come through, in order.
  auto converter = make(format(44100, 1, PcmSampleType::float32, true), 2);
  // Two frames at 44.1 kHz are less than one output sample. That rounds up to 1, and 16 of
  // headroom give 17.
  ASSERT_EQ(converter->outputCapacity(), 17u);
  const auto tone = test::sine(440, 44100, 3 * 44100, 0.5);
  std::vector<double> out;
  for (std::size_t start = 0; start + 2 <= tone.size(); start += 2) {
    const AudioBufferView view{tone.data() + start, 1, 8};
    auto converted = converter->convert({{&view, 1}, 2});
    ASSERT_TRUE(converted.has_value());
    // A released block larger than the output area has to be handed out in portions over several
    // calls, so each call is held to the capacity.
    ASSERT_LE(converted->size(), 17u);
    for (const auto s : *converted) out.push_back(s / 32768.0);
  }
  // Three seconds in, three out, give or take soxr's delay and the silence it starts with; a lost
  // frame anywhere would also break the tone.
  EXPECT_GT(out.size(), 48000u - 320u);
  EXPECT_LT(out.size(), 48000u + 320u);
  const std::vector<double> steady(out.begin() + 800, out.end());
  EXPECT_LT(test::sineResidualDb(steady, 440, 16000), -80.0);
}

// Level of the decimator's output over its input for a tone, from sine and cosine runs together so
// that the phase at which the output samples meet the tone does not matter.
double decimatorGainDb(int factor, double frequency) {
  const double rate = 16000.0 * factor;
  double energy = 0;
  std::size_t counted = 0;
  for (const double phase : {0.0, std::numbers::pi / 2}) {
    auto decimator = FirDecimator::create(factor, static_cast<std::size_t>(rate));
    std::vector<float> in(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < in.size(); ++i) {
      in[i] = static_cast<float>(
          0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate + phase));
    }
    std::vector<float> out(in.size());
    const auto made = decimator->process(in.data(), in.size(), out.data());
    // Past the filter's start-up, a whole number of periods for whole-hertz tones.
    for (std::size_t i = made - 8000; i < made; ++i) energy += double(out[i]) * out[i];
    counted = 8000;
  }
  // The energy covers both runs while counted covers one, which matches the sum of sine and cosine
  // squares. The tiny addend keeps the logarithm finite when the output is silent.
  return 10 * std::log10(energy / static_cast<double>(counted) / (0.5 * 0.5) + 1e-30);
}

TEST(FirDecimator, PassBandStaysFlatAndStopBandIsBelowNinetyDecibels) {
  for (const int factor : {2, 3, 6}) {
    for (const double f : {100.0, 1000.0, 3000.0, 5000.0, 6500.0}) {
      EXPECT_NEAR(decimatorGainDb(factor, f), 0.0, 0.02) << factor << " x, " << f << " Hz";
    }
    // 7 kHz lies near the edge of the pass band, so a larger deviation is allowed here than below
    // it.
    EXPECT_NEAR(decimatorGainDb(factor, 7000.0), 0.0, 0.3) << factor;
    // Everything from 8 kHz up folds back into the speech band unless it is stopped.
    for (const double f :
         {8000.0, 8050.0, 8500.0, 10000.0, 12345.0, 15999.0, 16000.0, 17000.0, 31000.0, 47000.0}) {
      // The input rate is 16000 times the factor, so it cannot represent tones from 8000 times the
      // factor upwards. With factor 2, the entries from 16 kHz on are skipped.
      if (f >= 8000.0 * factor) continue;
      EXPECT_LT(decimatorGainDb(factor, f), -90.0) << factor << " x, " << f << " Hz";
    }
  }
}

TEST(FirDecimator, AnySplitOfTheStreamGivesTheSameOutputBitForBit) {
  for (const int factor : {2, 3, 5}) {
    std::vector<float> in(20000);
    std::uint32_t random = 7;
    for (auto& x : in) {
      // A fixed seed gives the same noise on each run, and the next line maps its upper 24 bits to
      // the range from -0.5 up to, but not including, 0.5.
      random = random * 1664525u + 1013904223u;
      x = static_cast<float>(static_cast<double>(random >> 8) / (1 << 24) - 0.5);
    }
    auto whole = FirDecimator::create(factor, in.size());
    std::vector<float> expected(in.size());
    expected.resize(whole->process(in.data(), in.size(), expected.data()));

    auto pieces = FirDecimator::create(factor, 1000);
    std::vector<float> joined;
    std::vector<float> out(1000);
    std::size_t pending = 0;
    std::size_t at = 0;
    // Sizes of 1, 2 and 3 are smaller than or equal to some groups, and 1000 is the most this
    // decimator was created for. Four rounds of each feed 14500 of the 20000 samples, so the
    // joined output is compared with the beginning of the whole one.
    for (const std::size_t size : {1u, 2u, 7u, 479u, 1000u, 13u, 480u, 999u, 3u, 641u}) {
      for (std::size_t k = 0; k < 4 && at + size <= in.size(); ++k, at += size) {
        const auto made = pieces->process(in.data() + at, size, out.data());
        // Each output leaves with the last sample of its group, never later.
        EXPECT_EQ(made, (pending + size) / static_cast<std::size_t>(factor));
        pending = (pending + size) % static_cast<std::size_t>(factor);
        joined.insert(joined.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(made));
      }
    }
    ASSERT_GT(joined.size(), 1000u);
    ASSERT_LE(joined.size(), expected.size());
    // Comparing bytes instead of allowing a tolerance demands that the arithmetic itself runs the
    // same way however the input is split.
    EXPECT_EQ(std::memcmp(joined.data(), expected.data(), joined.size() * sizeof(float)), 0)
        << factor;
  }
}

TEST(PCMConverter, FortyEightKilohertzBlocksLeaveWholeAndShortlyDelayed) {
  // Every 10 ms block gives its 160 samples at once, and an impulse comes out 2.5 ms later.
  auto converter = make(format(48000, 1, PcmSampleType::float32, false), 480);
  std::vector<float> block(480, 0.0f);
  // Index 2 is the last sample of the first group of three, so without delay the impulse would
  // land on output 0.
  block[2] = 0.5f;
  const AudioBufferView view{block.data(), 1, 480 * 4};
  auto first = converter->convert({{&view, 1}, 480});
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->size(), 160u);
  const auto peak = std::max_element(first->begin(), first->end(),
                                     [](auto a, auto b) { return std::abs(a) < std::abs(b); });
  // 40 samples at 16 kHz are 2.5 ms, or 120 samples of the 48 kHz input.
  EXPECT_EQ(peak - first->begin(), 40);
  // The view still points at this block, so clearing the sample turns the later inputs into
  // silence.
  block[2] = 0.0f;
  for (int i = 0; i < 5; ++i) {
    auto next = converter->convert({{&view, 1}, 480});
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->size(), 160u);
  }
}

TEST(PCMConverter, MalformedBufferFailsAndLeavesTheConverterUsable) {
  auto converter = make(format(48000, 1, PcmSampleType::float32, true), 480);
  const std::vector<float> samples(960, 0.1f);
  const AudioBufferView view{samples.data(), 1, 960 * 4};
  const auto failure = DspError::captureFailed("the audio buffer could not be converted");
  // 960 frames exceed the 480 the converter was created for. The view itself is consistent, so the
  // length alone causes the refusal.
  auto tooLong = converter->convert({{&view, 1}, 960});
  ASSERT_FALSE(tooLong.has_value());
  EXPECT_EQ(tooLong.error(), failure);
  const AudioBufferView noData{nullptr, 1, 0};
  EXPECT_FALSE(converter->convert({{&noData, 1}, 480}).has_value());
  EXPECT_FALSE(converter->convert({{}, 480}).has_value());
  // The same samples are accepted once the frame count is within the limit, which shows that the
  // three failures left the converter working.
  EXPECT_TRUE(converter->convert({{&view, 1}, 480}).has_value());
}

}  // namespace
}  // namespace quor
