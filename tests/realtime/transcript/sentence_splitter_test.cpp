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

}  // namespace
