#include "QuorRealtime/transcript/transcript_assembler.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using namespace quor;

// Identifiers 1, 2, 3... so the order in which they are drawn shows.
TranscriptAssembler::MakeID counter() {
  auto n = std::make_shared<uint>(0);
  return [n] { return QUuid(++*n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); };
}
QUuid id(uint n) { return QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

// Token builder: orig("Hello").at(0, 400).by("1").
struct Tok {
  TranscriptToken t;
  Tok& at(std::int64_t start, std::int64_t end) {
    t.startMs = start;
    t.endMs = end;
    return *this;
  }
  Tok& by(const char* speaker) {
    t.speaker = QString::fromUtf8(speaker);
    return *this;
  }
  Tok& lang(const char* code) {
    t.language = LanguageCode(code);
    return *this;
  }
  Tok& provisional() {
    t.isFinal = false;
    return *this;
  }
  operator TranscriptToken() const { return t; }  // NOLINT(google-explicit-constructor)
};
Tok orig(const char* text) { return {{QString::fromUtf8(text), true, TokenKind::original}}; }
Tok tr(const char* text) { return {{QString::fromUtf8(text), true, TokenKind::translation}}; }

class Assembler : public ::testing::Test {
 protected:
  TranscriptAssembler a{counter()};
};

TEST_F(Assembler, TranslatedSentenceCommitsWithTheRecognisedOne) {
  EXPECT_EQ(a.liveTranslationID(), id(1));
  const auto u = a.ingest({orig("Hello").at(100, 400).lang("en").by("1"),
                           orig(" world.").at(400, 900), tr("Hallo").lang("de"), tr(" Welt.")},
                          0);
  ASSERT_EQ(u.committed.size(), 1);
  const TranscriptSegment expected{id(2),
                                   u"1"_qs,
                                   {u"Hello world."_qs, LanguageCode("en")},
                                   CaptionText{u"Hallo Welt."_qs, LanguageCode("de")},
                                   100,
                                   900};
  EXPECT_EQ(u.committed[0], expected);
  EXPECT_TRUE(a.finalOriginal().isEmpty());
  EXPECT_TRUE(a.finalTranslation().isEmpty());
  EXPECT_EQ(u.liveTranslation.id, id(3));
  EXPECT_EQ(u.live, std::nullopt);
}

TEST_F(Assembler, PairsSentences) {
  // Two recognised sentences, one translated: the first goes, the second stays with its start.
  auto u = a.ingest({orig("One.").at(0, 500), orig(" Two.").at(600, 1000), tr("Eins.")}, 0);
  ASSERT_EQ(u.committed.size(), 1);
  EXPECT_EQ(u.committed[0].original.text, u"One."_qs);
  EXPECT_EQ(u.committed[0].translation->text, u"Eins."_qs);
  EXPECT_EQ(a.finalOriginal(), u" Two."_qs);
  EXPECT_EQ(a.firstStartMs(), 0);

  // Translation ahead of the recognised text: one segment with both sentences joined.
  TranscriptAssembler b{counter()};
  u = b.ingest({orig("und dann").at(0, 500), tr("First."), tr(" Second. Rest")}, 0);
  ASSERT_EQ(u.committed.size(), 1);
  EXPECT_EQ(u.committed[0].original.text, u"und dann"_qs);
  EXPECT_EQ(u.committed[0].translation->text, u"First. Second."_qs);
  EXPECT_EQ(b.finalTranslation(), u"Rest"_qs);
  EXPECT_EQ(b.firstStartMs(), std::nullopt);

  // No complete translated sentence: nothing, however complete the recognised text is.
  TranscriptAssembler c{counter()};
  u = c.ingest({orig("A. B. C."), tr("Ein")}, 0);
  EXPECT_TRUE(u.committed.isEmpty());
  EXPECT_EQ(u.liveTranslation, LiveTranslation(id(1), u"Ein"_qs, u"Ein"_qs, std::nullopt));
}

TEST_F(Assembler, SpeakerChangeCommitsUnderTheOldSpeaker) {
  a.ingest({orig("Hi there").by("1").lang("en"), tr("Hallo").lang("de")}, 0);
  auto u = a.ingest({orig(" you").by("2")}, 0);
  ASSERT_EQ(u.committed.size(), 1);
  EXPECT_EQ(u.committed[0].speaker, u"1"_qs);
  EXPECT_EQ(u.committed[0].original, (CaptionText{u"Hi there"_qs, LanguageCode("en")}));
  // The languages are cleared and the new speaker's text starts afresh.
  ASSERT_TRUE(u.live.has_value());
  EXPECT_EQ(*u.live, (LiveLine{u"2"_qs, {u"you"_qs, std::nullopt}, {}}));

  // Nothing pending: only the speaker switches.
  TranscriptAssembler b{counter()};
  b.ingest({orig("").by("1").provisional()}, 0);
  u = b.ingest({orig("x").by("3").provisional()}, 0);
  EXPECT_TRUE(u.committed.isEmpty());
  EXPECT_EQ(b.currentSpeaker(), u"3"_qs);
}

// A line spoken only provisionally so far is in its own tokens' language, not in the one the
// last committed line left: after a sentence commit the kept languages are the previous line's.
TEST_F(Assembler, LiveLineTakesTheLanguageOfItsOwnTokens) {
  struct Row {
    const char* name;
    QList<TranscriptToken> next;
    std::optional<LanguageCode> original;
    std::optional<LanguageCode> translation;
  };
  const Row rows[] = {
      {"another speaker, provisional",
       {orig("That works").by("1").lang("en").provisional(),
        tr("Như vậy").by("1").lang("vi").provisional()},
       LanguageCode("en"),
       LanguageCode("vi")},
      {"the same speaker, provisional",
       {orig("Ja").by("2").lang("de").provisional()},
       LanguageCode("de"),
       LanguageCode("en")},
      {"final text leads",
       {orig("Da").by("2").lang("vi"), orig(" ja").by("2").lang("de").provisional()},
       LanguageCode("vi"),
       LanguageCode("en")},
      {"provisional without a language",
       {orig("hm").by("1").provisional()},
       LanguageCode("vi"),
       LanguageCode("en")},
  };
  for (const auto& row : rows) {
    TranscriptAssembler b{counter()};
    // Speaker 2 in Vietnamese, committed by its translated sentence: nothing is left pending.
    auto u = b.ingest(
        {orig("Dạ, em gửi ngay.").by("2").lang("vi"), tr("Sure, right away.").by("2").lang("en")},
        0);
    ASSERT_EQ(u.committed.size(), 1) << row.name;
    u = b.ingest(row.next, 0);
    ASSERT_TRUE(u.live.has_value()) << row.name;
    EXPECT_EQ(u.live->original.language, row.original) << row.name;
    EXPECT_EQ(u.live->translation.language, row.translation) << row.name;
  }
  // Once the line has final text, that text's language is the line's, and the segment's.
  a.ingest({orig("Dạ.").by("2").lang("vi"), tr("Yes.").by("2").lang("en")}, 0);
  a.ingest({orig("That").by("1").lang("en").provisional()}, 0);
  const auto u = a.ingest({orig("That works.").by("1").lang("en"), tr("Được.").lang("vi")}, 0);
  ASSERT_EQ(u.committed.size(), 1);
  EXPECT_EQ(u.committed[0].original.language, LanguageCode("en"));
  EXPECT_EQ(u.committed[0].translation->language, LanguageCode("vi"));
}

TEST_F(Assembler, PauseOfTwoSecondsCommits) {
  struct Row {
    std::int64_t gap;
    bool recognisedPending;
    bool commits;
  };
  const Row rows[] = {{2'000, true, true}, {1'999, true, false}, {5'000, false, false}};
  for (const auto& row : rows) {
    TranscriptAssembler b{counter()};
    if (row.recognisedPending) {
      b.ingest({orig("first").at(0, 1'000)}, 0);
    } else {
      b.ingest({orig("first.").at(0, 1'000), tr("erst.")}, 0);  // commits; the end is kept
      b.ingest({tr("nur")}, 0);
    }
    const auto u = b.ingest({orig(" next").at(1'000 + row.gap, 3'500 + row.gap)}, 0);
    EXPECT_EQ(u.committed.size(), row.commits ? 1 : 0) << row.gap;
    if (row.commits) {
      EXPECT_EQ(u.committed[0].original.text, u"first"_qs);
      EXPECT_EQ(b.firstStartMs(), 1'000 + row.gap);
    }
  }
}

TEST_F(Assembler, SegmentTimesFollowTheOffset) {
  a.ingest({orig("later").at(1'500, 4'200)}, 60'000);
  auto flushed = a.flush();
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_EQ(flushed[0].startMs, 61'500);
  EXPECT_EQ(flushed[0].endMs, 64'200);

  TranscriptAssembler b{counter()};
  b.ingest({orig("untimed")}, 7'000);
  flushed = b.flush();
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_EQ(flushed[0].startMs, 7'000);
  EXPECT_EQ(flushed[0].endMs, 7'000);
}

TEST_F(Assembler, LineAcrossAStreamChangeKeepsItsStart) {
  // Begun 58 s into the first stream, finished 1.2 s into the next one (offset 60 s).
  a.ingest({orig("It started").at(58'000, 59'500)}, 0);
  const auto u = a.ingest({orig(" here.").at(200, 1'200), tr("Es begann hier.")}, 60'000);
  ASSERT_EQ(u.committed.size(), 1);
  EXPECT_EQ(u.committed[0].startMs, 58'000);
  EXPECT_EQ(u.committed[0].endMs, 61'200);
}

TEST_F(Assembler, ExtremeServiceTimesSaturate) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  a.ingest({orig("far").at(kMax - 10, kMax)}, 5'000);
  auto flushed = a.flush();
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_EQ(flushed[0].startMs, kMax);
  EXPECT_EQ(flushed[0].endMs, kMax);

  // The pause test across the whole range neither wraps nor traps.
  TranscriptAssembler b{counter()};
  b.ingest({orig("early").at(kMin, kMin)}, 0);
  const auto u = b.ingest({orig(" late").at(kMax, kMax)}, 0);
  ASSERT_EQ(u.committed.size(), 1);
  EXPECT_LE(u.committed[0].startMs, u.committed[0].endMs);
}

TEST_F(Assembler, SegmentNeverEndsBeforeItStarts) {
  // The kept end of an earlier line lies before a start that brings no end of its own.
  a.ingest({orig("one.").at(0, 1'000), tr("eins.")}, 0);
  a.ingest({orig("two").at(1'500, 1'200)}, 0);
  const auto flushed = a.flush();
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_EQ(flushed[0].startMs, 1'500);
  EXPECT_EQ(flushed[0].endMs, 1'500);
}

TEST_F(Assembler, ProvisionalTextLivesOneBatch) {
  auto u = a.ingest(
      {orig("Guten").at(0, 300), orig(" Tag").provisional(), tr("Good"), tr(" day").provisional()},
      0);
  EXPECT_TRUE(u.committed.isEmpty());
  EXPECT_EQ(u.liveTranslation.text, u"Good"_qs);
  EXPECT_EQ(u.liveTranslation.provisional, u"Good day"_qs);
  ASSERT_TRUE(u.live.has_value());
  EXPECT_EQ(u.live->original.text, u"Guten Tag"_qs);
  EXPECT_EQ(u.live->translation.text, u"Good day"_qs);

  u = a.ingest({}, 0);
  EXPECT_TRUE(u.committed.isEmpty());
  EXPECT_EQ(u.liveTranslation.provisional, u"Good"_qs);
  EXPECT_EQ(u.live->original.text, u"Guten"_qs);
  EXPECT_EQ(a.firstStartMs(), 0);

  // Only provisional text: the live line shows it, nothing is pending.
  TranscriptAssembler b{counter()};
  u = b.ingest({tr("maybe").provisional()}, 0);
  EXPECT_EQ(u.liveTranslation.provisional, u"maybe"_qs);
  EXPECT_EQ(u.liveTranslation.text, QString());
  EXPECT_TRUE(b.flush().isEmpty());
}

// The next sentence's first word comes without a space after a sentence still waiting for its
// translation: the live line and the committed sentences are parted by one.
TEST_F(Assembler, NextSentenceAfterAWaitingOneIsSpaced) {
  a.ingest({orig("Talk").at(0, 200), orig(" to you"), orig(" soon"), orig(".")}, 0);
  auto u = a.ingest({orig("Good").provisional()}, 0);
  ASSERT_TRUE(u.live.has_value());
  EXPECT_EQ(u.live->original.text, u"Talk to you soon. Good"_qs);
  a.ingest({orig("Good").at(1000, 1200), orig(" morning"), orig(".")}, 0);
  u = a.ingest({tr("Bye."), tr(" Hello.")}, 0);
  ASSERT_EQ(u.committed.size(), 2);
  EXPECT_EQ(u.committed[0].original.text, u"Talk to you soon."_qs);
  EXPECT_EQ(u.committed[1].original.text, u"Good morning."_qs);
}

TEST_F(Assembler, FlushAndReset) {
  a.ingest({orig("pending"), orig(" more").provisional(), tr("offen")}, 0);
  const auto flushed = a.flush();
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_EQ(flushed[0].original.text, u"pending"_qs);
  EXPECT_EQ(flushed[0].translation->text, u"offen"_qs);
  EXPECT_TRUE(a.flush().isEmpty());
  EXPECT_EQ(a.ingest({}, 0).live, std::nullopt);

  // White space only: nothing to commit and the live-translation id stays.
  TranscriptAssembler b{counter()};
  b.ingest({orig("  "), tr(" ")}, 0);
  EXPECT_TRUE(b.flush().isEmpty());
  EXPECT_EQ(b.liveTranslationID(), id(1));

  // Reset drops what is pending and draws the next id from the same source.
  b.ingest({orig("dropped").at(0, 10).by("1")}, 3'000);
  b.reset();
  EXPECT_EQ(b.liveTranslationID(), id(2));
  EXPECT_TRUE(b.flush().isEmpty());
  EXPECT_EQ(b.currentSpeaker(), std::nullopt);
  EXPECT_EQ(b.lastEndMs(), std::nullopt);
  EXPECT_EQ(b.streamOffsetMs(), 0);
}

}  // namespace
