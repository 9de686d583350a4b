#pragma once

// Complete sentences of a text: a run of terminators, then any closing quotes or brackets, ends
// a sentence where white space or the end of the text follows, or at once after an ideographic
// (full-width) stop. Characters are whole grapheme clusters, so a terminator carrying a
// combining mark ends nothing.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace quor {

struct SentenceSplit {
  // Each sentence trimmed.
  QStringList complete{};
  // What follows the last sentence, without its leading white space.
  QString remainder{};

  bool operator==(const SentenceSplit&) const = default;
};

class SentenceSplitter {
 public:
  SentenceSplitter() = delete;

  // UTF-16 range [begin, end) of one sentence; the next sentence begins where this one ends, so
  // it includes the white space between them.
  struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool operator==(const Range&) const = default;
  };

  static SentenceSplit split(QStringView text);
  static std::vector<Range> sentenceRanges(QStringView text);

  // Appends the next piece of a running text. The service's pieces carry their own spaces, save
  // where a new sentence begins right after a finished one ("soon." then "Good"): there a space
  // goes between them, when the sentence ended on a word of two letters or more (not "U." then
  // "S") and the piece begins with a letter, a capital where the script has capitals, both in
  // scripts written with spaces between words (not Chinese, Japanese, Thai and the like).
  static void appendPiece(QString& text, QStringView piece);
};

}  // namespace quor
