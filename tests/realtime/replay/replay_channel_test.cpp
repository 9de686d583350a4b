/*
 * Plays recordings of JSON lines through ReplayChannel and compares the channel events that come
 * out. A small coroutine connects, collects the events into a shared Playback and marks its end,
 * while the test pumps the Qt event loop. Tests about pauses use a ManualClock, so time moves when
 * they advance it; the others play with zero delay. The last two tests decode the bundled preview
 * recording and run its tokens through the transcript assembler.
 */
#include "QuorRealtime/replay/replay_channel.h"

#include "QuorRealtime/protocol/soniox_message.h"
#include "QuorRealtime/transcript/soniox_token_mapper.h"
#include "QuorRealtime/transcript/transcript_assembler.h"
#include "core/async/clock.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

using testing::pumpUntil;

// Handles what is already posted. The manual clock moves nothing by itself, so there is nothing
// to wait for; a time-boxed pump could end before a starved process got to the events at all.
void settle() { testing::drainEvents(); }

SessionRequest anyRequest() {
  return SessionRequest(LanguagePair{SourceLanguage::automatic(), LanguageCode("vi")},
                        TranslationMode::subtitles);
}

// Shared between the reading coroutine and the test. The connection stays null until connect
// succeeds, and ended is set once the event stream has run out.
struct Playback {
  std::shared_ptr<ChannelConnection> connection;
  std::vector<ChannelEvent> events;
  bool ended = false;
};

// Both pointers are taken by value, so the coroutine frame keeps the channel and the result alive
// across its suspensions. References would dangle as soon as start returns.
QCoro::Task<void> connectAndRead(std::shared_ptr<ReplayChannel> channel,
                                 std::shared_ptr<Playback> out) {
  const SessionCredential credential{};
  auto opened = co_await channel->connect(anyRequest(), credential);
  // A failed connect leaves ended false, so a test waiting for it fails instead of taking the
  // empty list for a finished playback.
  if (!opened) co_return;
  out->connection = opened->connection;
  while (auto event = co_await out->connection->events().next()) out->events.push_back(*event);
  out->ended = true;
}

std::shared_ptr<Playback> start(std::shared_ptr<ReplayChannel> channel) {
  auto playback = std::make_shared<Playback>();
  // The returned task is dropped. A QCoro task starts running when called and goes on without its
  // handle, so the reading continues while the test pumps the event loop.
  connectAndRead(std::move(channel), playback);
  return playback;
}

std::shared_ptr<Playback> playToEnd(const QUrl& url) {
  auto playback = start(std::make_shared<ReplayChannel>(url, Duration::zero()));
  EXPECT_TRUE(pumpUntil([&] { return playback->ended; }));
  return playback;
}

// Keeps the recordings of one test in a temporary directory that is deleted with this object, so
// it has to outlive the playback. Each write gets a new name, r0.jsonl, r1.jsonl and so on.
class Recording {
 public:
  QUrl write(const QByteArray& content) {
    const QString path = dir_.filePath(QStringLiteral("r%1.jsonl").arg(count_++));
    // The local QFile is closed on return, which flushes the content to disk before a channel
    // opens the URL.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return QUrl::fromLocalFile(path);
  }
  QUrl missing() const { return QUrl::fromLocalFile(dir_.filePath(QStringLiteral("none.jsonl"))); }

 private:
  QTemporaryDir dir_;
  int count_ = 0;
};

// The text goes into the JSON unescaped, so it must not contain quotes or backslashes.
// frame("two", false) gives {"tokens":[{"text":"two","is_final":false}]}.
QByteArray frame(const char* text, bool isFinal = true) {
  return QByteArray(R"({"tokens":[{"text":")") + text + R"(","is_final":)" +
         (isFinal ? "true" : "false") + "}]}";
}

QByteArray joined(const QList<QByteArray>& lines) { return lines.join('\n'); }

ChannelEvent tokens(const char* text, bool isFinal = true) {
  return ChannelEvent{ChannelEvent::Tokens{{TranscriptToken{.text = text, .isFinal = isFinal}}}};
}
const ChannelEvent kFinished{ChannelEvent::Finished{}};
const ChannelEvent kClosedFinished{ChannelEvent::Closed{CloseReason::finished}};

TEST(ReplayChannel, PlaysTokenFramesUpToTheFinishedFrame) {
  Recording recording;
  // Of these nine lines three produce tokens. The blank, undecodable, control-only and error lines
  // are passed over, and "three" counts as provisional because is_final is absent. The finished
  // frame ends the playback without its own token, so "unplayed" and the line after it do not
  // appear.
  const QByteArray content = joined({
      frame("one"),
      "",
      frame("two", false) + " \r",  // white space around the JSON value
      "not a frame",
      R"({"tokens":[{"text":"<end>","is_final":true}]})",
      R"({"error_code":503,"error_message":"busy"})",
      R"({"tokens":[{"text":"three"}]})",
      R"({"tokens":[{"text":"unplayed"}],"finished":true})",
      frame("after the end"),
  });
  const auto playback = playToEnd(recording.write(content));
  const std::vector<ChannelEvent> expected{tokens("one"), tokens("two", false),
                                           tokens("three", false), kFinished, kClosedFinished};
  EXPECT_EQ(playback->events, expected);
}

TEST(ReplayChannel, EndsWithoutClosedWhenTheRecordingHasNoFinishedFrame) {
  Recording recording;
  struct Case {
    const char* name;
    QUrl url;
    std::vector<ChannelEvent> events;
  };
  // In the case that is not UTF-8 the first line is a valid frame, yet no event is expected: bad
  // bytes anywhere reject the whole recording, unlike a single line that does not decode.
  const std::vector<Case> cases{
      {"no finished frame",
       recording.write(frame("a") + "\n" + frame("b")),
       {tokens("a"), tokens("b")}},
      {"missing file", recording.missing(), {}},
      {"nothing decodes", recording.write("{\n[1]\n{\"tokens\":7}\n"), {}},
      {"not UTF-8", recording.write(frame("a") + "\n" + QByteArray("\xff\xfe\n")), {}},
      {"unsupported scheme", QUrl(QStringLiteral("https://example.com/r.jsonl")), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto playback = playToEnd(c.url);
    EXPECT_TRUE(playback->ended);
    EXPECT_EQ(playback->events, c.events);
  }
}

TEST(ReplayChannel, PausesOnlyAfterFramesThatPlayedTokens) {
  Recording recording;
  ManualClock clock;
  const QByteArray content = joined({
      frame("a"),
      R"({"tokens":[{"text":"<end>","is_final":true}]})",
      R"({"tokens":[]})",
      frame("b"),
      R"({"finished":true})",
  });
  auto channel = std::make_shared<ReplayChannel>(recording.write(content), 100ms, clock);
  auto playback = start(channel);
  settle();
  EXPECT_EQ(playback->events, std::vector<ChannelEvent>{tokens("a")});
  // The first frame plays without a wait, and the pause follows it. One sleeper shows that the
  // playback is now held by the clock and not merely slow.
  EXPECT_EQ(clock.sleeperCount(), 1u);

  // Stops 1 ms short of the 100 ms pause, so the second event must still be held back.
  clock.advance(99ms);
  settle();
  EXPECT_EQ(playback->events.size(), 1u);

  // The control-only and empty frames pass without a pause of their own.
  clock.advance(1ms);
  settle();
  EXPECT_EQ(playback->events, (std::vector<ChannelEvent>{tokens("a"), tokens("b")}));
  // The pause after "b" also delays the finished frame, which is why the playback has not ended
  // yet.
  EXPECT_EQ(clock.sleeperCount(), 1u);
  EXPECT_FALSE(playback->ended);

  clock.advance(100ms);
  ASSERT_TRUE(pumpUntil([&] { return playback->ended; }));
  EXPECT_EQ(playback->events,
            (std::vector<ChannelEvent>{tokens("a"), tokens("b"), kFinished, kClosedFinished}));
}

TEST(ReplayChannel, CloseDuringAPauseEndsThePlaybackWithoutClosed) {
  Recording recording;
  ManualClock clock;
  auto channel = std::make_shared<ReplayChannel>(
      recording.write(frame("a") + "\n" + frame("b") + "\n{\"finished\":true}\n"), 1s, clock);
  auto playback = start(channel);
  settle();
  ASSERT_TRUE(playback->connection);
  playback->connection->close();
  // The clock is not advanced, so the playback can end here only if close cancels the running
  // sleep. No sleeper may be left behind.
  ASSERT_TRUE(pumpUntil([&] { return playback->ended; }));
  EXPECT_EQ(playback->events, std::vector<ChannelEvent>{tokens("a")});
  EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(ReplayChannel, EveryConnectionPlaysFromTheStartAndAcceptsAudio) {
  Recording recording;
  auto channel = std::make_shared<ReplayChannel>(
      recording.write(frame("a") + "\n{\"finished\":true}\n"), Duration::zero());
  // Two connections of one channel overlap, so a reading position shared between them would split
  // the events instead of giving both the full three: the token, Finished and Closed.
  auto first = start(channel);
  auto second = start(channel);
  ASSERT_TRUE(pumpUntil([&] { return first->ended && second->ended; }));
  EXPECT_EQ(first->events, second->events);
  EXPECT_EQ(first->events.size(), 3u);

  auto sent = std::make_shared<std::vector<ChannelSendResult>>();
  // The lambda captures nothing and takes its pointers as parameters, because parameters are kept
  // in the coroutine frame while captures would live in the lambda object. The sends run after the
  // playback has ended and must still succeed.
  auto send = [](std::shared_ptr<ChannelConnection> c,
                 std::shared_ptr<std::vector<ChannelSendResult>> out) -> QCoro::Task<void> {
    const QByteArray pcm(3200, '\0');
    out->push_back(co_await c->sendAudio(pcm));
    out->push_back(co_await c->sendControl(ControlMessage::finalize));
    out->push_back(co_await c->endAudio());
  };
  send(first->connection, sent);
  ASSERT_TRUE(pumpUntil([&] { return sent->size() == 3; }));
  for (const auto& result : *sent) EXPECT_TRUE(result.has_value());
}

// The shipped preview conversation.
TEST(PreviewRecording, EveryLineIsAServiceFrame) {
  QFile file(QStringLiteral(":/quor/replay/preview_session.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  int frames = 0;
  bool sawControlToken = false;
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    ++frames;
    const auto message = SonioxMessage::decode(line);
    ASSERT_TRUE(message.has_value()) << line.toStdString();
    EXPECT_FALSE(message->error.has_value());
    for (const auto& token : message->tokens) {
      sawControlToken |= token.text.startsWith(QLatin1Char('<'));
    }
  }
  EXPECT_GE(frames, 40);
  EXPECT_LE(frames, 80);
  EXPECT_TRUE(sawControlToken);
  // The file ends in a newline, so split leaves an empty last element and the final frame is the
  // one before it.
  ASSERT_TRUE(SonioxMessage::decode(lines.at(lines.size() - 2))->finished);
}

TEST(PreviewRecording, PlaysAsATwoSpeakerConversationBetweenEnglishAndVietnamese) {
  const auto playback = playToEnd(ReplayChannel::previewRecordingUrl());
  ASSERT_GE(playback->events.size(), 3u);
  EXPECT_EQ(playback->events.at(playback->events.size() - 2), kFinished);
  EXPECT_EQ(playback->events.back(), kClosedFinished);

  // Numbers the segment ids instead of drawing them at random: the first ends in 000000000001. The
  // lambda is mutable because it keeps the counter itself.
  auto assembler = TranscriptAssembler([n = 0]() mutable {
    return QUuid::fromString(
        QStringLiteral("00000000-0000-0000-0000-%1").arg(++n, 12, 10, QLatin1Char('0')));
  });
  QList<TranscriptSegment> segments;
  bool sawRevision = false;
  for (const auto& event : playback->events) {
    const auto* batch = std::get_if<ChannelEvent::Tokens>(&event.value);
    if (!batch) continue;
    for (const auto& token : batch->tokens) {
      EXPECT_FALSE(SonioxTokenMapper::isControlToken(token.text));
      // Proves that the provisional word was played at all. Without this, the later check that no
      // segment contains it would also pass on a recording that lacks the revision.
      sawRevision |= token.text == QStringLiteral(" scheduled");
    }
    segments += assembler.ingest(batch->tokens, 0).committed;
  }
  // Collects what the assembler still holds after the last batch; ingest returns just the lines
  // committed so far.
  segments += assembler.flush();
  EXPECT_TRUE(sawRevision);
  // The provisional mistake never reaches the transcript.
  for (const auto& s : segments)
    EXPECT_FALSE(s.original.text.contains(QStringLiteral("scheduled")));

  // Fatal, because the comparison by index below means nothing once the segments have shifted.
  ASSERT_EQ(segments.size(), 10);
  struct Line {
    const char* speaker;
    const char* language;
    QString original;
    const char* translationLanguage;
  };
  const std::vector<Line> expected{
      {"1", "en", QStringLiteral("Good morning, thanks for joining the call."), "vi"},
      {"1", "en", QStringLiteral("Shall we go over the delivery schedule?"), "vi"},
      {"2", "vi", QStringLiteral("Vâng, em đã chuẩn bị bảng tiến độ."), "en"},
      // Ended by the pause of more than two seconds, without a full stop.
      {"2", "vi", QStringLiteral("Lô hàng đầu tiên đi ngày mười hai"), "en"},
      {"2", "vi", QStringLiteral("Còn lô thứ hai thì chậm một tuần."), "en"},
      {"1", "en", QStringLiteral("That works for us."), "vi"},
      {"1", "en", QStringLiteral("Please send me the updated sheet."), "vi"},
      {"2", "vi", QStringLiteral("Dạ, em gửi ngay."), "en"},
      {"1", "en", QStringLiteral("Great, thank you."), "vi"},
      {"1", "en", QStringLiteral("Talk to you soon."), "vi"},
  };
  for (std::size_t i = 0; i < expected.size() && i < std::size_t(segments.size()); ++i) {
    SCOPED_TRACE(i);
    const auto& s = segments.at(qsizetype(i));
    EXPECT_EQ(s.speaker, QString::fromLatin1(expected[i].speaker));
    EXPECT_EQ(s.original.language, LanguageCode(expected[i].language));
    EXPECT_EQ(s.original.text, expected[i].original);
    // Fatal as well, since the next checks dereference the optional.
    ASSERT_TRUE(s.translation.has_value());
    EXPECT_FALSE(s.translation->text.isEmpty());
    EXPECT_EQ(s.translation->language, LanguageCode(expected[i].translationLanguage));
    EXPECT_LE(s.startMs, s.endMs);
  }
}

}  // namespace
}  // namespace quor
