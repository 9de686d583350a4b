#include "QuorRealtime/transcript/sentence_splitter.h"

#include <gtest/gtest.h>

namespace {

using namespace quor;

TEST(SentenceSplitter, Splits) {
  struct Row {
    const char* text;
    QStringList complete;
    const char* remainder;
  };
  const Row rows[] = {
      {"hello world", {}, "hello world"},
      {"  hello world ", {}, "hello world "},
      {"Hello world.", {u"Hello world."_qs}, ""},
      {"Pi is 3.14 today", {}, "Pi is 3.14 today"},
      {"What?! Yes... ok", {u"What?!"_qs, u"Yes..."_qs}, "ok"},
      {"Wait\u2026 and", {u"Wait\u2026"_qs}, "and"},
      {"He said \"stop.\" Then", {u"He said \"stop.\""_qs}, "Then"},
      {"(Really?) \u00abOui.\u00bb Fin", {u"(Really?)"_qs, u"\u00abOui.\u00bb"_qs}, "Fin"},
      {"\u4f60\u597d\u3002\u4e16\u754c", {u"\u4f60\u597d\u3002"_qs}, "\u4e16\u754c"},
      {"\u597d\uff01\u300d\u554a", {u"\u597d\uff01\u300d"_qs}, "\u554a"},
      {"e.g. this", {u"e.g."_qs}, "this"},
      {"One. Two. ", {u"One."_qs, u"Two."_qs}, ""},
      {"A.\r\nB", {u"A."_qs}, "B"},
      {"A.\u3000B", {u"A."_qs}, "B"},
      // A terminator carrying a combining mark is another character.
      {"Wait.\u0301 more", {}, "Wait.\u0301 more"},
      {"", {}, ""},
  };
  for (const auto& row : rows) {
    const auto got = SentenceSplitter::split(QString::fromUtf8(row.text));
    EXPECT_EQ(got.complete, row.complete) << row.text;
    EXPECT_EQ(got.remainder, QString::fromUtf8(row.remainder)) << row.text;
  }
}

TEST(SentenceSplitter, NextSentenceStartsAtTheWhiteSpace) {
  using R = SentenceSplitter::Range;
  EXPECT_EQ(SentenceSplitter::sentenceRanges(u"One. Two.  Three"),
            (std::vector<R>{{0, 4}, {4, 9}}));
}

// Pieces of a running text as the service sends them: a space goes in only where a new sentence
// follows a finished one with none between them, and only in scripts written with spaces.
TEST(SentenceSplitter, AppendsPiecesWithASpaceBetweenSentences) {
  struct Row {
    const char* text;
    const char* piece;
    const char* joined;
  };
  const Row rows[] = {
      {"Talk to you soon.", "Good", "Talk to you soon. Good"},
      {"Really?!", "Yes", "Really?! Yes"},
      {"He said \"stop.\"", "Then", "He said \"stop.\" Then"},
      {"Wait\u2026", "Now", "Wait\u2026 Now"},
      {"\u0915\u094d\u092f\u093e \u0939\u0948\u0964", "\u0939\u093e\u0901",
       "\u0915\u094d\u092f\u093e \u0939\u0948\u0964 \u0939\u093e\u0901"},
      {"\u0645\u0631\u062d\u0628\u0627.", "\u0623\u0647\u0644\u0627",
       "\u0645\u0631\u062d\u0628\u0627. \u0623\u0647\u0644\u0627"},
      // The service's own space, or a piece that goes on the word.
      {"Talk to you soon.", " Good", "Talk to you soon. Good"},
      {"Talk to you soon. ", "Good", "Talk to you soon. Good"},
      {"Good", " mor", "Good mor"},
      {"Good mor", "ning", "Good morning"},
      // Not a sentence's end: initials, numbers, a name with a dot, a lower-case word.
      {"the U.", "S", "the U.S"},
      {"Pi is 3.", "14", "Pi is 3.14"},
      {"see example.", "com", "see example.com"},
      {"\"", "Good", "\"Good"},
      {"", "Good", "Good"},
      // Scripts written without spaces between words.
      {"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35.", "\u0e04\u0e23\u0e31\u0e1a",
       "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35.\u0e04\u0e23\u0e31\u0e1a"},
      {"\u4f60\u597d.", "\u4e16\u754c", "\u4f60\u597d.\u4e16\u754c"},
      {"OK.", "\u3053\u3093\u306b\u3061\u306f", "OK.\u3053\u3093\u306b\u3061\u306f"},
      {"\u3053\u3093\u306b\u3061\u306f.", "Hello", "\u3053\u3093\u306b\u3061\u306f.Hello"},
  };
  for (const auto& row : rows) {
    QString text = QString::fromUtf8(row.text);
    SentenceSplitter::appendPiece(text, QString::fromUtf8(row.piece));
    EXPECT_EQ(text, QString::fromUtf8(row.joined)) << row.text << " + " << row.piece;
  }
}

}  // namespace
