#include "QuorRealtime/transcript/sentence_splitter.h"

#include "core/text/text.h"

#include <algorithm>
#include <array>

namespace quor {

namespace {

constexpr std::array<char16_t, 7> kTerminators = {u'.',      u'!',      u'?',     u'\u3002',
                                                  u'\uFF01', u'\uFF1F', u'\u2026'};
constexpr std::array<char16_t, 10> kClosers = {u'"', u'\'', u'\u201D', u'\u2019', u')',
                                               u']', u'}',  u'\u00BB', u'\u300D', u'\u300F'};
constexpr std::array<char16_t, 3> kHardStops = {u'\u3002', u'\uFF01', u'\uFF1F'};

template <size_t N>
bool isOneOf(QStringView grapheme, const std::array<char16_t, N>& set) {
  return grapheme.size() == 1 &&
         std::find(set.begin(), set.end(), grapheme.front().unicode()) != set.end();
}

// "\r\n" is one cluster and counts; a space carrying a combining mark does not.
bool isSpace(QStringView grapheme) {
  bool all = true;
  text::forEachScalar(grapheme, [&](char32_t c) { all = all && text::isContextSpace(c); });
  return all && !grapheme.isEmpty();
}

QString withoutLeadingSpace(QStringView text) {
  qsizetype i = 0;
  while (i < text.size()) {
    char32_t c = text[i].unicode();
    qsizetype width = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
      width = 2;
    }
    if (!text::isContextSpace(c)) break;
    i += width;
  }
  return text.sliced(i).toString();
}

// Scalars of a text from its end, or from its start.
char32_t scalarBefore(QStringView text, qsizetype& end) {
  char32_t c = text[end - 1].unicode();
  if (QChar::isLowSurrogate(c) && end >= 2 && text[end - 2].isHighSurrogate()) {
    c = QChar::surrogateToUcs4(text[end - 2].unicode(), text[end - 1].unicode());
    end -= 2;
  } else {
    end -= 1;
  }
  return c;
}

char32_t firstScalar(QStringView text) {
  char32_t c = text[0].unicode();
  if (QChar::isHighSurrogate(c) && text.size() >= 2 && text[1].isLowSurrogate()) {
    c = QChar::surrogateToUcs4(text[0].unicode(), text[1].unicode());
  }
  return c;
}

bool writtenWithSpaces(char32_t letter) {
  switch (QChar::script(letter)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
      return false;
    default:
      return true;
  }
}

// Sentence ends of the scripts written with spaces: the full stop, question and exclamation
// marks, the ellipsis, the Arabic question mark and the Devanagari danda.
bool isSpacedTerminator(char32_t c) {
  return c == u'.' || c == u'!' || c == u'?' || c == 0x2026 || c == 0x061F || c == 0x0964;
}

bool isCloser(char32_t c) {
  return c <= 0xFFFF &&
         std::find(kClosers.begin(), kClosers.end(), static_cast<char16_t>(c)) != kClosers.end();
}

// "soon." or "soon?\"": the text ends a sentence after a word of two letters or more; `letter`
// is that word's last letter.
bool endsSentence(QStringView text, char32_t& letter) {
  qsizetype end = text.size();
  char32_t c = 0;
  while (end > 0 && isCloser(c = scalarBefore(text, end))) {
  }
  if (!isSpacedTerminator(c)) return false;
  while (end > 0 && isSpacedTerminator(c = scalarBefore(text, end))) {
  }
  // A letter, or a vowel sign or other mark that belongs to one.
  const auto isWordPart = [](char32_t x) { return QChar::isLetter(x) || QChar::isMark(x); };
  if (!isWordPart(c)) return false;
  letter = c;
  return end > 0 && isWordPart(scalarBefore(text, end));
}

}  // namespace

void SentenceSplitter::appendPiece(QString& text, QStringView piece) {
  char32_t last = 0;
  if (!text.isEmpty() && !piece.isEmpty() && endsSentence(text, last)) {
    const char32_t next = firstScalar(piece);
    const bool startsSentence =
        QChar::isLetter(next) && !QChar::isLower(next) && writtenWithSpaces(next);
    if (startsSentence && writtenWithSpaces(last)) text += u' ';
  }
  text += piece;
}

std::vector<SentenceSplitter::Range> SentenceSplitter::sentenceRanges(QStringView text) {
  std::vector<Range> ranges;
  // Most pending texts hold no terminator at all; spare them the cluster segmentation.
  const bool anyTerminator = std::any_of(text.begin(), text.end(), [](QChar c) {
    return std::find(kTerminators.begin(), kTerminators.end(), c.unicode()) != kTerminators.end();
  });
  if (!anyTerminator) return ranges;

  const auto bounds = text::graphemeBoundaries(text);
  const size_t n = bounds.size() - 1;
  const auto at = [&](size_t i) { return text.sliced(bounds[i], bounds[i + 1] - bounds[i]); };
  qsizetype start = 0;
  size_t i = 0;
  while (i < n) {
    if (!isOneOf(at(i), kTerminators)) {
      ++i;
      continue;
    }
    const bool hard = isOneOf(at(i), kHardStops);
    while (i < n && isOneOf(at(i), kTerminators)) ++i;
    while (i < n && isOneOf(at(i), kClosers)) ++i;
    if (i == n || isSpace(at(i)) || hard) {
      ranges.push_back({start, bounds[i]});
      start = bounds[i];
    }
  }
  return ranges;
}

SentenceSplit SentenceSplitter::split(QStringView text) {
  SentenceSplit out;
  const auto ranges = sentenceRanges(text);
  for (const auto& r : ranges) {
    out.complete.push_back(text::trimmedContext(text.sliced(r.begin, r.end - r.begin)));
  }
  out.remainder = withoutLeadingSpace(ranges.empty() ? text : text.sliced(ranges.back().end));
  return out;
}

}  // namespace quor
