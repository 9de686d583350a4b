#include "QuorAudio/pcm/pcm_converter.h"

#include <cmath>
#include <limits>
#include <vector>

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
    EXPECT_EQ(made.error(), (AudioError::configuration(c.message)));
  }
}

TEST(PCMConverter, OutputCapacityFollowsTheRateWithHeadroom) {
  EXPECT_EQ(make(format(48000, 2, PcmSampleType::float32, false), 4800)->outputCapacity(), 1616u);
  EXPECT_EQ(make(format(44100, 1, PcmSampleType::float32, true), 441)->outputCapacity(), 176u);
  EXPECT_EQ(make(format(16000, 1, PcmSampleType::int16, true), 160)->outputCapacity(), 176u);
}

TEST(PCMConverter, FloatToS16ScalesRoundsAndClips) {
  struct Case {
    float in;
    std::int16_t out;
  };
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
  const std::vector<std::int16_t> in = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
  const AudioBufferView view{in.data(), 1, static_cast<std::uint32_t>(in.size() * 2)};
  auto out = converter->convert({{&view, 1}, 8});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(std::vector<std::int16_t>(out->begin(), out->end()), in);
}

TEST(PCMConverter, ReadsEverySampleType) {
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
  ASSERT_GT(out->size(), 1000u);
  for (const auto sample : *out) ASSERT_EQ(sample, 0);

  // Planar at 16 kHz: (0.25 + 0.75) / 2.
  const std::vector<float> left(16, 0.25f);
  const std::vector<float> right(16, 0.75f);
  const AudioBufferView planes[] = {{left.data(), 1, 64}, {right.data(), 1, 64}};
  auto planar = make(format(16000, 2, PcmSampleType::float32, false), 16);
  auto mixed = planar->convert({planes, 16});
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(std::vector<std::int16_t>(mixed->begin(), mixed->end()),
            std::vector<std::int16_t>(16, 16384));
}

TEST(PCMConverter, ConsecutiveBuffersOfAToneStayContinuous) {
  auto converter = make(format(48000, 2, PcmSampleType::float32, true), 480);
  const auto tone = test::sine(1000, 48000, 48000, 0.5);
  std::vector<double> out;
  std::vector<float> block(960);
  for (std::size_t start = 0; start < tone.size(); start += 480) {
    for (std::size_t i = 0; i < 480; ++i) block[2 * i] = block[2 * i + 1] = tone[start + i];
    const AudioBufferView view{block.data(), 2, 960 * 4};
    auto converted = converter->convert({{&view, 1}, 480});
    ASSERT_TRUE(converted.has_value());
    for (const auto s : *converted) out.push_back(s / 32768.0);
  }
  // A second in, a second out, give or take the resampler's own delay (under 20 ms).
  EXPECT_GT(out.size(), 16000u - 320u);
  EXPECT_LT(out.size(), 16000u + 320u);
  const std::vector<double> steady(out.begin() + 800, out.end());
  EXPECT_LT(test::sineResidualDb(steady, 1000, 16000), -60.0);
}

TEST(PCMConverter, MalformedBufferFailsAndLeavesTheConverterUsable) {
  auto converter = make(format(48000, 1, PcmSampleType::float32, true), 480);
  const std::vector<float> samples(960, 0.1f);
  const AudioBufferView view{samples.data(), 1, 960 * 4};
  const auto failure = AudioError::captureFailed("the audio buffer could not be converted");
  auto tooLong = converter->convert({{&view, 1}, 960});
  ASSERT_FALSE(tooLong.has_value());
  EXPECT_EQ(tooLong.error(), failure);
  const AudioBufferView noData{nullptr, 1, 0};
  EXPECT_FALSE(converter->convert({{&noData, 1}, 480}).has_value());
  EXPECT_FALSE(converter->convert({{}, 480}).has_value());
  EXPECT_TRUE(converter->convert({{&view, 1}, 480}).has_value());
}

}  // namespace
}  // namespace quor
