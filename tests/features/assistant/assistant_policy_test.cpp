/*
 * Pins down the text rules of the assistant policy: how a question becomes a conversation title,
 * how a model id becomes a display name, and how a face-to-face meeting is named from its opening
 * time. Titles are checked in order of processing: whitespace collapsing, the limit of sixty
 * user-perceived characters, then the retreat to a whole word. The meeting tests check the two
 * date renderings by themselves first and then use them to build the expected titles for each
 * language. Times are given in UTC and zones are passed explicitly, so results do not depend on
 * the machine's own zone.
 */
#include "QuorFeatures/assistant/rules/assistant_policy.h"

#include "core/localization/localizer.h"

#include <gtest/gtest.h>

#include <QTextBoundaryFinder>

namespace quor {
namespace {

using namespace AssistantPolicy;
using namespace Qt::StringLiterals;

// Counts user-perceived characters. The finder starts at position 0 and reports only later
// boundaries, so "ab" yields 1 and 2, a count of two, and -1 ends the loop.
qsizetype graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

TEST(AssistantPolicyTitle, JoinsWordsAcrossEveryKindOfWhitespace) {
  EXPECT_EQ(title(u"  How   are\nyou \t today?  "), QStringLiteral("How are you today?"));
  // No-break space, next line and ideographic space are white space as well.
  EXPECT_EQ(title(u"\u00A0a\u0085b\u3000c\u2028"), QStringLiteral("a b c"));
  EXPECT_EQ(title(u""), QString());
  // Text of nothing but whitespace leaves no words, so the title is empty rather than a single
  // space.
  EXPECT_EQ(title(u" \n\t\u00A0 "), QString());
}

TEST(AssistantPolicyTitle, CutsAfterSixtyUserPerceivedCharacters) {
  const QString sixty(60, QLatin1Char('x'));
  EXPECT_EQ(title(sixty), sixty);
  // One unbroken word has no earlier word end to go back to, so it is cut hard at sixty.
  EXPECT_EQ(title(sixty + QLatin1Char('y')), sixty);

  // The 60th character is a family emoji of five code points (eight UTF-16 units).
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  const QString fiftyNine(59, QLatin1Char('a'));
  // The expected title is 59 + 8 = 67 UTF-16 units long yet only sixty characters, so a limit
  // counted in units would split the emoji.
  EXPECT_EQ(title(fiftyNine + family + QStringLiteral("zz")), fiftyNine + family);

  // e + combining acute counts once; the accent never comes off its letter.
  QString accents;
  for (int i = 0; i < 61; ++i) accents += QStringLiteral("e\u0301");
  const QString cut = title(accents);
  EXPECT_EQ(graphemes(cut), 60);
  // Sixty letters of two units each, the e and its accent.
  EXPECT_EQ(cut.size(), 120);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("e\u0301")));

  // Whitespace is collapsed before counting: the space between words counts once.
  EXPECT_EQ(title(QString(30, u'a') + QStringLiteral("    ") + QString(29, u'b')),
            QString(30, u'a') + QLatin1Char(' ') + QString(29, u'b'));
}

TEST(AssistantPolicyTitle, EndsWithTheLastWholeWord) {
  struct Case {
    QString question;
    QString expected;
  };
  const QString thirty(30, u'a');
  // In the first case the 60th character falls inside "grammatically", which starts at the 56th,
  // so the title ends with "and". The third case is 30 + 1 + 29 = 60 and stays whole. In the
  // fourth the words end at 59 and the 60th is a space, which is dropped.
  const Case cases[] = {
      // A word that runs past the 60th character goes whole.
      {u"Rewrite the input below to make it clear, natural, and grammatically correct."_s,
       u"Rewrite the input below to make it clear, natural, and"_s},
      {thirty + u"    "_s + QString(40, u'b'), thirty},
      // The 60th character ends a word, or is the space after one.
      {thirty + u' ' + QString(29, u'b') + u" c"_s, thirty + u' ' + QString(29, u'b')},
      {thirty + u' ' + QString(28, u'b') + u" c"_s, thirty + u' ' + QString(28, u'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(title(c.question), c.expected) << c.question.toStdString();
}

TEST(AssistantPolicyDisplayName, TakesTheTextAfterTheLastSlash) {
  EXPECT_EQ(displayName(u"openai/gpt/4o-mini"), QStringLiteral("4o-mini"));
  EXPECT_EQ(displayName(u"claude-sonnet"), QStringLiteral("claude-sonnet"));
  // Nothing follows the slash, so the name is empty; there is no fallback to the part before it.
  EXPECT_EQ(displayName(u"vendor/"), QString());
  EXPECT_EQ(displayName(u""), QString());
}

// The trailing Z in the strings makes these UTC times, which leaves the conversion to the function
// under test.
QDateTime at(const char* iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODate); }

TEST(AssistantPolicyMeetingTitle, VietnameseUsesTheFixedPatternInTheGivenZone) {
  const QTimeZone saigon("Asia/Ho_Chi_Minh");
  const QTimeZone newYork("America/New_York");
  // Named zones come from the system's time zone data; without them the checks below would mean
  // nothing.
  ASSERT_TRUE(saigon.isValid() && newYork.isValid());
  EXPECT_EQ(vietnameseMeetingDate(at("2025-03-07T02:05:00Z"), saigon),
            QStringLiteral("07/03/2025 09:05"));
  // Just after local midnight: hour 00, while New York is still on the day before.
  const QDateTime midnight = at("2025-03-07T17:03:00Z");
  // Saigon is seven hours ahead, so 17:03 becomes 00:03 on the 8th; New York, five behind on that
  // date, shows 12:03 on the 7th.
  EXPECT_EQ(vietnameseMeetingDate(midnight, saigon), QStringLiteral("08/03/2025 00:03"));
  EXPECT_EQ(vietnameseMeetingDate(midnight, newYork), QStringLiteral("07/03/2025 12:03"));
  // Day and month are padded to two digits, but a year below 1000 is not padded to four.
  EXPECT_EQ(vietnameseMeetingDate(at("0987-01-02T03:04:00Z"), QTimeZone::utc()),
            QStringLiteral("02/01/987 03:04"));
}

TEST(AssistantPolicyMeetingTitle, EnglishUsesTheShortNumericRendering) {
  const QTimeZone saigon("Asia/Ho_Chi_Minh");
  // The narrow no-break space stands between the time and AM or PM; an ordinary space would fail
  // the comparison.
  const QString narrow = QStringLiteral("\u202F");
  EXPECT_EQ(englishMeetingDate(at("2025-03-07T02:05:00Z"), saigon),
            QStringLiteral("3/7/25, 9:05") + narrow + QStringLiteral("AM"));
  // On the twelve-hour clock, three minutes past midnight reads 12:03 AM and three past noon 12:03
  // PM. Other hours have no leading zero.
  EXPECT_EQ(englishMeetingDate(at("2025-03-07T17:03:00Z"), saigon),
            QStringLiteral("3/8/25, 12:03") + narrow + QStringLiteral("AM"));
  EXPECT_EQ(englishMeetingDate(at("2025-03-07T17:03:00Z"), QTimeZone("America/New_York")),
            QStringLiteral("3/7/25, 12:03") + narrow + QStringLiteral("PM"));
}

TEST(AssistantPolicyMeetingTitle, PicksTheLanguageTableAndFallsBack) {
  const QTimeZone saigon("Asia/Ho_Chi_Minh");
  const QDateTime opened = at("2025-03-07T02:05:00Z");
  const QString vi = vietnameseMeetingDate(opened, saigon);
  const QString en = englishMeetingDate(opened, saigon);
  Localizer strings;
  ASSERT_TRUE(
      strings.addTable(QStringLiteral("vi"), R"({"assistant.meeting.title %@": "Họp %1"})"));
  ASSERT_TRUE(
      strings.addTable(QStringLiteral("en"), R"({"assistant.meeting.title %@": "Meeting %1"})"));
  // A region suffix does not matter, and a language that is neither Vietnamese nor English, or is
  // empty, takes both the English text and the English date.
  struct Case {
    const char* language;
    QString expected;
  } const cases[] = {
      {"vi", QStringLiteral("Họp ") + vi},
      {"vi-VN", QStringLiteral("Họp ") + vi},
      {"en", QStringLiteral("Meeting ") + en},
      {"fr", QStringLiteral("Meeting ") + en},
      {"", QStringLiteral("Meeting ") + en},
      // "vi" only as a prefix counts; "v" alone is another language.
      {"v", QStringLiteral("Meeting ") + en},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(meetingTitle(opened, QLatin1String(c.language), saigon, strings), c.expected)
        << c.language;
  }

  // A table whose text is the key itself counts as untranslated.
  ASSERT_TRUE(strings.addTable(QStringLiteral("vi"),
                               R"({"assistant.meeting.title %@": "assistant.meeting.title %@"})"));
  // Only the wording falls back here; the date keeps its Vietnamese form.
  EXPECT_EQ(meetingTitle(opened, QStringLiteral("vi-VN"), saigon, strings),
            QStringLiteral("Face-to-face · ") + vi);
}

TEST(AssistantPolicyMeetingTitle, ShippedTablesFillTheDate) {
  const Localizer strings;
  const QTimeZone saigon("Asia/Ho_Chi_Minh");
  const QDateTime opened = at("2025-03-07T02:05:00Z");
  for (const char* language : {"vi", "en"}) {
    const QString text = meetingTitle(opened, QLatin1String(language), saigon, strings);
    // A percent sign left in the title would mean the date was never put into its placeholder.
    EXPECT_FALSE(text.contains(QLatin1Char('%'))) << text.toStdString();
  }
  EXPECT_TRUE(meetingTitle(opened, QStringLiteral("vi"), saigon, strings)
                  .endsWith(QStringLiteral(" 07/03/2025 09:05")));
}

}  // namespace
}  // namespace quor
