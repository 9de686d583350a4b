/*
 * Checks how a conversation and the current transcript lines become one request to the assistant.
 * prepareTurn groups stored records into answered turns, keeps the newest within the history
 * limits, picks the lines and the focus not sent before, and renders them within a budget. When
 * the contexts together grow too large, it cuts the oldest first and returns the cuts;
 * applyTrimmedTurns writes them back to the records so that the next turn starts from them.
 * Further tests cover the helpers that format, fit and render lines.
 */
#include "core/assistant/assistant_turn_builder.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace quor;
using Builder = AssistantTurnBuilder;
using Role = AssistantMessageRecord::Role;

namespace {

// Plain ASCII, so n is the length in UTF-16 units as well as in characters, and a limit can be hit
// exactly.
QString units(qsizetype n, char c = 'x') { return QString(n, QLatin1Char(c)); }

AssistantMessageRecord user(const QString& id, const QString& content,
                            std::optional<AssistantTurnContext> ctx = std::nullopt) {
  return {id, Role::user, content, std::move(ctx), false};
}

AssistantMessageRecord answer(const QString& content, bool notice = false) {
  return {u"a"_qs, Role::assistant, content, std::nullopt, notice};
}

AssistantContextLine line(const QString& id, const QString& text) { return {id, text}; }

// Context with `count` lines of 999 units, so that k lines render to 1000k - 1 units.
AssistantTurnContext blockContext(const QString& prefix, int count,
                                  std::optional<QString> focus = std::nullopt) {
  AssistantTurnContext ctx;
  for (int i = 0; i < count; ++i) {
    ctx.lineIds.push_back(prefix + QString::number(i));
    ctx.lines.push_back(units(999, 'a' + char(i % 26)));
  }
  ctx.focus = std::move(focus);
  return ctx;
}

// std::get throws if the item holds the other kind, so a wrong order of question and answer fails
// the test.
const auto& userItem(const AssistantHistoryItem& item) {
  return std::get<AssistantHistoryItem::User>(item.value);
}
const auto& assistantItem(const AssistantHistoryItem& item) {
  return std::get<AssistantHistoryItem::Assistant>(item.value);
}

}  // namespace

TEST(TurnGrouping, OnlyAnsweredTurnsGoIntoTheHistory) {
  const QList<AssistantMessageRecord> records = {
      answer(u"before any question"_qs),
      user(u"u1"_qs, u"first?"_qs),
      answer(u" part one "_qs),
      answer(u"a notice"_qs, true),
      answer(u" \n \n"_qs),
      answer(u"part two"_qs),
      user(u"u2"_qs, u"only blank answers"_qs),
      answer(u"\u3000"_qs),
      user(u"u3"_qs, u"unanswered"_qs),
  };
  // An answer with no question before it, notices and blank answers are left out, and a question
  // with no answer left after that does not make a turn. The ideographic space in u2's answer
  // counts as blank.
  const auto turn = Builder::prepareTurn(records, {}, std::nullopt);
  ASSERT_EQ(turn.history.size(), 2);
  EXPECT_EQ(userItem(turn.history[0]).content, u"first?");
  EXPECT_EQ(userItem(turn.history[0]).transcriptContext, u"");
  EXPECT_TRUE(userItem(turn.history[0]).imageIds.isEmpty());
  // Answers go out as stored, joined with two line feeds.
  EXPECT_EQ(assistantItem(turn.history[1]).content, u" part one \n\npart two");
  EXPECT_EQ(turn.keptUserMessageIds, QStringList{u"u1"_qs});
  EXPECT_TRUE(turn.turnContext.continued);
}

TEST(HistoryLimits, DropTurnsAtTheirEdges) {
  struct Row {
    const char* name;
    QList<AssistantMessageRecord> records;
    QStringList kept;
  };
  // The first two rows test the limit on one question, the last two the limit on the whole
  // content. Answers of 97,000 and 998 units are joined by two line feeds into 98,000; with 999
  // the total is one unit over, and the oldest turn goes as a whole.
  const Row rows[] = {
      {"question of 32000 units stays",
       {user(u"u1"_qs, units(32'000)), answer(u"a"_qs)},
       {u"u1"_qs}},
      {"question of 32001 units drops its turn",
       {user(u"u1"_qs, units(32'001)), answer(u"a"_qs), user(u"u2"_qs, u"q"_qs), answer(u"a"_qs)},
       {u"u2"_qs}},
      // 30000 + 98000 twice is 256000; two answers count with their separator.
      {"content of 256000 units stays",
       {user(u"u1"_qs, units(30'000)), answer(units(97'000)), answer(units(998)),
        user(u"u2"_qs, units(30'000)), answer(units(98'000))},
       {u"u1"_qs, u"u2"_qs}},
      {"content of 256001 units drops the oldest",
       {user(u"u1"_qs, units(30'000)), answer(units(97'000)), answer(units(999)),
        user(u"u2"_qs, units(30'000)), answer(units(98'000))},
       {u"u2"_qs}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Builder::prepareTurn(r.records, {}, std::nullopt).keptUserMessageIds, r.kept)
        << r.name;
  }
}

TEST(HistoryLimits, KeepAtMostOneHundredTurns) {
  for (int count : {100, 101}) {
    QList<AssistantMessageRecord> records;
    for (int i = 0; i < count; ++i) {
      records.push_back(user(u"u"_qs + QString::number(i), u"q"_qs));
      records.push_back(answer(u"a"_qs));
    }
    const auto turn = Builder::prepareTurn(records, {}, std::nullopt);
    // Each turn gives a question and an answer, so 100 turns are 200 items. With 101 turns the
    // oldest, u0, is dropped and u1 comes first.
    EXPECT_EQ(turn.history.size(), 200) << count;
    EXPECT_EQ(turn.keptUserMessageIds.front(), u"u"_qs + QString::number(count - 100)) << count;
  }
}

TEST(NewLines, LinesOfAnsweredTurnsAreNotOfferedAgain) {
  // u1 was answered but drops out of the history for its length; its lines still count as sent.
  // u3 got no answer, so its lines are offered again.
  const QList<AssistantMessageRecord> records = {
      user(u"u1"_qs, units(32'001), AssistantTurnContext{{u"L1"_qs}, {}, std::nullopt, false}),
      answer(u"a"_qs),
      user(u"u2"_qs, u"q"_qs, AssistantTurnContext{{u"L2"_qs}, {}, std::nullopt, true}),
      answer(u"a"_qs),
      user(u"u3"_qs, u"q"_qs, AssistantTurnContext{{u"L3"_qs}, {}, std::nullopt, true}),
  };
  const QList<AssistantContextLine> lines = {line(u"L1"_qs, u"one"_qs), line(u"L2"_qs, u"two"_qs),
                                             line(u"L3"_qs, u"three"_qs),
                                             line(u"L4"_qs, u"four"_qs)};
  // Lines are matched by id against the contexts of answered turns, whether or not the turn stays
  // in the history. That leaves L3 and L4.
  const auto turn = Builder::prepareTurn(records, lines, std::nullopt);
  EXPECT_EQ(turn.turnContext.lineIds, (QStringList{u"L3"_qs, u"L4"_qs}));
  EXPECT_EQ(turn.turnContext.lines, (QStringList{u"three"_qs, u"four"_qs}));
  EXPECT_EQ(turn.transcriptContext, Builder::continuedHeading + u"three\nfour"_qs);
}

TEST(NewLines, HeadingOnlyWhenAnEarlierTurnIsKept) {
  const QList<AssistantContextLine> lines = {line(u"L1"_qs, u"one"_qs)};
  const auto first = Builder::prepareTurn({}, lines, std::nullopt);
  EXPECT_EQ(first.transcriptContext, u"one");
  EXPECT_FALSE(first.turnContext.continued);
  EXPECT_TRUE(first.history.isEmpty());

  const auto nothing =
      Builder::prepareTurn({user(u"u1"_qs, u"q"_qs), answer(u"a"_qs)}, {}, std::nullopt);
  // continued is set because a turn is kept, but with no lines and no focus the heading is not
  // sent on its own.
  EXPECT_EQ(nothing.transcriptContext, u"");
  EXPECT_TRUE(nothing.turnContext.continued);

  const auto both =
      Builder::prepareTurn({user(u"u1"_qs, u"q"_qs), answer(u"a"_qs)}, lines, u"Original: f"_qs);
  EXPECT_EQ(both.transcriptContext,
            Builder::continuedHeading + u"one\n\nFocus line:\nOriginal: f"_qs);
}

TEST(Focus, IsNotSentTwiceForTheSameLine) {
  // Both strings show the same text, with "é" as one code point here and as "e" plus a combining
  // accent below; a comparison by units would see them as different.
  const QString composed = u"Original: caf\u00E9"_qs;
  const QString decomposed = u"Original: cafe\u0301"_qs;
  const auto withFocus = [](std::optional<QString> focus) {
    return AssistantTurnContext{{}, {}, std::move(focus), false};
  };
  const QList<AssistantMessageRecord> records = {
      user(u"u1"_qs, u"q"_qs, withFocus(composed)),
      answer(u"a"_qs),
      // The newest kept turn without a focus does not hide the one before.
      user(u"u2"_qs, u"q"_qs),
      answer(u"a"_qs),
      // An unanswered turn's focus does not count.
      user(u"u3"_qs, u"q"_qs, withFocus(u"Original: other"_qs)),
  };
  struct Row {
    const char* name;
    QList<AssistantMessageRecord> records;
    std::optional<QString> focus;
    std::optional<QString> sent;
  };
  // The new focus is compared with the last one of an answered turn, here u1's. "Original: other"
  // is therefore sent although u3 carried it, and an empty focus is treated like none.
  const Row rows[] = {
      {"same focus", records, composed, std::nullopt},
      {"canonically equivalent focus", records, decomposed, std::nullopt},
      {"different focus", records, u"Original: other"_qs, u"Original: other"_qs},
      {"first focus of the conversation", {}, composed, composed},
      {"no focus", records, std::nullopt, std::nullopt},
      {"empty focus", {}, u""_qs, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Builder::prepareTurn(r.records, {}, r.focus).turnContext.focus, r.sent) << r.name;
  }
}

TEST(ContextBudget, SendsTheNewestLinesThatFitButListsEveryId) {
  QList<AssistantContextLine> lines;
  for (int i = 0; i < 70; ++i) lines.push_back(line(QString::number(i), units(999)));
  const auto turn = Builder::prepareTurn({}, lines, std::nullopt);
  // 64 lines are 64 × 999 units and 63 line feeds; a 65th would bring them to 64,999. The ids of
  // the six oldest lines are listed although their text is not sent, so they are not offered again
  // once this turn is answered.
  EXPECT_EQ(turn.turnContext.lineIds.size(), 70);
  ASSERT_EQ(turn.turnContext.lines.size(), 64);  // 64 lines render to 63,999 units
  EXPECT_EQ(turn.transcriptContext.size(), 63'999);

  // Heading and focus take their room from the lines, never the other way round.
  const auto focused =
      Builder::prepareTurn({user(u"u"_qs, u"q"_qs), answer(u"a"_qs)}, lines, units(1000));
  const qsizetype rendered = focused.transcriptContext.size();
  EXPECT_LE(rendered, Builder::contextBudget);
  EXPECT_EQ(focused.turnContext.lines.size(), 62);
  EXPECT_EQ(focused.turnContext.focus, units(1000));
}

TEST(FitLines, KeepsTheNewestLinesWithinTheBudget) {
  const QStringList lines = {u"aaaa"_qs, u"bbbb"_qs, u"cccc"_qs};  // all three render to 14
  struct Row {
    const char* name;
    std::optional<QString> focus;
    bool continued;
    qsizetype budget;
    QStringList expected;
  };
  // Whole lines are dropped from the oldest end: "bbbb" and "cccc" need 4 + 1 + 4 = 9, so a budget
  // of 13 holds these two and no part of the first. A budget of zero or below gives an empty list.
  const Row rows[] = {
      {"all fit exactly", std::nullopt, false, 14, lines},
      {"one unit short", std::nullopt, false, 13, {u"bbbb"_qs, u"cccc"_qs}},
      {"only the newest", std::nullopt, false, 4, {u"cccc"_qs}},
      {"none", std::nullopt, false, 3, {}},
      {"zero budget", std::nullopt, false, 0, {}},
      {"negative budget", std::nullopt, false, -5, {}},
      // heading (49) + 4 fits 53, not 52
      {"heading counts", std::nullopt, true, 53, {u"cccc"_qs}},
      {"heading leaves none", std::nullopt, true, 52, {}},
      // 4 + 2 + 12 + 1
      {"focus counts", u"f"_qs, false, 19, {u"cccc"_qs}},
      {"focus longer than the budget", units(30), false, 20, {}},
  };
  for (const Row& r : rows) {
    const auto fitted = Builder::fitLines(lines, r.focus, r.continued, r.budget);
    EXPECT_EQ(fitted, r.expected) << r.name;
    // render leaves the heading out when there are no lines, so the two lengths are compared only
    // where lines were kept.
    if (!fitted.isEmpty()) {
      EXPECT_EQ(Builder::renderedLength(fitted, r.focus, r.continued),
                Builder::render(fitted, r.focus, r.continued).size())
          << r.name;
    }
  }
}

TEST(Render, JoinsLinesAndFocus) {
  // The heading needs at least one line, even when continued is set and a focus follows; an empty
  // focus is the same as none.
  EXPECT_EQ(Builder::render({}, std::nullopt, true), u"");
  EXPECT_EQ(Builder::render({}, u""_qs, true), u"");
  EXPECT_EQ(Builder::render({}, u"F"_qs, true), u"Focus line:\nF");
  EXPECT_EQ(Builder::render({u"a"_qs, u"b"_qs}, u"F"_qs, false), u"a\nb\n\nFocus line:\nF");
  EXPECT_EQ(Builder::render(AssistantTurnContext{{u"ignored"_qs}, {u"a"_qs}, std::nullopt, true}),
            Builder::continuedHeading + u"a"_qs);
}

TEST(HistoryContexts, AreCutOnlyAboveTheBudget) {
  // Current turn: heading + "Original: x" = 60 units; turn A 39,999; turn B fills up to the total.
  const QList<AssistantContextLine> current = {line(u"C"_qs, u"Original: x"_qs)};
  for (const qsizetype total : {64'000, 64'001}) {
    // B's single line is sized so that A, B and the current turn add up to the total exactly:
    // 23,941 units in the first pass, 23,942 in the second.
    AssistantTurnContext b{{u"B0"_qs}, {units(total - 39'999 - 60)}, std::nullopt, false};
    const QList<AssistantMessageRecord> records = {
        user(u"A"_qs, u"q"_qs, blockContext(u"A"_qs, 40)),
        answer(u"a"_qs),
        user(u"B"_qs, u"q"_qs, b),
        answer(u"a"_qs),
    };
    const auto turn = Builder::prepareTurn(records, current, std::nullopt);
    if (total == 64'000) {
      EXPECT_TRUE(turn.trimmedTurns.isEmpty());
      continue;
    }
    // A may keep 32,000 - (64,001 - 39,999) = 7,998 units: its newest 7 lines.
    ASSERT_EQ(turn.trimmedTurns.size(), 1);
    const AssistantTrimmedTurn& cut = turn.trimmedTurns[0];
    EXPECT_EQ(cut.messageId, u"A");
    // The ids are kept whole although the text is cut, because they are what marks the lines as
    // already sent.
    EXPECT_EQ(cut.turnContext.lineIds.size(), 40);
    EXPECT_EQ(cut.turnContext.lines, blockContext(u"A"_qs, 40).lines.mid(33));
    EXPECT_EQ(userItem(turn.history[0]).transcriptContext, Builder::render(cut.turnContext));
    EXPECT_EQ(userItem(turn.history[2]).transcriptContext, Builder::render(b));
    // The current turn is never cut.
    EXPECT_EQ(turn.transcriptContext, Builder::continuedHeading + u"Original: x"_qs);
  }
}

TEST(HistoryContexts, AreCutOldestFirstDownToNothing) {
  // A (10 lines and a focus) can keep nothing; B then keeps what brings the total to 32,000. Z
  // has nothing to cut and is not listed.
  const QList<AssistantMessageRecord> records = {
      user(u"Z"_qs, u"q"_qs),
      answer(u"a"_qs),
      user(u"A"_qs, u"q"_qs, blockContext(u"A"_qs, 10, units(500))),
      answer(u"a"_qs),
      user(u"B"_qs, u"q"_qs, blockContext(u"B"_qs, 54)),
      answer(u"a"_qs),
  };
  const QList<AssistantContextLine> current = {line(u"C"_qs, u"Original: x"_qs)};
  // A renders to 10,513 units, B to 53,999 and the current turn to 60, together 64,572 and over
  // the budget. B and the current turn alone exceed 32,000, so A loses its lines and its focus,
  // and B is cut after it.
  const auto turn = Builder::prepareTurn(records, current, std::nullopt);
  ASSERT_EQ(turn.trimmedTurns.size(), 2);
  EXPECT_EQ(turn.trimmedTurns[0].messageId, u"A");
  EXPECT_EQ(turn.trimmedTurns[0].turnContext,
            (AssistantTurnContext{blockContext(u"A"_qs, 10).lineIds, {}, std::nullopt, false}));
  EXPECT_EQ(turn.trimmedTurns[1].messageId, u"B");
  EXPECT_EQ(turn.trimmedTurns[1].turnContext.lines.size(), 31);  // 60 + 30,999 <= 32,000
  EXPECT_EQ(userItem(turn.history[2]).transcriptContext, u"");

  // The cut sticks: the next turn starts from the cut contexts and cuts nothing more.
  QList<AssistantMessageRecord> stored = records;
  Builder::applyTrimmedTurns(stored, turn.trimmedTurns);
  EXPECT_FALSE(stored[0].turnContext.has_value());
  EXPECT_EQ(stored[2].turnContext, turn.trimmedTurns[0].turnContext);
  EXPECT_EQ(stored[4].turnContext, turn.trimmedTurns[1].turnContext);
  EXPECT_FALSE(stored[3].turnContext.has_value());
  // The stored contexts now come to 31,059 units with the current turn. Cutting starts only above
  // 64,000 but goes down to 32,000, so the conversation can grow for a while before the next cut.
  EXPECT_TRUE(Builder::prepareTurn(stored, current, std::nullopt).trimmedTurns.isEmpty());
}

TEST(ApplyTrimmedTurns, LaterEntryWinsAndOnlyUserRecordsChange) {
  const AssistantTurnContext first{{u"1"_qs}, {}, std::nullopt, false};
  const AssistantTurnContext second{{u"2"_qs}, {}, std::nullopt, false};
  QList<AssistantMessageRecord> records = {user(u"m"_qs, u"q"_qs),
                                           {u"m"_qs, Role::assistant, u"a"_qs, std::nullopt, false},
                                           user(u"other"_qs, u"q"_qs)};
  // The second record has the same id "m", so an update that matched by id alone would change the
  // answer too.
  Builder::applyTrimmedTurns(records, {{u"m"_qs, first}, {u"m"_qs, second}});
  EXPECT_EQ(records[0].turnContext, second);
  EXPECT_FALSE(records[1].turnContext.has_value());
  EXPECT_FALSE(records[2].turnContext.has_value());
}

TEST(ContextLines, FormatEachSegment) {
  const QUuid a = QUuid::fromString(u"6f1c2a7e-0b3d-4c5e-9f8a-1b2c3d4e5f60"_qs);
  const QUuid b = QUuid::createUuid();
  const QUuid c = QUuid::createUuid();
  const QUuid d = QUuid::createUuid();
  const auto segment = [](QUuid id, const QString& original, std::optional<QString> translation) {
    TranscriptSegment s;
    s.id = id;
    s.original.text = original;
    if (translation) s.translation = CaptionText{*translation, LanguageCode{u"vi"_qs}};
    return s;
  };
  const QList<TranscriptSegment> segments = {
      segment(a, u"hello"_qs, u"xin chào"_qs),
      segment(b, u"  "_qs, u"only translated"_qs),
      segment(c, u" \n"_qs, u"\u3000"_qs),
      segment(d, u" spoken "_qs, u"  "_qs),
  };
  // Times in another zone are written in UTC.
  const QDateTime at(QDate(2025, 1, 31), QTime(15, 5, 9, 120), QTimeZone(7 * 3600));
  // Only the first segment has a time, so only its line starts with a timestamp: 15:05:09.120,
  // seven hours ahead of UTC, becomes 08:05:09.120Z.
  const auto lines = Builder::contextLines(
      segments, [&](const QUuid& id) { return id == a ? std::optional(at) : std::nullopt; });
  // Segment c is dropped because both of its texts are blank; b stays for its translation and d
  // for its original.
  ASSERT_EQ(lines.size(), 3);
  // The id is written in upper case and without braces, unlike the default text form of QUuid.
  EXPECT_EQ(lines[0].id, u"6F1C2A7E-0B3D-4C5E-9F8A-1B2C3D4E5F60");
  EXPECT_EQ(lines[0].text,
            u"[2025-01-31T08:05:09.120Z] Original: hello | Translation: xin chào"_qs);
  // A blank original is still written as it is, so its two spaces stand between the label and the
  // separator. A blank translation, as in d, is left out together with its label.
  EXPECT_EQ(lines[1].text, u"Original:    | Translation: only translated"_qs);
  EXPECT_EQ(lines[2].text, u"Original:  spoken "_qs);
  // An empty time callback is allowed and leaves the lines without a time.
  EXPECT_TRUE(Builder::contextLines(segments, {}).at(0).text.startsWith(u"Original: "));
}

TEST(FocusText, AddsOnlyANonBlankTranslation) {
  // Blankness only decides whether the translation is added; the texts are not trimmed, so the
  // spaces around "hi" stay.
  EXPECT_EQ(Builder::focus(u" hi "_qs, u"chào"_qs), u"Original:  hi \nTranslation: chào"_qs);
  EXPECT_EQ(Builder::focus(u"hi"_qs, u""_qs), u"Original: hi");
  EXPECT_EQ(Builder::focus(u"hi"_qs, u" \n"_qs), u"Original: hi");
  EXPECT_EQ(Builder::focus(u"hi"_qs, std::nullopt), u"Original: hi");
}
