/*
 * Pins down the framing of the broadcast link: a kind byte, a four-byte big-endian length, then
 * the payload. Hand-written byte rows fix the encoding, and the decoder is then fed bare headers,
 * single bytes, damaged frames and random mixtures. append() takes in bytes, next() hands out one
 * frame per call, and finish() tells whether the stream ended on a frame boundary. next() has
 * three outcomes: a frame, an empty optional while bytes are missing, or an error. After an error
 * the decoder drops its buffer and keeps giving that same error.
 */
#include "QuorAudio/pcm/broadcast_wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace quor {
namespace {

using E = BroadcastWireError;

// Takes ints so that zero bytes and values above 127 can be listed directly, without a string
// literal ending early.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// The five header bytes alone, so a test can announce a huge length without supplying it. A length
// of 70000 becomes 0, 1, 0x11, 0x70.
QByteArray header(int kind, std::uint32_t length) {
  return bytes({kind, int(length >> 24), int((length >> 16) & 0xff), int((length >> 8) & 0xff),
                int(length & 0xff)});
}

TEST(BroadcastWire, EncodesEachKind) {
  struct Row {
    BroadcastFrame frame;
    QByteArray wire;
  };
  const Row rows[] = {
      {BroadcastFrame::hello(1), bytes({1, 0, 0, 0, 1, 1})},
      {BroadcastFrame::heartbeat(), bytes({0x0a, 0, 0, 0, 0})},
      {BroadcastFrame::stop(), bytes({0x0b, 0, 0, 0, 0})},
      {BroadcastFrame::bye(BroadcastByeReason::error), bytes({4, 0, 0, 0, 1, 1})},
      {BroadcastFrame::bye(BroadcastByeReason::user), bytes({4, 0, 0, 0, 1, 0})},
      {BroadcastFrame::footprint(258), bytes({3, 0, 0, 0, 4, 0, 0, 1, 2})},
      {BroadcastFrame::pcm(bytes({1, 2, 3, 4})), bytes({2, 0, 0, 0, 4, 1, 2, 3, 4})},
      {BroadcastFrame::pcm({}), bytes({2, 0, 0, 0, 0})},
  };
  // Each row is checked in both directions. Footprint 258 shows the byte order, as 0, 0, 1, 2, and
  // an empty PCM frame is valid and consists of its header alone.
  for (const Row& row : rows) {
    EXPECT_EQ(BroadcastWire::encode(row.frame), row.wire) << row.wire.toHex().toStdString();
    BroadcastFrameDecoder decoder;
    decoder.append(row.wire);
    auto frame = decoder.next();
    ASSERT_TRUE(frame.has_value() && frame->has_value()) << row.wire.toHex().toStdString();
    EXPECT_EQ(**frame, row.frame);
    // Succeeds only if the frame used up every byte of the row.
    EXPECT_TRUE(decoder.finish().has_value());
  }
}

// Headers are judged as soon as their five bytes are in, in the order of the checks.
TEST(BroadcastFrameDecoder, ChecksHeadersBeforeTheirPayload) {
  struct Row {
    int kind;
    std::uint32_t length;
    std::optional<E> error;
  };
  // Several rows break two rules to fix which is reported. Kind 5 with 70000 bytes is an unknown
  // kind, not too long; PCM of 65537 is too long before it is too large for PCM; 32001 is too
  // large before it is odd.
  const Row rows[] = {
      {5, 70000, E::unknownKind(5)},
      {0, 0, E::unknownKind(0)},
      {9, 1, E::unknownKind(9)},
      {12, 0, E::unknownKind(12)},
      {255, 0xffffffffu, E::unknownKind(255)},
      {2, 65537, E::tooLong(65537)},
      {1, 0xffffffffu, E::tooLong(0xffffffffu)},
      {2, 32001, E::pcmTooLarge(32001)},
      {2, 65536, E::pcmTooLarge(65536)},
      {2, 31999, E::oddPcm(31999)},
      {2, 1, E::oddPcm(1)},
      {2, 0, std::nullopt},
      {2, 32000, std::nullopt},
      {3, 5, E::malformedPayload(3)},
      {3, 3, E::malformedPayload(3)},
      {3, 4, std::nullopt},
      {10, 1, E::malformedPayload(10)},
      {11, 4, E::malformedPayload(11)},
      {1, 0, E::malformedPayload(1)},
      {1, 2, E::malformedPayload(1)},
      {4, 0, E::malformedPayload(4)},
      {1, 1, std::nullopt},
  };
  for (const Row& row : rows) {
    BroadcastFrameDecoder decoder;
    decoder.append(header(row.kind, row.length));
    // Already set by append(), before any call to next().
    EXPECT_EQ(decoder.failure(), row.error) << row.kind << "/" << row.length;
    // The PCM row of length 0 enters neither branch: it passes the checks and is a complete frame
    // already, so nothing is left to wait for.
    if (row.error) {
      EXPECT_TRUE(decoder.buffer().isEmpty());
      EXPECT_EQ(decoder.next(), std::unexpected(*row.error));
    } else if (row.length > 0) {
      // Waiting for the payload.
      EXPECT_EQ(decoder.next(), std::nullopt);
      EXPECT_EQ(decoder.finish(), std::unexpected(E::truncated()));
    }
  }
}

TEST(BroadcastFrameDecoder, ByeByteOutsideTheReasonsFailsOnNext) {
  BroadcastFrameDecoder decoder;
  // The length of 1 is right for a bye, so the header passes. The value 2 is looked at only when
  // next() reads the payload, which is why failure() is still empty before that.
  decoder.append(bytes({4, 0, 0, 0, 1, 2}));
  EXPECT_EQ(decoder.failure(), std::nullopt);
  EXPECT_EQ(decoder.next(), std::unexpected(E::malformedPayload(4)));
  // Sticky: a good frame afterwards is ignored and the first error comes again.
  decoder.append(BroadcastWire::encode(BroadcastFrame::heartbeat()));
  EXPECT_TRUE(decoder.buffer().isEmpty());
  EXPECT_EQ(decoder.next(), std::unexpected(E::malformedPayload(4)));
  EXPECT_EQ(decoder.finish(), std::unexpected(E::malformedPayload(4)));
}

TEST(BroadcastFrameDecoder, ByteByByteEqualsWhole) {
  QByteArray pcm;
  // Multiplying by 7 runs through all 256 byte values, so the payload also contains bytes that
  // would be kinds or lengths elsewhere.
  for (int i = 0; i < 3200; ++i) pcm.append(static_cast<char>(i * 7));
  const QByteArray wire = BroadcastWire::encode(BroadcastFrame::hello(1)) +
                          BroadcastWire::encode(BroadcastFrame::pcm(pcm)) +
                          BroadcastWire::encode(BroadcastFrame::footprint(0x01020304));
  BroadcastFrameDecoder decoder;
  std::vector<BroadcastFrame> frames;
  for (char c : wire) {
    decoder.append(&c, 1);
    // One call per byte is enough, since a single byte can complete at most one frame.
    auto next = decoder.next();
    ASSERT_TRUE(next.has_value());
    if (*next) frames.push_back(**next);
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], BroadcastFrame::hello(1));
  EXPECT_EQ(frames[1], BroadcastFrame::pcm(pcm));
  EXPECT_EQ(frames[2], BroadcastFrame::footprint(0x01020304));

  BroadcastFrameDecoder whole;
  whole.append(wire);
  // All three frames arrived in one append and still come out one per call, in order.
  for (const auto& expected : frames) EXPECT_EQ(whole.next(), expected);
  EXPECT_EQ(whole.next(), std::nullopt);
  EXPECT_TRUE(whole.finish().has_value());
}

TEST(BroadcastFrameDecoder, AFailureBehindAGoodFrameComesOnTheNextCall) {
  BroadcastFrameDecoder decoder;
  // The bad header is in the buffer before the heartbeat is fetched, and must not cost the good
  // frame in front of it.
  decoder.append(BroadcastWire::encode(BroadcastFrame::heartbeat()) + header(7, 0));
  EXPECT_EQ(decoder.next(), BroadcastFrame::heartbeat());
  EXPECT_EQ(decoder.next(), std::unexpected(E::unknownKind(7)));
}

// Random input, mostly well-formed frames with some noise: the decoder never holds more than
// one frame plus one read, every frame it returns re-encodes to exactly the bytes it consumed,
// and its first error is final.
TEST(BroadcastFrameDecoder, RandomInput) {
  // The seed fixes the engine's sequence, but the distributions may differ between standard
  // libraries, so the totals at the end are only bounded.
  std::mt19937 random(20270101);
  int failures = 0;
  int framesSeen = 0;
  for (int round = 0; round < 400; ++round) {
    QByteArray input;
    const int frames = std::uniform_int_distribution(1, 12)(random);
    for (int i = 0; i < frames; ++i) {
      switch (std::uniform_int_distribution(0, 7)(random)) {
        case 0:
          input += BroadcastWire::encode(BroadcastFrame::hello(std::uint8_t(random())));
          break;
        case 1:
        case 2: {
          // Twice a count of up to 16000 keeps the length even and at most 32000, the largest PCM
          // payload allowed.
          QByteArray pcm(2 * std::uniform_int_distribution(0, 16000)(random), '\0');
          for (auto& b : pcm) b = static_cast<char>(random());
          input += BroadcastWire::encode(BroadcastFrame::pcm(pcm));
          break;
        }
        case 3:
          input += BroadcastWire::encode(BroadcastFrame::footprint(std::uint32_t(random())));
          break;
        case 4:
          input += BroadcastWire::encode(BroadcastFrame::bye(BroadcastByeReason(random() % 2)));
          break;
        case 5:
          input += BroadcastWire::encode(random() % 2 ? BroadcastFrame::heartbeat()
                                                      : BroadcastFrame::stop());
          break;
        // Draws 6 and 7 land here. Noise can form a valid frame by chance, so a round containing
        // it is not assumed to fail.
        default: {
          // Noise: a few random bytes, at times a plausible header with a random length.
          const int n = std::uniform_int_distribution(1, 9)(random);
          for (int k = 0; k < n; ++k) input.append(static_cast<char>(random()));
          break;
        }
      }
    }
    // Cuts into the tail in about a third of the rounds, which can leave a frame incomplete
    // without any error from next().
    if (random() % 3 == 0) input.chop(std::uniform_int_distribution(0, 10)(random));

    BroadcastFrameDecoder decoder;
    QByteArray reencoded;
    qsizetype appended = 0;
    std::optional<E> firstError;
    while (appended < input.size()) {
      const qsizetype n = std::min<qsizetype>(input.size() - appended,
                                              std::uniform_int_distribution(1, 4096)(random));
      decoder.append(input.constData() + appended, n);
      appended += n;
      // 65541 is the five-byte header plus the longest payload of 65536; 4096 is the largest piece
      // appended at once.
      ASSERT_LE(decoder.buffer().size(), 65541 + 4096);
      for (;;) {
        auto next = decoder.next();
        if (!next) {
          if (!firstError) firstError = next.error();
          EXPECT_EQ(next.error(), *firstError);
          EXPECT_TRUE(decoder.buffer().isEmpty());
          break;
        }
        if (!*next) break;
        ++framesSeen;
        reencoded += BroadcastWire::encode(**next);
      }
      // Skipped after an error, because the emptied buffer no longer tells how much was consumed.
      // Otherwise, with 15 bytes appended and 4 still held, the frames must re-encode to the first
      // 11.
      if (!firstError) {
        // What was consumed is exactly what the frames say.
        ASSERT_EQ(reencoded, input.left(appended - decoder.buffer().size()));
      }
    }
    if (firstError) {
      ++failures;
      EXPECT_EQ(decoder.finish(), std::unexpected(*firstError));
      EXPECT_EQ(decoder.next(), std::unexpected(*firstError));
    } else {
      // Without an error, leftover bytes are an unfinished frame, so finish() succeeds exactly
      // when none remain.
      EXPECT_EQ(decoder.finish().has_value(), decoder.buffer().isEmpty());
    }
  }
  // The run covered both outcomes.
  EXPECT_GT(failures, 50);
  EXPECT_LT(failures, 390);
  EXPECT_GT(framesSeen, 500);
}

}  // namespace
}  // namespace quor
