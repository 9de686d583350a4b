#include "core/interpreter/clause_chunker.h"
#include "core/interpreter/clause_read_plan.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;

const Instant t0 = Instant{} + 100s;
const QUuid lineA = QUuid::fromString(u"{00000000-0000-0000-0000-00000000000a}");
const QUuid lineB = QUuid::fromString(u"{00000000-0000-0000-0000-00000000000b}");

QStringList texts(const std::vector<ReadChunk>& chunks) {
  QStringList out;
  for (const auto& c : chunks) out.push_back(c.text);
  return out;
}

// A line of n words "w1 w2 ...", unpunctuated.
QString words(int n, int from = 1) {
  QStringList out;
  for (int i = from; i < from + n; ++i) out.push_back(QStringLiteral("w%1").arg(i));
  return out.join(u' ');
}

TEST(ClauseChunkerUnits, CutsWordsAndWideCharacters) {
  struct Case {
    QString text;
    QStringList units;
  };
  const Case cases[] = {
      {u"Hello, world."_qs, {u"Hello,"_qs, u"world."_qs}},
      {u"  a \t b  "_qs, {u"a"_qs, u"b"_qs}},
      {u"a\r\nb"_qs, {u"a"_qs, u"b"_qs}},
      {u"\u3000"_qs, {}},
      {u""_qs, {}},
      // A combining mark belongs to its letter.
      {u"e\u0301x y"_qs, {u"e\u0301x"_qs, u"y"_qs}},
      {u"今日は、晴れ。"_qs,
       {u"今"_qs, u"日"_qs, u"は"_qs, u"、"_qs, u"晴"_qs, u"れ"_qs, u"。"_qs}},
      // A wide mark ends a narrow run; a narrow character ends a wide one.
      {u"word。中文"_qs, {u"word"_qs, u"。"_qs, u"中"_qs, u"文"_qs}},
      {u"ab，cd"_qs, {u"ab"_qs, u"，"_qs, u"cd"_qs}},
      {u"中a"_qs, {u"中"_qs, u"a"_qs}},
      {u"한국어 text"_qs, {u"한"_qs, u"국"_qs, u"어"_qs, u"text"_qs}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClauseChunker::unitTexts(c.text), c.units) << c.text.toStdString();
  }
  const auto ranges = ClauseChunker::unitRanges(u"e\u0301x y");
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (ClauseChunker::UnitRange{0, 2}));
  EXPECT_EQ(ranges[1], (ClauseChunker::UnitRange{3, 4}));
}

// Final text settles at once, so these show the boundary and length rules alone.
TEST(ClauseChunkerRelease, BoundariesOfFinalLines) {
  struct Case {
    QString line;
    QStringList chunks;
  };
  const Case cases[] = {
      {u"One two three, four five."_qs, {u"One two three,"_qs, u"four five."_qs}},
      // One word of three characters, then exactly two words: both too short at a clause mark.
      {u"Hi, you, there, now."_qs, {u"Hi, you, there,"_qs, u"now."_qs}},
      {u"Hi, you"_qs, {}},
      {u"Alpha, beta gamma delta"_qs, {u"Alpha,"_qs}},
      {u"Wait."_qs, {u"Wait."_qs}},
      {u"Ready? Go!"_qs, {u"Ready?"_qs, u"Go!"_qs}},
      {u"Well\u2026 okay."_qs, {u"Well\u2026"_qs, u"okay."_qs}},
      {u"One two three; four: five six seven:"_qs,
       {u"One two three;"_qs, u"four: five six seven:"_qs}},
      // Closers after the mark do not hide it; closers alone are no boundary.
      {u"He said \"stop.\" Then left."_qs, {u"He said \"stop.\""_qs, u"Then left."_qs}},
      {u"(yes) \"\" no."_qs, {u"(yes) \"\" no."_qs}},
      // A number at the end of a final line may still continue.
      {u"It costs 3."_qs, {}},
      {u"It costs 3 ."_qs, {}},
      {u"It costs 3.5 dollars now."_qs, {u"It costs 3.5 dollars now."_qs}},
      {u"Room 42. Next one."_qs, {u"Room 42."_qs, u"Next one."_qs}},
      {u"Page 7.) ok"_qs, {u"Page 7.)"_qs}},
      // Wide text: one word per character run; six characters needed at a wide comma.
      {u"一二三、四五六七、"_qs, {u"一二三、四五六七、"_qs}},
      {u"今日は晴れ。明日"_qs, {u"今日は晴れ。"_qs}},
      {u"第3。"_qs, {u"第3。"_qs}},
  };
  for (const auto& c : cases) {
    ClauseChunker chunker;
    const auto update = chunker.accept(lineA, c.line, c.line, t0);
    EXPECT_EQ(texts(update.chunks), c.chunks) << c.line.toStdString();
    EXPECT_FALSE(update.mismatch);
    for (const auto& chunk : update.chunks) EXPECT_EQ(chunk.source, ChunkSource::final);
  }
}

TEST(ClauseChunkerRelease, ProvisionalTextSettlesAfterItsStabilityTime) {
  const QString line = u"Hello, my dear old friend?"_qs;
  ClauseChunker chunker;
  EXPECT_TRUE(chunker.accept(lineA, u"", line, t0).chunks.empty());
  EXPECT_TRUE(chunker.accept(lineA, u"", line, t0 + 349ms).chunks.empty());

  auto update = chunker.accept(lineA, u"", line, t0 + 350ms);
  ASSERT_EQ(update.chunks.size(), 1u);
  EXPECT_EQ(update.chunks[0], (ReadChunk{u"Hello,"_qs, ChunkSource::provisional, t0}));
  // The last, provisional unit stays open however long it stands.
  EXPECT_TRUE(chunker.accept(lineA, u"", line, t0 + 5s).chunks.empty());

  update = chunker.accept(lineA, line, line, t0 + 6s);
  ASSERT_EQ(update.chunks.size(), 1u);
  EXPECT_EQ(update.chunks[0], (ReadChunk{u"my dear old friend?"_qs, ChunkSource::final, t0}));
  EXPECT_EQ(chunker.readUnits(), 5);
}

TEST(ClauseChunkerRelease, SettleTimeFollowsTheUnchangedPrefix) {
  ClauseChunker chunker;
  chunker.accept(lineA, u"", u"Hello, wor", t0);
  // The comma has stood since t0 even though the line grew.
  auto update = chunker.accept(lineA, u"", u"Hello, world and", t0 + 200ms);
  EXPECT_TRUE(update.chunks.empty());
  EXPECT_EQ(texts(chunker.accept(lineA, u"", u"Hello, world and", t0 + 350ms).chunks),
            QStringList{u"Hello,"_qs});

  // A change early in the line restarts the clock of everything after it.
  ClauseChunker revised;
  revised.accept(lineA, u"", u"Hello, wor", t0);
  revised.accept(lineA, u"", u"Hallo, world and", t0 + 300ms);
  EXPECT_TRUE(revised.accept(lineA, u"", u"Hallo, world and", t0 + 649ms).chunks.empty());
  const auto late = revised.accept(lineA, u"", u"Hallo, world and", t0 + 650ms);
  ASSERT_EQ(late.chunks.size(), 1u);
  EXPECT_EQ(late.chunks[0].firstAppearedAt, t0 + 300ms);

  // A combined character that gains a mark is a changed character.
  ClauseChunker marked;
  marked.accept(lineA, u"", u"Cafes, ok", t0);
  marked.accept(lineA, u"", u"Cafe\u0301s, ok", t0 + 300ms);
  EXPECT_TRUE(marked.accept(lineA, u"", u"Cafe\u0301s, ok", t0 + 400ms).chunks.empty());
  EXPECT_EQ(texts(marked.accept(lineA, u"", u"Cafe\u0301s, ok", t0 + 650ms).chunks),
            QStringList{u"Cafe\u0301s,"_qs});

  // And one that loses its mark, even though the shorter text still has a boundary there.
  ClauseChunker unmarked;
  unmarked.accept(lineA, u"", words(20) + u" cafe\u0301 x"_qs, t0);
  unmarked.accept(lineA, u"", words(20) + u" cafe x"_qs, t0 + 300ms);
  EXPECT_EQ(texts(unmarked.accept(lineA, u"", words(20) + u" cafe x"_qs, t0 + 400ms).chunks),
            QStringList{words(20)});
}

TEST(ClauseChunkerRelease, WideTextReleasesAtAWideFullStopEvenWhenLast) {
  ClauseChunker chunker;
  chunker.accept(lineA, u"", u"今日は、", t0);
  EXPECT_TRUE(chunker.accept(lineA, u"", u"今日は、", t0 + 1s).chunks.empty());
  chunker.accept(lineA, u"", u"今日は、晴れ。", t0 + 1s);
  const auto update = chunker.accept(lineA, u"", u"今日は、晴れ。", t0 + 1350ms);
  EXPECT_EQ(texts(update.chunks), QStringList{u"今日は、晴れ。"_qs});
  EXPECT_EQ(update.chunks[0].source, ChunkSource::provisional);
}

TEST(ClauseChunkerRelease, FinalLengthCountsOnlyAPrefixOfTheLine) {
  ClauseChunker chunker;
  // The final text disagrees with the line, so nothing counts as final (nor settles at once).
  EXPECT_TRUE(chunker.accept(lineA, u"Hello there.", u"Hi there.", t0).chunks.empty());
  // A final text that ends inside a character of the line is no prefix of its characters.
  EXPECT_TRUE(chunker.accept(lineB, u"Ok done ye", u"Ok done ye\u0301.", t0).chunks.empty());
  EXPECT_FALSE(chunker.units().front().isFinal);
  chunker.accept(lineB, u"Ok done", u"Ok done ye\u0301.", t0);
  EXPECT_TRUE(chunker.units()[1].isFinal);
  EXPECT_FALSE(chunker.units()[2].isFinal);
}

TEST(ClauseChunkerLongCut, CutsSettledRunsWithoutBoundary) {
  {
    // 25 words, the last still changing: the first 24 go as one chunk.
    ClauseChunker chunker;
    chunker.accept(lineA, u"", words(25), t0);
    const auto update = chunker.accept(lineA, u"", words(25) + u"x"_qs, t0 + 350ms);
    EXPECT_EQ(texts(update.chunks), QStringList{words(24)});
    EXPECT_EQ(chunker.readUnits(), 24);
  }
  {
    // 20 settled words, the last unpunctuated: it stays open, leaving 19, too few.
    ClauseChunker chunker;
    chunker.accept(lineA, u"", words(20), t0);
    EXPECT_TRUE(chunker.accept(lineA, u"", words(20), t0 + 1s).chunks.empty());
    EXPECT_EQ(texts(chunker.accept(lineA, u"", words(21), t0 + 1s).chunks), QStringList{words(20)});
  }
  {
    // Wide text counts characters: 21 settled, the first 20 go.
    const QString wide = u"一二三四五六七八九十一二三四五六七八九十百"_qs;
    ClauseChunker chunker;
    chunker.accept(lineA, u"", wide, t0);
    const auto update = chunker.accept(lineA, u"", wide, t0 + 350ms);
    EXPECT_EQ(texts(update.chunks), QStringList{wide.first(20)});
  }
  {
    // A boundary right after the settled run releases the group itself later.
    ClauseChunker chunker;
    chunker.accept(lineA, u"", words(22), t0);
    const auto update = chunker.accept(lineA, u"", words(22) + u" more, so"_qs, t0 + 350ms);
    EXPECT_TRUE(update.chunks.empty());
    EXPECT_EQ(texts(chunker.accept(lineA, u"", words(22) + u" more, so"_qs, t0 + 700ms).chunks),
              QStringList{words(22) + u" more,"_qs});
  }
  {
    // A final line ending in a number with a full stop: the number stays open.
    ClauseChunker chunker;
    const QString number = words(21) + u" 7."_qs;
    EXPECT_EQ(texts(chunker.accept(lineA, number, number, t0).chunks), QStringList{words(21)});
  }
}

TEST(ClauseChunkerRevision, ReportsChangedReadWordsOncePerSpelling) {
  ClauseChunker chunker;
  chunker.accept(lineA, u"", u"One two three, four", t0);
  ASSERT_EQ(texts(chunker.accept(lineA, u"", u"One two three, four", t0 + 350ms).chunks),
            QStringList{u"One two three,"_qs});

  auto update = chunker.accept(lineA, u"One too", u"One too three, four five", t0 + 400ms);
  EXPECT_EQ(update.mismatch, (Mismatch{3, 2}));
  EXPECT_TRUE(update.chunks.empty());
  // The same revision again: nothing new to report.
  update = chunker.accept(lineA, u"One too", u"One too three, four five", t0 + 500ms);
  EXPECT_FALSE(update.mismatch);
  // Back to what was read: in agreement again, and what was read is not read twice.
  update = chunker.accept(lineA, u"", u"One two three, four five six.", t0 + 600ms);
  EXPECT_FALSE(update.mismatch);
  update = chunker.accept(lineA, u"", u"One two three, four five six. Yes", t0 + 1s);
  EXPECT_EQ(texts(update.chunks), QStringList{u"four five six."_qs});
  EXPECT_EQ(chunker.readUnits(), 6);

  // A line that shrinks below what was read disagrees, and releases nothing until it grows past.
  update = chunker.accept(lineA, u"", u"One two", t0 + 2s);
  EXPECT_EQ(update.mismatch, (Mismatch{6, 0}));
  update = chunker.accept(lineA, u"", u"One two", t0 + 3s);
  EXPECT_FALSE(update.mismatch);
  EXPECT_TRUE(update.chunks.empty());
}

TEST(ClauseChunkerLine, NewLineStartsOverAndSkipReadsNothingOfTheOldText) {
  ClauseChunker chunker;
  chunker.accept(lineA, u"Yes. No.", u"Yes. No.", t0);
  EXPECT_EQ(chunker.readUnits(), 2);
  const auto update = chunker.accept(lineB, u"Yes.", u"Yes.", t0 + 1s);
  EXPECT_EQ(texts(update.chunks), QStringList{u"Yes."_qs});
  EXPECT_EQ(chunker.line(), lineB);

  ClauseChunker skipping;
  skipping.accept(lineA, u"", u"One two three, four", t0);
  skipping.skipToEnd();
  auto after = skipping.accept(lineA, u"", u"One two three, four", t0 + 1s);
  EXPECT_TRUE(after.chunks.empty());
  EXPECT_FALSE(after.mismatch);
  after = skipping.accept(lineA, u"One two three, four five six seven.",
                          u"One two three, four five six seven.", t0 + 2s);
  EXPECT_EQ(texts(after.chunks), QStringList{u"five six seven."_qs});
}

TEST(ClauseChunkerLine, UnitsKeepWhenTheyFirstAppeared) {
  ClauseChunker chunker;
  chunker.accept(lineA, u"", u"a b", t0);
  chunker.accept(lineA, u"", u"a bc d", t0 + 1s);
  const std::vector<Instant> expected{t0, t0 + 1s, t0 + 1s};
  EXPECT_EQ(chunker.appearedAt(), expected);
  EXPECT_EQ(chunker.unitTexts(), (QStringList{u"a"_qs, u"bc"_qs, u"d"_qs}));
}

TEST(ClauseReadPlan, CommitReadsWhatTheLiveLineDidNotReach) {
  const QUuid seg1 = QUuid::fromString(u"{00000000-0000-0000-0000-000000000101}");
  const QUuid seg2 = QUuid::fromString(u"{00000000-0000-0000-0000-000000000102}");

  ClauseReadPlan plan;
  plan.accept({lineA, u"One two three, four five"_qs, std::nullopt}, t0);
  EXPECT_EQ(plan.chunker().readUnits(), 3);

  const auto chunk = plan.commit(seg1, u"One two three, four five.", t0 + 1s);
  EXPECT_EQ(chunk, (ReadChunk{u"four five."_qs, ChunkSource::final, t0 + 1s}));
  EXPECT_EQ(plan.committedUnits(), 5);
  // Taken once only.
  EXPECT_EQ(plan.commit(seg1, u"One two three, four five.", t0 + 2s), std::nullopt);
  EXPECT_EQ(plan.committedUnits(), 5);

  // Fully read live: nothing to add, but the pairing moves on.
  plan.accept({lineA, u"One two three, four five. Six seven eight."_qs, std::nullopt}, t0 + 2s);
  EXPECT_EQ(plan.commit(seg2, u" Six seven eight. ", t0 + 3s), std::nullopt);
  EXPECT_EQ(plan.committedUnits(), 8);

  // After forgetting, the same segment is taken again.
  plan.forgetHandled();
  EXPECT_TRUE(plan.handled().isEmpty());
  plan.accept({lineB, u""_qs, std::nullopt}, t0 + 4s);
  EXPECT_EQ(plan.committedUnits(), 0);
  EXPECT_EQ(plan.commit(seg2, u" Six seven eight. ", t0 + 5s),
            (ReadChunk{u"Six seven eight."_qs, ChunkSource::final, t0 + 5s}));
}

TEST(ClauseReadPlan, CommitPairsWithTheLiveUnitsAndTheirAppearance) {
  const QUuid seg = QUuid::fromString(u"{00000000-0000-0000-0000-000000000201}");
  ClauseReadPlan plan;
  // The live line carries a word the committed sentence lacks.
  plan.accept({lineA, u"Well one two three, four five"_qs, std::nullopt}, t0);
  EXPECT_EQ(plan.chunker().readUnits(), 4);
  EXPECT_EQ(plan.commit(seg, u"one two three, four five.", t0 + 1s),
            (ReadChunk{u"four five."_qs, ChunkSource::final, t0 + 1s}));
  EXPECT_EQ(plan.committedUnits(), 6);

  // The last committed unit matches the live one: the lag counts from when it appeared.
  ClauseReadPlan matching;
  matching.accept({lineA, u"Alpha beta, gamma"_qs, u"Alpha beta, gamma delta."_qs, std::nullopt},
                  t0);
  const auto chunk = matching.commit(seg, u"Alpha beta, gamma delta.", t0 + 2s);
  EXPECT_EQ(chunk, (ReadChunk{u"Alpha beta, gamma delta."_qs, ChunkSource::final, t0}));

  // Nothing to pair with: all of it, from the commit's instant.
  ClauseReadPlan empty;
  const QUuid blank = QUuid::fromString(u"{00000000-0000-0000-0000-000000000202}");
  EXPECT_EQ(empty.commit(blank, u"  \u3000 ", t0), std::nullopt);
  EXPECT_TRUE(empty.handled().contains(blank));
  EXPECT_EQ(empty.committedUnits(), 0);
  EXPECT_EQ(empty.commit(seg, u" Hello there. ", t0 + 3s),
            (ReadChunk{u"Hello there."_qs, ChunkSource::final, t0 + 3s}));
}

TEST(ClauseReadPlan, SkipLineReadsOnlyWhatFollows) {
  ClauseReadPlan plan;
  plan.accept({lineA, u"One two three, four"_qs, std::nullopt}, t0);
  EXPECT_EQ(plan.chunker().readUnits(), 3);
  plan.skipLine();
  EXPECT_EQ(plan.chunker().readUnits(), 4);
  const auto update = plan.accept({lineA, u"One two three, four"_qs, std::nullopt}, t0 + 1s);
  EXPECT_TRUE(update.chunks.empty());
  EXPECT_FALSE(update.mismatch);
}

TEST(ChunkSourceText, RoundTrips) {
  EXPECT_EQ(toString(ChunkSource::provisional), u"provisional");
  EXPECT_EQ(fromString<ChunkSource>(u"final"), ChunkSource::final);
  EXPECT_EQ(fromString<ChunkSource>(u"Final"), std::nullopt);
}

}  // namespace
}  // namespace quor
