// The helper's uplink over a scripted transport and a manual time line: what it writes, when it
// gives up, and how it ends.

#include "QuorAudio/pcm/broadcast_uplink.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <optional>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Finish = BroadcastUplink::Finish;
using D = AudioStreamDescription;

// The scripted far end of the connection. A test sets the answers here before it calls the uplink,
// and the callbacks installed by Rig record here what the uplink did.
struct FakeTransport {
  int connectAttempts = 0;
  std::vector<Duration> attemptTimes;
  bool connects = true;
  // Set by close and never reset, so it tells whether the uplink closed, not how often.
  bool closed = false;
  // What the next sends accept (bytes); a send beyond the list takes everything.
  std::deque<qsizetype> accepts;
  // Takes precedence over `accepts`: once set, a send reports closed, records nothing and uses up
  // no entry.
  bool peerGone = false;
  QByteArray written;
  // Bytes to read, or none for a closed connection.
  std::deque<std::optional<QByteArray>> incoming;
};

// One uplink wired to the fake and to a clock that moves only when told. The callbacks capture
// `this`, so a Rig has to stay where it was built.
struct Rig {
  Rig() {
    BroadcastUplink::Transport transport;
    transport.connect = [this] {
      ++fake.connectAttempts;
      fake.attemptTimes.push_back(now);
      return fake.connects;
    };
    transport.send = [this](const QByteArray& bytes) {
      if (fake.peerGone) return UnixSocket::Sent::closed();
      qsizetype n = bytes.size();
      if (!fake.accepts.empty()) {
        // An entry is an upper limit: 50 offered against a 6-byte frame still reports 6 written.
        n = std::min(n, fake.accepts.front());
        fake.accepts.pop_front();
      }
      // Keeps just the accepted prefix. The uplink has to offer the remainder again, or the
      // recorded stream no longer decodes.
      fake.written += bytes.left(n);
      return UnixSocket::Sent::written(n);
    };
    // An empty queue reads as nothing yet. A closed entry is handed out once and popped, so later
    // reads say nothing again.
    transport.receive = [this] {
      if (fake.incoming.empty()) return UnixSocket::Received::nothing();
      const std::optional<QByteArray> next = fake.incoming.front();
      fake.incoming.pop_front();
      return next ? UnixSocket::Received::bytes(*next) : UnixSocket::Received::closed();
    };
    transport.close = [this] { fake.closed = true; };
    // The pause callback advances `now` instead of sleeping, so retries take no real time and
    // their spacing shows in `attemptTimes`.
    uplink = std::make_unique<BroadcastUplink>(
        transport, [this] { return now; }, [this](Duration d) { now += d; },
        [] { return std::uint32_t{777}; }, [this](Finish f) { finishes.push_back(f); });
  }

  // The frames written so far, decoded.
  std::vector<BroadcastFrame> frames() const {
    // Decodes from the first byte on every call, so calls are repeatable and consume nothing.
    BroadcastFrameDecoder decoder;
    decoder.append(fake.written);
    std::vector<BroadcastFrame> out;
    while (auto next = decoder.next()) {
      // A decoding error ends the loop condition, an incomplete last frame ends it here. Neither
      // is reported, so tests also check the number of frames.
      if (!*next) break;
      out.push_back(**next);
    }
    return out;
  }
  std::vector<QByteArray> pcm() const {
    std::vector<QByteArray> out;
    for (const auto& f : frames()) {
      if (const auto* p = f.as<BroadcastFrame::Pcm>()) out.push_back(p->bytes);
    }
    return out;
  }
  // Joins the frames into a single read, which lets a test place a frame directly behind a stop.
  // The uplink sees them when it next asks for input.
  void receive(std::initializer_list<BroadcastFrame> list) {
    QByteArray bytes;
    for (const auto& f : list) bytes += BroadcastWire::encode(f);
    fake.incoming.emplace_back(bytes);
  }

  FakeTransport fake;
  Duration now{};
  std::vector<Finish> finishes;
  // Declared last and therefore destroyed first, while the state its callbacks refer to still
  // exists.
  std::unique_ptr<BroadcastUplink> uplink;
};

// Interleaved 32-bit samples: a frame holds one per channel, so stereo takes 8 bytes.
D floatDescription(double rate, std::uint32_t channels) {
  return {rate, D::linearPCM, D::isFloat | D::isPacked, 4 * channels, 1, 4 * channels, channels,
          32};
}
D int16Description(double rate, std::uint32_t channels, bool bigEndian) {
  return {rate,
          D::linearPCM,
          D::isSignedInteger | D::isPacked | (bigEndian ? D::isBigEndian : 0U),
          2 * channels,
          1,
          2 * channels,
          channels,
          16};
}

// Both channels carry the same 440 Hz tone, so averaging them to mono keeps the level that the RMS
// check expects.
std::vector<float> sineStereo(double rate, double seconds, double amplitude) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  std::vector<float> out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440 * double(i) / rate));
    out[2 * i] = v;
    out[2 * i + 1] = v;
  }
  return out;
}

// Level relative to full scale: a constant 16384 gives 0.5. Needs at least one sample, since an
// empty array divides zero by zero.
double rmsOf(const QByteArray& pcm) {
  double sum = 0;
  const auto n = pcm.size() / 2;
  for (qsizetype i = 0; i < n; ++i) {
    std::int16_t s = 0;
    std::memcpy(&s, pcm.constData() + 2 * i, 2);
    sum += double(s) * double(s);
  }
  return std::sqrt(sum / double(n)) / 32768.0;
}

TEST(BroadcastUplink, GivesUpWhenTheApplicationCannotBeReached) {
  Rig rig;
  rig.fake.connects = false;
  rig.uplink->start();
  ASSERT_EQ(rig.fake.connectAttempts, 16);
  // The first attempt comes at once and the last at 15 * 200 ms = 3 s. start() makes them all
  // before it returns.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rig.fake.attemptTimes[i], i * 200ms) << i;
  EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::noApp});
  EXPECT_EQ(messageKey(Finish::noApp), u"broadcastOpenApp");
  EXPECT_EQ(messageKey(Finish::connectionClosed), u"broadcastStopped");
  EXPECT_TRUE(rig.fake.closed);
  EXPECT_TRUE(rig.fake.written.isEmpty());
}

TEST(BroadcastUplink, SaysHelloThenSendsChunksOf100ms) {
  Rig rig;
  rig.uplink->start();
  ASSERT_FALSE(rig.frames().empty());
  EXPECT_EQ(rig.frames()[0], BroadcastFrame::hello(1));

  // 48 kHz stereo float, two seconds in buffers of 480 frames.
  const auto audio = sineStereo(48000, 2, 0.5);
  // 960 floats are 480 stereo frames, or 10 ms, so a chunk has to be gathered from ten calls.
  for (std::size_t at = 0; at < audio.size(); at += 960) {
    rig.uplink->append(audio.data() + at, 960 * sizeof(float), floatDescription(48000, 2));
  }
  const auto chunks = rig.pcm();
  // The converter's short delay may keep the last few milliseconds back.
  ASSERT_GE(chunks.size(), 19u);
  // Two seconds hold exactly twenty chunks of 100 ms; more would be audio that was never put in.
  ASSERT_LE(chunks.size(), 20u);
  for (const auto& chunk : chunks) EXPECT_EQ(chunk.size(), 3200);
  // A sine's RMS is its amplitude over the square root of 2, here about 0.354. Chunk 5 lies well
  // inside the tone, away from the converter's start.
  EXPECT_NEAR(rmsOf(chunks[5]), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_TRUE(rig.finishes.empty());
}

TEST(BroadcastUplink, BigEndianInputGivesTheSameChunks) {
  std::vector<std::int16_t> little(32000);
  for (std::size_t i = 0; i < little.size(); ++i) {
    little[i] =
        static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 300 * double(i) / 32000));
  }
  std::vector<std::uint16_t> big(little.size());
  for (std::size_t i = 0; i < little.size(); ++i) {
    big[i] = std::byteswap(static_cast<std::uint16_t>(little[i]));
  }
  Rig a;
  Rig b;
  a.uplink->start();
  b.uplink->start();
  a.uplink->append(little.data(), little.size() * 2, int16Description(32000, 1, false));
  b.uplink->append(big.data(), big.size() * 2, int16Description(32000, 1, true));
  // Without this, two empty lists would compare equal below. One second of input gives ten chunks,
  // less what the converter holds back.
  ASSERT_GE(a.pcm().size(), 9u);
  EXPECT_EQ(a.pcm(), b.pcm());
}

TEST(BroadcastUplink, AnUnsupportedFormatSaysByeWithAnError) {
  D twentyFour = int16Description(48000, 1, false);
  twentyFour.bitsPerChannel = 24;
  twentyFour.bytesPerFrame = 3;
  D planarStereo = floatDescription(48000, 2);
  planarStereo.formatFlags |= D::isNonInterleaved;
  D bigFloat = floatDescription(48000, 1);
  bigFloat.formatFlags |= D::isBigEndian;
  D compressed = floatDescription(48000, 1);
  compressed.formatID = 0x61616320;  // 'aac '
  // Two float channels need 8 bytes per frame, so 4 contradicts the channel count.
  D wrongFrameSize = floatDescription(48000, 2);
  wrongFrameSize.bytesPerFrame = 4;
  for (const D& format : {twentyFour, planarStereo, bigFloat, compressed, wrongFrameSize}) {
    Rig rig;
    rig.uplink->start();
    // 960 bytes are whole frames at each size used here: 320 of 3 bytes, 240 of 4 or 120 of 8.
    const std::vector<char> data(960, 0);
    // The format is judged on the first append, when the hello is already out; hence hello and
    // then bye.
    rig.uplink->append(data.data(), data.size(), format);
    EXPECT_EQ(rig.frames(),
              (std::vector<BroadcastFrame>{BroadcastFrame::hello(1),
                                           BroadcastFrame::bye(BroadcastByeReason::error)}));
    EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::unsupportedFormat});
    EXPECT_TRUE(rig.fake.closed);
  }
  EXPECT_TRUE(BroadcastUplink::Input::from(int16Description(44100, 2, false)).has_value());
  // The half frame is not cut off: 44100.5 gives 44101.
  EXPECT_EQ(BroadcastUplink::Input::from(floatDescription(44100.5, 1))->framesPerSlice, 44101u);
}

TEST(BroadcastUplink, FinishesTheRestOfAFrameBeforeAnyOther) {
  Rig rig;
  rig.uplink->start();
  // 1600 samples at 16 kHz are 100 ms, exactly one chunk: 3200 payload bytes, 3205 with the
  // header.
  const std::vector<std::int16_t> samples(1600, 1000);
  // The first chunk's frame gets 100 bytes out, then the socket is full.
  rig.fake.accepts = {100, 0, 0};
  rig.uplink->append(samples.data(), samples.size() * 2, int16Description(16000, 1, false));
  // A second chunk while the first is unfinished is dropped.
  rig.uplink->append(samples.data(), samples.size() * 2, int16Description(16000, 1, false));
  EXPECT_EQ(rig.uplink->droppedFrames(), 1);
  // A footprint is queued behind it, not dropped; the socket takes everything again.
  rig.now += 5s;
  // Five seconds without a heartbeat end the link, so one has to arrive together with the time
  // step.
  rig.receive({BroadcastFrame::heartbeat()});
  rig.uplink->tick();
  rig.uplink->tick();
  const auto frames = rig.frames();
  // Hello, the first chunk and the footprint. That they decode at all shows nothing was written
  // into the middle of the unfinished chunk.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], BroadcastFrame::hello(1));
  EXPECT_EQ(frames[1].as<BroadcastFrame::Pcm>()->bytes.size(), 3200);
  EXPECT_EQ(frames[2], BroadcastFrame::footprint(777));
}

// The bye goes out behind what is pending, before the connection closes, so the application
// reads the end as the user's stop.
TEST(BroadcastUplink, TheByeLeavesBeforeTheConnectionCloses) {
  Rig rig;
  rig.uplink->start();
  const std::vector<std::int16_t> samples(1600, 1000);
  // Ten bytes of the chunk go out, three sends find the socket full, one takes up to 50, and later
  // ones take everything.
  rig.fake.accepts = {10, 0, 0, 0, 50};
  rig.uplink->append(samples.data(), samples.size() * 2, int16Description(16000, 1, false));
  rig.uplink->systemFinished();
  // Closed as soon as the call returns, without a tick: systemFinished() itself pushes out the
  // rest and the bye.
  EXPECT_TRUE(rig.fake.closed);
  const auto frames = rig.frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2], BroadcastFrame::bye(BroadcastByeReason::user));
  // An end that the system asked for is not reported back through the finish callback.
  EXPECT_TRUE(rig.finishes.empty());
  // Nothing more afterwards.
  const QByteArray before = rig.fake.written;
  rig.uplink->tick();
  rig.uplink->append(samples.data(), samples.size() * 2, int16Description(16000, 1, false));
  EXPECT_EQ(rig.fake.written, before);
}

TEST(BroadcastUplink, ObeysStopAndWatchesHeartbeats) {
  {
    Rig rig;
    rig.uplink->start();
    // All three frames come in one read, so the heartbeat behind the stop must not keep the uplink
    // going.
    rig.receive({BroadcastFrame::heartbeat(), BroadcastFrame::stop(), BroadcastFrame::heartbeat()});
    rig.uplink->tick();
    EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::stoppedByApp});
    EXPECT_TRUE(rig.fake.closed);
    // No bye: the application ended it.
    EXPECT_EQ(rig.frames(), std::vector<BroadcastFrame>{BroadcastFrame::hello(1)});
  }
  {
    Rig rig;
    rig.uplink->start();
    rig.now += 4s;
    rig.receive({BroadcastFrame::heartbeat()});
    rig.uplink->tick();
    // The heartbeat at 4 s moves the deadline to 9 s: at 8.999 s the link still holds, at 9 s it
    // is lost.
    rig.now += 4999ms;
    rig.uplink->tick();
    EXPECT_TRUE(rig.finishes.empty());
    rig.now += 1ms;
    rig.uplink->tick();
    EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::heartbeatLost});
  }
  {
    Rig rig;
    rig.uplink->start();
    // A header of an unknown kind: input that breaks the protocol ends the link like a closed
    // connection.
    rig.fake.incoming.emplace_back(QByteArray("\x09\x00\x00\x00\x00", 5));
    rig.uplink->tick();
    EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::connectionClosed});
  }
  {
    Rig rig;
    rig.uplink->start();
    rig.fake.incoming.emplace_back(std::nullopt);
    rig.uplink->tick();
    // The second tick must not report the end again.
    rig.uplink->tick();
    EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::connectionClosed});
  }
}

TEST(BroadcastUplink, AClosedWriteEndsItWithoutBye) {
  Rig rig;
  rig.uplink->start();
  // Set after start(), so the hello still got through and the first failing write is one of audio.
  rig.fake.peerGone = true;
  // Two chunks' worth of samples, yet the end is reported once.
  const std::vector<std::int16_t> samples(3200, 5);
  rig.uplink->append(samples.data(), samples.size() * 2, int16Description(16000, 1, false));
  EXPECT_EQ(rig.finishes, std::vector<Finish>{Finish::connectionClosed});
  EXPECT_TRUE(rig.fake.closed);
}

}  // namespace
}  // namespace quor
