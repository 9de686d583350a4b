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

}  // namespace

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
