/*
 * Checks the audio value types and the contract an audio source must keep. Chunks derive their
 * level and duration from 16-bit samples, enum names match exactly, and errors and events compare
 * by case and payload. The last test drives a scripted source through a coroutine that starts it,
 * reads one event, stops it and drains the rest, so events yielded before the stop must still
 * arrive. The fake keeps the continuation of its latest stream, which is how stop can end a stream
 * that start has already handed out.
 */
#include "core/session/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quor;

TEST(AudioChunk, LevelAndDurationFromSamples) {
  struct Row {
    const char* name;
    std::vector<std::int16_t> samples;
    float rms;
    int durationMs;
  };
  // The durations follow from 16 samples per millisecond: 1600 samples give 100 ms, 31 give 1 ms
  // because the fraction is dropped, and 2 give 0. The level is the root mean square over 32768,
  // so {3, -4} yields sqrt((9 + 16) / 2) = sqrt(12.5) before scaling. With no samples there is no
  // mean to take, and the level is 0.
  const Row rows[] = {
      {"silence", std::vector<std::int16_t>(1600, 0), 0.0f, 100},
      {"negative full scale", std::vector<std::int16_t>(1600, -32768), 1.0f, 100},
      {"empty", {}, 0.0f, 0},
      {"truncated duration", std::vector<std::int16_t>(31, 100), static_cast<float>(100 / 32768.0),
       1},
      {"mixed", {3, -4}, static_cast<float>(std::sqrt(12.5) / 32768.0), 0},
  };
  for (const auto& row : rows) {
    const auto chunk = AudioChunk::fromSamples(row.samples);
    EXPECT_EQ(chunk.pcm.size(), static_cast<qsizetype>(row.samples.size() * 2)) << row.name;
    // This float comparison is exact, which is why the rows compute in double and narrow to float
    // once at the end.
    EXPECT_EQ(chunk.rms, row.rms) << row.name;
    EXPECT_EQ(chunk.durationMs, row.durationMs) << row.name;
  }

  // The positive limit is one step short of full scale: 32767 / 32768 is about 0.99997, so the
  // level stays below 1.
  const auto loud = AudioChunk::fromSamples(std::vector<std::int16_t>(1600, 32767));
  EXPECT_LT(loud.rms, 1.0f);
  EXPECT_GT(loud.rms, 0.9999f);
}

TEST(AudioChunk, BytesAreLittleEndianAndReadBack) {
  const std::vector<std::int16_t> samples{1, -2, 0x1234, -32768};
  const auto chunk = AudioChunk::fromSamples(samples);
  // The low byte comes first: -2 is 0xFFFE and is stored as fe ff, and -32768 is 0x8000 and is
  // stored as 00 80.
  EXPECT_EQ(chunk.pcm, QByteArray::fromHex("0100feff34120080"));
  // Chunk equality includes the level, so fromPcm has to reach the same rms from the bytes alone.
  EXPECT_EQ(AudioChunk::fromPcm(chunk.pcm), chunk);
}

TEST(AudioChunk, NaNLevelsNeverCompareEqual) {
  auto a = AudioChunk::fromSamples(std::vector<std::int16_t>(16, 7));
  auto b = a;
  EXPECT_EQ(a, b);
  a.rms = b.rms = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(a, b);
  // NaN is unequal to itself, so equality must not take a shortcut when both operands are the same
  // object.
  EXPECT_NE(a, a);
}

TEST(AudioSourceKind, RawValuesAndJson) {
  EXPECT_EQ(fromString<AudioSourceKind>(u"systemAudio"), AudioSourceKind::systemAudio);
  EXPECT_EQ(fromString<AudioSourceKind>(u"SystemAudio"), std::nullopt);
  EXPECT_EQ(json::dump(toJson(AudioSourceKind::microphone)), R"("microphone")");
  EXPECT_EQ(audioSourceKindFromJson(Json("systemAudio")), AudioSourceKind::systemAudio);
  auto bad = audioSourceKindFromJson(Json("speaker"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, DecodeError::Kind::dataCorrupted);
  EXPECT_FALSE(audioSourceKindFromJson(Json(0)));
}

TEST(EchoPath, RawValuesInOrder) {
  QStringList names;
  for (EchoPath path : kAllEchoPaths) names << toString(path);
  EXPECT_EQ(names, (QStringList{u"cancelled"_qs, u"external"_qs, u"open"_qs}));
  EXPECT_EQ(fromString<EchoPath>(u"open"), EchoPath::open);
  EXPECT_EQ(fromString<EchoPath>(u"Open"), std::nullopt);
}

TEST(AudioError, ComparesByCaseAndText) {
  EXPECT_NE(AudioError::captureFailed(u"x"_qs), AudioError::configuration(u"x"_qs));
  EXPECT_NE(AudioError::captureFailed(u"x"_qs), AudioError::captureFailed(u"y"_qs));
  EXPECT_EQ(AudioError::captureFailed(u"x"_qs), AudioError::captureFailed(u"x"_qs));
  EXPECT_EQ(toString(AudioError::configuration(u"no device"_qs)), u"configuration: no device"_qs);
  EXPECT_EQ(toString(AudioError::permissionDenied()), u"permissionDenied"_qs);
}

TEST(AudioEvent, ComparesCaseAndPayload) {
  EXPECT_NE(AudioEvent{AudioEvent::EchoPath{EchoPath::open}},
            AudioEvent{AudioEvent::EchoPath{EchoPath::external}});
  EXPECT_NE(AudioEvent{AudioEvent::Interrupted{}}, AudioEvent{AudioEvent::Resumed{}});
  EXPECT_EQ(AudioEvent{AudioEvent::Failed{AudioError::unavailable()}},
            AudioEvent{AudioEvent::Failed{AudioError::unavailable()}});
  EXPECT_EQ(AudioEvent{AudioEvent::StoppedByUser{}}.caseName(), u"stoppedByUser"_qs);
}

namespace {

// Starts with whatever the test scripted; each start hands out a fresh stream.
class ScriptedSource final : public AudioSource {
 public:
  std::optional<AudioError> refusal;
  std::vector<AudioEvent> script;
  int stops = 0;

  AudioSourceKind kind() const override { return AudioSourceKind::systemAudio; }

  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override {
    if (refusal) co_return std::unexpected(*refusal);
    // Events are yielded before anyone reads, so the stream has to buffer them until the first
    // next().
    auto [stream, continuation] = AudioEventStream::make();
    for (const auto& event : script) continuation.yield(event);
    // A later start overwrites this, so stop finishes only the newest stream.
    continuation_ = continuation;
    co_return std::move(stream);
  }

  QCoro::Task<void> stop() override {
    ++stops;
    continuation_.finish();
    co_return;
  }

 private:
  AudioEventStream::Continuation continuation_;
};

QCoro::Task<std::vector<AudioEvent>> runOnce(AudioSource& source) {
  std::vector<AudioEvent> seen;
  auto started = co_await source.start();
  if (!started) co_return seen;
  auto first = co_await started->next();
  if (first) seen.push_back(*first);
  // Stopping before the drain is what lets the loop below end: without a finished stream, next()
  // would keep waiting once the buffer is empty.
  co_await source.stop();
  while (auto event = co_await started->next()) seen.push_back(*event);
  co_return seen;
}

}  // namespace

TEST(AudioSource, EachStartGivesANewStreamThatEndsWithStop) {
  ScriptedSource source;
  const AudioEvent chunk{
      AudioEvent::Chunk{AudioChunk::fromSamples(std::vector<std::int16_t>(1600, 1))}};
  source.script = {chunk, AudioEvent{AudioEvent::EchoPath{EchoPath::cancelled}}};
  std::vector<AudioEvent> expected = source.script;
  EXPECT_EQ(QCoro::waitFor(runOnce(source)), expected);
  // The second run sees the same events again, so nothing is left over from the finished first
  // stream.
  EXPECT_EQ(QCoro::waitFor(runOnce(source)), expected);
  EXPECT_EQ(source.stops, 2);

  source.refusal = AudioError::permissionDenied();
  auto refused = QCoro::waitFor(source.start());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AudioError::permissionDenied());
}
