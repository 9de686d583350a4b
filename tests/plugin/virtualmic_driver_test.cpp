// The plug-in as a server sees it, through the simulated server: the factory, the published
// device, who may write, and the loopback over IO cycles of any size and IO restarts. Built
// twice, once per writer rule (QUOR_TEST_DEVELOPMENT_RULE for the development build).

#include "plugin/quor_virtualmic_entry.h"
#include "plugin/virtualmic_contract.h"
#include "tests/plugin/simulated_server.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quor {
namespace {

using test::rampFrames;
using test::SimulatedServer;

#ifdef QUOR_TEST_DEVELOPMENT_RULE
// Decides a single row of the writer table below, the ".dev" id; the other rows expect the same
// answer in both builds.
constexpr bool kDevelopmentRule = true;
#else
constexpr bool kDevelopmentRule = false;
#endif

constexpr float kLevel = 1e-5F;

std::vector<float> Silence(std::uint32_t n) { return std::vector<float>(std::size_t(n) * 2, 0.0F); }

TEST(VirtualMicFactory, AnswersOnlyThePlugInTypeAndAlwaysWithTheSameDriver) {
  kit::Uuid other = kit::kAudioServerPlugInTypeUuid;
  // One flipped bit in the last byte: a factory that compared just the leading bytes would still
  // answer this id.
  other[15] ^= 1;
  EXPECT_EQ(QuorVirtualMicEntryPoint(nullptr, &other), nullptr);
  EXPECT_EQ(QuorVirtualMicEntryPoint(nullptr, nullptr), nullptr);
  void* first = QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid), first);
}

TEST(VirtualMicFactory, PublishesTheDeviceOfTheContract) {
  const auto& devices = SimulatedServer::LoadDriver()->GetPlugin().GetDevices();
  ASSERT_EQ(devices.size(), 1U);
  const auto& p = devices[0]->GetParameters();
  EXPECT_EQ(p.name, "QuorTranslate Virtual Mic");
  EXPECT_EQ(p.manufacturer, "QuorTech");
  EXPECT_EQ(p.deviceUID, "io.quortech.translate.virtualmic");
  EXPECT_EQ(p.modelUID, "io.quortech.translate.virtualmic.1");
  // The UID is checked as a literal and against the contract's constant, so changing the constant
  // alone fails the literal check.
  EXPECT_EQ(p.modelUID, virtualmic::kModelUID);
  EXPECT_EQ(p.sampleRate, 48000);
  EXPECT_EQ(p.channelCount, 2U);
  EXPECT_FALSE(p.canBeDefault);
  EXPECT_FALSE(p.canBeDefaultForSystemSounds);
  EXPECT_FALSE(p.enableMixing);
  EXPECT_EQ(p.latency, 0U);
  EXPECT_EQ(p.safetyOffset, 0U);
  EXPECT_EQ(p.zeroTimeStampPeriod, 0U);
  const auto& streams = devices[0]->GetStreams();
  ASSERT_EQ(streams.size(), 2U);
  EXPECT_EQ(streams[0]->GetParameters().direction, kit::Direction::Input);
  EXPECT_EQ(streams[1]->GetParameters().direction, kit::Direction::Output);
  for (const auto& stream : streams) {
    EXPECT_EQ(stream->GetParameters().startingChannel, 1U);
    EXPECT_EQ(stream->GetParameters().latency, 0U);
    EXPECT_EQ(stream->GetParameters().format, kit::StreamFormat{});
  }
}

class VirtualMicTest : public ::testing::Test {
 protected:
  // Writes a ramp from `writer` for `cycles` cycles of `n` frames and returns what `reader`
  // read over those cycles plus enough more to drain the IO offset.
  std::vector<float> Loop(const std::shared_ptr<kit::Client>& writer,
                          const std::shared_ptr<kit::Client>& reader, std::uint32_t n, int cycles) {
    std::vector<float> heard;
    // Integer division drops a remainder, and the + 1 makes up for it. With n = 512 and two
    // written cycles this gives 2 + 1 + 1 = 4: cycle 0 reads from -512, cycles 1 and 2 read what
    // was written, and the last is spare.
    const int total = cycles + int(server.ioOffset() / n) + 1;
    for (int i = 0; i < total; ++i) {
      std::vector<SimulatedServer::Output> outputs;
      // Past the written cycles the server still runs with no output, because the reader catches
      // up just as far as the clock moves.
      if (i < cycles) outputs.push_back({writer, rampFrames(server.clock(), n, kLevel)});
      const auto reads = server.cycle(n, outputs, {reader});
      heard.insert(heard.end(), reads[0].begin(), reads[0].end());
    }
    return heard;
  }

  // A ramp frame is never zero, so a peak of exactly 0 means that none of the writer's frames came
  // through.
  static float Peak(const std::vector<float>& frames) {
    float peak = 0;
    for (float v : frames) peak = std::max(peak, std::abs(v));
    return peak;
  }

  SimulatedServer server{512};
};

TEST_F(VirtualMicTest, AcceptsOnlyTheApplicationsIdsAsWriters) {
  struct Case {
    std::string bundleId;
    bool accepted;
  };
  // The refused ids are near misses: a longer or shorter id, another case, a trailing space. A
  // prefix test or a comparison that ignores case would let some of them in.
  const std::vector<Case> cases{
      {"io.quortech.translate", true},
      {"io.quortech.translate.dev", kDevelopmentRule},
      {"io.quortech.translate.other", false},
      {"io.quortech.translate.dev.other", false},
      {"io.quortech.translat", false},
      {"io.quortech.translate.de", false},
      {"IO.quortech.translate", false},
      {"io.quortech.translate ", false},
      {"", false},
  };
  const auto reader = server.addClient("us.zoom.xos");
  for (const auto& c : cases) {
    const auto writer = server.addClient(c.bundleId);
    const auto heard = Loop(writer, reader, 512, 2);
    EXPECT_EQ(Peak(heard) > 0, c.accepted) << '"' << c.bundleId << '"';
    // Loop leaves the clock 2048 frames further on, so the next case first reads 1536 frames after
    // this one began, past the 1024 frames written here. A refused writer therefore can't seem
    // audible because of the one before it.
    server.removeClient(writer);
  }
}

TEST_F(VirtualMicTest, ClientIdZeroIsNotRegistered) {
  const auto reader = server.addClient("reader");
  // The bundle id is an accepted one, so the silence can come from the client id alone.
  const auto writer = server.addClient(0, virtualmic::kReleaseWriterID);
  EXPECT_EQ(Peak(Loop(writer, reader, 256, 4)), 0.0F);
}

TEST_F(VirtualMicTest, SixtyFourWritersFillTheTableAndARemovedOneFreesItsSlot) {
  const auto reader = server.addClient("reader");
  std::vector<std::shared_ptr<kit::Client>> writers;
  // The reader registers first and yet all 64 writers fit, as the last one is heard below: readers
  // take no place in the table.
  for (int i = 0; i < 64; ++i) writers.push_back(server.addClient(virtualmic::kReleaseWriterID));
  const auto late = server.addClient(virtualmic::kReleaseWriterID);
  EXPECT_EQ(Peak(Loop(late, reader, 512, 2)), 0.0F);
  EXPECT_GT(Peak(Loop(writers[63], reader, 512, 2)), 0.0F);

  server.removeClient(writers[17]);
  // The removed client object is still used to write here; its output has to be ignored although
  // its bundle id is accepted.
  EXPECT_EQ(Peak(Loop(writers[17], reader, 512, 2)), 0.0F);
  const auto next = server.addClient(virtualmic::kReleaseWriterID);
  EXPECT_GT(Peak(Loop(next, reader, 512, 2)), 0.0F);
  // `late` was never registered and stays so.
  EXPECT_EQ(Peak(Loop(late, reader, 512, 2)), 0.0F);
}

TEST_F(VirtualMicTest, MonoOutputIsIgnored) {
  const auto reader = server.addClient("reader");
  const auto writer = server.addClient(virtualmic::kReleaseWriterID);
  for (int i = 0; i < 4; ++i) {
    // 512 samples are 512 frames of one channel. The IO offset is one cycle of this size, so if
    // mono were taken, the output of cycle 0 would be heard in cycle 1.
    SimulatedServer::Output mono{writer, std::vector<float>(512, 0.5F), 1};
    const auto reads = server.cycle(512, {mono}, {reader});
    EXPECT_EQ(reads[0], Silence(512));
  }
}

TEST_F(VirtualMicTest, TwoWritersAreSummedAndEveryReaderHearsTheSum) {
  const auto a = server.addClient(virtualmic::kReleaseWriterID);
  const auto b = server.addClient(virtualmic::kReleaseWriterID);
  const auto readers = std::vector{server.addClient("meeting"), server.addClient("recorder")};
  std::vector<std::vector<float>> heard(2);
  for (int i = 0; i < 8; ++i) {
    const auto block = rampFrames(server.clock(), 256, kLevel);
    const auto reads = server.cycle(256, {{a, block}, {b, block}}, readers);
    for (int r = 0; r < 2; ++r) heard[r].insert(heard[r].end(), reads[r].begin(), reads[r].end());
  }
  // The IO offset is two cycles: what cycle k wrote is read in cycle k + 2.
  for (int r = 0; r < 2; ++r) {
    // One cycle of 256 stereo frames is 512 samples, so two cycles are dropped. The six left hold
    // the frames written from sample time 0 on, at twice the level because both writers sent the
    // same block.
    const std::vector<float> tail(heard[r].begin() + 2 * 512, heard[r].end());
    auto expected = rampFrames(0, 6 * 256, 2 * kLevel);
    ASSERT_EQ(tail.size(), expected.size());
    for (std::size_t i = 0; i < tail.size(); ++i) ASSERT_FLOAT_EQ(tail[i], expected[i]) << r;
  }
}

TEST_F(VirtualMicTest, CyclesOfAnySizeLoopBackEveryFrameOnce) {
  const auto writer = server.addClient(virtualmic::kReleaseWriterID);
  const auto reader = server.addClient("reader");
  std::mt19937 random(7);
  // The upper bound equals the IO offset. A read ends at clock - 512 + n, which for n up to 512 is
  // not past the clock, so it never asks for frames that are yet to be written.
  std::uniform_int_distribution<std::uint32_t> size(1, 512);
  std::vector<float> heard;
  for (int i = 0; i < 400; ++i) {
    const std::uint32_t n = size(random);
    const auto reads = server.cycle(n, {{writer, rampFrames(server.clock(), n, kLevel)}}, {reader});
    heard.insert(heard.end(), reads[0].begin(), reads[0].end());
  }
  // Frame k of the input is the frame written for sample time k - 512.
  const auto expected = rampFrames(0, std::uint32_t(heard.size() / 2 - 512), kLevel);
  ASSERT_EQ(std::vector<float>(heard.begin(), heard.begin() + 1024), Silence(512));
  EXPECT_EQ(std::vector<float>(heard.begin() + 1024, heard.end()), expected);
}

TEST_F(VirtualMicTest, AppliesTheStreamsVolumeAndMute) {
  const auto writer = server.addClient(virtualmic::kReleaseWriterID);
  const auto reader = server.addClient("reader");
  auto input = server.device().GetStream(kit::Direction::Input);
  auto output = server.device().GetStream(kit::Direction::Output);
  // Peak of what is heard over two cycles when a constant 0.5 is written.
  const auto heard = [&] {
    // The first cycle writes at the clock and its read is thrown away; the second reads one offset
    // of 512 frames back, which is just that block.
    server.cycle(512, {{writer, std::vector<float>(1024, 0.5F)}}, {reader});
    return Peak(server.cycle(512, {}, {reader})[0]);
  };
  EXPECT_FLOAT_EQ(heard(), 0.5F);
  input->SetVolume(0.5F);
  EXPECT_FLOAT_EQ(heard(), 0.25F);
  // Back to full volume first, so that the silence that follows is due to the mute alone.
  input->SetVolume(1.0F);
  output->SetMute(true);
  EXPECT_EQ(heard(), 0.0F);
  // Tests in one process share the driver, so a mute left on would silence the later ones. The
  // checks above are EXPECTs, so this line runs even when one of them fails.
  output->SetMute(false);
}

TEST_F(VirtualMicTest, RestartedIOAtSampleTimeZeroServesNothingOfTheEarlierRun) {
  const auto writer = server.addClient(virtualmic::kReleaseWriterID);
  const auto reader = server.addClient("reader");
  // Written while nobody recorded.
  for (int i = 0; i < 8; ++i) server.cycle(512, {{writer, rampFrames(server.clock(), 512)}}, {});
  // Needed before startIO, which returns early while IO is running and would leave the clock where
  // it is.
  server.stopIO();
  server.startIO();
  ASSERT_EQ(server.clock(), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(server.cycle(512, {}, {reader})[0], Silence(512)) << i;
  // And the new run loops back as before.
  EXPECT_GT(Peak(Loop(writer, reader, 512, 2)), 0.0F);
}

TEST_F(VirtualMicTest, IOStartedByASecondClientKeepsTheRunning) {
  const auto writer = server.addClient(virtualmic::kReleaseWriterID);
  const auto reader = server.addClient("reader");
  server.cycle(512, {{writer, rampFrames(server.clock(), 512, kLevel)}}, {reader});
  // Goes to the device directly, since the server's own startIO would do nothing while running.
  server.device().StartIO();  // another client starts IO: no reset
  const auto heard = server.cycle(512, {}, {reader});
  // Pairs with the extra StartIO; the server's destructor makes the other stop.
  server.device().StopIO();
  EXPECT_EQ(heard[0], rampFrames(0, 512, kLevel));
}

}  // namespace
}  // namespace quor
