/*
 * Turns each new state of a growing line into chunks to read aloud. accept() splits the text into
 * characters with trait bits and into units, carries over the times of what did not change, checks
 * the units already read against the line, and then releases groups at marks or by length. Unit
 * offsets are indexes into characters_, whose bounds translate them into UTF-16 offsets. So
 * lineText_, characters_, settledAt_ and units_ must describe the same line, and takeLine replaces
 * them together.
 */
#include "core/interpreter/clause_chunker.h"

#include "core/text/text.h"

#include <algorithm>

namespace quor {
namespace {

// Bits of one character, several of which can hold at once: U+3002 is kWide by its range and
// kWideSentenceEnder as a mark.
enum Trait : std::uint8_t {
  kWhite = 1 << 0,
  kWide = 1 << 1,
  kSentenceEnder = 1 << 2,
  kClauseMark = 1 << 3,
  kWideSentenceEnder = 1 << 4,
  kWideClauseMark = 1 << 5,
  kCloser = 1 << 6,
  kNumber = 1 << 7,
};

constexpr std::uint8_t kWidePunctuation = kWideSentenceEnder | kWideClauseMark;
constexpr std::uint8_t kPunctuation = kSentenceEnder | kClauseMark | kWidePunctuation;

bool isWideScalar(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Marks and closers count only as characters of their own, not as the base of a cluster.
std::uint8_t singleScalarTraits(char32_t c) {
  switch (c) {
    case U'.':
    case U'!':
    case U'?':
    case U'\u2026':
      return kSentenceEnder;
    case U',':
    case U';':
    case U':':
      return kClauseMark;
    case U'\u3002':
    case U'\uFF01':
    case U'\uFF1F':
      return kWideSentenceEnder;
    case U'\u3001':
    case U'\uFF0C':
    case U'\uFF1B':
    case U'\uFF1A':
      return kWideClauseMark;
    case U'"':
    case U'\'':
    case U'\u201D':
    case U'\u2019':
    case U')':
    case U']':
    case U'}':
    case U'\u00BB':
    case U'\u300D':
    case U'\u300F':
      return kCloser;
    default:
      return 0;
  }
}

std::uint8_t traitsOf(QStringView cluster) {
  std::uint8_t traits = 0;
  qsizetype scalars = 0;
  char32_t first = 0;
  text::forEachScalar(cluster, [&](char32_t c) {
    if (scalars++ == 0) first = c;
    // One wide scalar makes the whole cluster wide, while white space and number go by the first
    // scalar alone.
    if (isWideScalar(c)) traits |= kWide;
  });
  if (scalars == 0) return traits;
  if (first < 0x80) {
    // ASCII answers without a property lookup: the common case of Latin text.
    if ((first >= 0x09 && first <= 0x0D) || first == 0x20) traits |= kWhite;
    if (first >= U'0' && first <= U'9') traits |= kNumber;
  } else {
    if (text::isWhiteSpaceProperty(first)) traits |= kWhite;
    if (text::isNumeric(first)) traits |= kNumber;
  }
  if (scalars == 1) traits |= singleScalarTraits(first);
  return traits;
}

qsizetype sizeOf(const auto& list) { return static_cast<qsizetype>(list.size()); }

}  // namespace

constexpr EnumCase<ChunkSource> kChunkSources[] = {
    {ChunkSource::final, u"final"},
    {ChunkSource::provisional, u"provisional"},
};

QString toString(ChunkSource source) { return enumName(kChunkSources, source); }

template <>
std::optional<ChunkSource> fromString<ChunkSource>(QStringView text) {
  return enumCase(kChunkSources, text);
}

ClauseChunker::Characters ClauseChunker::Characters::of(QStringView text) {
  Characters out;
  out.bounds = text::graphemeBoundaries(text);
  // Character i spans bounds[i] to bounds[i + 1], so there is one bound more than there are
  // characters. The subtraction needs at least one bound, for empty text too.
  out.traits.reserve(out.bounds.size() - 1);
  for (size_t i = 1; i < out.bounds.size(); ++i) {
    out.traits.push_back(
        traitsOf(text.sliced(out.bounds[i - 1], out.bounds[i] - out.bounds[i - 1])));
  }
  return out;
}

// Example: "ab," directly followed by two wide characters and "c" gives {0, 3}, {3, 4}, {4, 5} and
// {5, 6}. The narrow comma stays with its word, and white space belongs to no unit.
std::vector<ClauseChunker::UnitRange> ClauseChunker::Characters::unitRanges() const {
  std::vector<UnitRange> ranges;
  const qsizetype n = count();
  qsizetype j = 0;
  while (j < n) {
    if (traits[j] & kWhite) {
      ++j;
      continue;
    }
    // One word: cut into runs of one wideness; a wide mark ends a narrow run.
    while (j < n && !(traits[j] & kWhite)) {
      const bool runWide = (traits[j] & (kWidePunctuation | kWide)) != 0;
      const qsizetype start = j++;
      while (j < n && !(traits[j] & kWhite)) {
        const bool goesOn =
            (traits[j] & kWidePunctuation) ? runWide : ((traits[j] & kWide) != 0) == runWide;
        if (!goesOn) break;
        ++j;
      }
      if (runWide) {
        // Each wide character is a unit by itself, wide marks included, so a mark after wide text
        // is judged as a separate unit.
        for (qsizetype k = start; k < j; ++k) ranges.push_back({k, k + 1});
      } else {
        ranges.push_back({start, j});
      }
    }
  }
  return ranges;
}

std::vector<ClauseChunker::UnitRange> ClauseChunker::unitRanges(QStringView text) {
  return Characters::of(text).unitRanges();
}

QStringList ClauseChunker::unitTexts(QStringView text) {
  const Characters chars = Characters::of(text);
  QStringList out;
  for (const UnitRange& r : chars.unitRanges()) {
    out.push_back(
        text.sliced(chars.bounds[r.start], chars.bounds[r.end] - chars.bounds[r.start]).toString());
  }
  return out;
}

QStringList ClauseChunker::unitTexts() const {
  QStringList out;
  out.reserve(sizeOf(units_));
  for (const Unit& u : units_) out.push_back(u.text);
  return out;
}

std::vector<Instant> ClauseChunker::appearedAt() const {
  std::vector<Instant> out;
  out.reserve(units_.size());
  for (const Unit& u : units_) out.push_back(u.appearedAt);
  return out;
}

// The view points into lineText_ and must not be kept across a change of the line. endOffset may
// equal the character count, because bounds has a closing entry.
QStringView ClauseChunker::slice(qsizetype startOffset, qsizetype endOffset) const {
  const qsizetype from = characters_.bounds[startOffset];
  return QStringView(lineText_).sliced(from, characters_.bounds[endOffset] - from);
}

// Looks for marks at the end of the unit, beneath any closing quotes or brackets. For done." the
// end moves from 6 to 5 and runStart to 4, which gives a narrow sentence end. None when no mark
// stands there.
std::optional<ClauseChunker::Boundary> ClauseChunker::boundary(const Unit& unit) const {
  const auto& t = characters_.traits;
  qsizetype end = unit.endOffset;
  while (end > unit.startOffset && (t[end - 1] & kCloser)) --end;
  qsizetype runStart = end;
  while (runStart > unit.startOffset && (t[runStart - 1] & kPunctuation)) --runStart;
  if (runStart == end) return std::nullopt;
  Boundary b;
  // The first mark of the run sets the width, and only sentence enders of that width count
  // afterwards.
  b.wide = (t[runStart] & kWidePunctuation) != 0;
  const std::uint8_t ender = b.wide ? kWideSentenceEnder : kSentenceEnder;
  for (qsizetype i = runStart; i < end; ++i) {
    if (t[i] & ender) b.sentenceEnd = true;
  }
  return b;
}

// Strips closers and then marks, and tests the character before them: "3." leaves "3" and answers
// true. A unit made only of marks, such as the last one in "3 .", is judged by the last character
// of the unit before it.
bool ClauseChunker::followsNumber(qsizetype index) const {
  const auto& t = characters_.traits;
  const Unit& unit = units_[index];
  qsizetype end = unit.endOffset;
  while (end > unit.startOffset && (t[end - 1] & kCloser)) --end;
  while (end > unit.startOffset && (t[end - 1] & kPunctuation)) --end;
  if (end > unit.startOffset) return (t[end - 1] & kNumber) != 0;
  if (index == 0) return false;
  const Unit& previous = units_[index - 1];
  return previous.endOffset > previous.startOffset && (t[previous.endOffset - 1] & kNumber);
}

bool ClauseChunker::settled(const Unit& unit, Instant now) const {
  if (unit.isFinal) return true;
  const qsizetype e = unit.endOffset;
  if (e < 1 || e - 1 >= sizeOf(settledAt_)) return false;
  // Settle times never decrease along the line, so the last character speaks for the whole unit.
  // If it changed last at 1000 ms, the unit is settled from 1350 ms on.
  return now - settledAt_[e - 1] >= provisionalStability;
}

bool ClauseChunker::longEnoughForClause(const QString& text, qsizetype startOffset,
                                        qsizetype endOffset) const {
  // Words are the pieces between white-space characters. Trimming rarely removes anything from a
  // group (units neither begin nor end with white space), so the line's own characters serve;
  // otherwise the trimmed text is segmented afresh.
  qsizetype words = 0;
  qsizetype count = 0;
  auto tally = [&](const std::vector<std::uint8_t>& traits, qsizetype from, qsizetype to) {
    bool inWord = false;
    for (qsizetype i = from; i < to; ++i) {
      const bool white = traits[i] & kWhite;
      if (!white && !inWord) ++words;
      inWord = !white;
    }
    count = to - from;
  };
  if (text.size() == characters_.bounds[endOffset] - characters_.bounds[startOffset]) {
    tally(characters_.traits, startOffset, endOffset);
  } else {
    const Characters own = Characters::of(text);
    tally(own.traits, 0, own.count());
  }
  // Text with spaces is measured in words, text without them in characters. "well, then," has two
  // words and is too short, while "however," is one word of eight characters and passes.
  return words >= minimumWords || (words <= 1 && count >= minimumCharacters);
}

// Both indexes are inclusive. first must equal readUnits_, so that readUnitTexts_ keeps one
// spelling for each unit read; mismatch() compares them by index.
ReadChunk ClauseChunker::release(qsizetype first, qsizetype last) {
  const Unit& end = units_[last];
  ReadChunk chunk{text::trimmed(slice(units_[first].startOffset, end.endOffset)),
                  end.isFinal ? ChunkSource::final : ChunkSource::provisional, end.appearedAt};
  for (qsizetype i = first; i <= last; ++i) readUnitTexts_.push_back(units_[i].text);
  readUnits_ = last + 1;
  return chunk;
}

// Finds where to cut a long settled run that starts at from. With 22 settled units, no marks and
// nothing after them, the last is left open and the cut falls on index 20, a group of 21. With 20
// units only 19 would remain, so nothing is cut.
std::optional<qsizetype> ClauseChunker::longCut(qsizetype from, Instant now) const {
  const qsizetype n = sizeOf(units_);
  if (from >= n) return std::nullopt;
  // Starting one before the group lets f < from mean that not even its first unit is settled.
  qsizetype f = from - 1;
  while (f + 1 < n && settled(units_[f + 1], now)) ++f;
  if (f < from) return std::nullopt;
  // A boundary right after the settled run will release the group itself soon.
  if (f + 1 < n && boundary(units_[f + 1])) return std::nullopt;
  qsizetype cut = f;
  if (f == n - 1 && !(boundary(units_[f]) && !followsNumber(f))) {
    // The last unit may still grow; keep it open.
    if (f == from) return std::nullopt;
    cut = f - 1;
  }
  if (cut - from + 1 >= longCutWords) return cut;
  return std::nullopt;
}

// provisional is the whole line so far, not an addition to it. Calling again with the same text
// and a later now releases what has settled in the meantime.
PlanUpdate ClauseChunker::accept(const QUuid& id, QStringView final, QStringView provisional,
                                 Instant now) {
  if (lineID_ != id) startLine(id);
  QString line = text::trimmed(provisional);
  Characters chars = Characters::of(line);
  const qsizetype finalLength = finalCharacters(line, chars, text::trimmed(final));
  // Must run before takeLine, which overwrites the previous text and its bounds that this compares
  // against.
  const qsizetype kept = keptCharacters(line, chars);
  takeLine(std::move(line), std::move(chars), finalLength, kept, now);

  PlanUpdate update;
  // Checked before the release, so it covers only units read in earlier calls.
  update.mismatch = mismatch();
  releaseGroups(now, update.chunks);
  return update;
}

// Without this reset the new line would inherit settle times from a common beginning, and its
// first units would be compared with those read from the old line.
void ClauseChunker::startLine(const QUuid& id) {
  lineID_ = id;
  units_.clear();
  lineText_.clear();
  characters_ = {};
  settledAt_.clear();
  readUnitTexts_.clear();
  previous_.clear();
  readUnits_ = 0;
  lastMismatchSpelling_.reset();
}

qsizetype ClauseChunker::finalCharacters(const QString& line, const Characters& chars,
                                         const QString& finalText) {
  // The final part counts only when it is a whole-character prefix of the line.
  if (!line.startsWith(finalText)) return 0;
  // The size is a UTF-16 offset and the result a count of characters. If the final text ends
  // inside a cluster, as "e" does when the line has "e" with a combining accent, no bound matches
  // and nothing counts as final.
  const auto it = std::lower_bound(chars.bounds.begin(), chars.bounds.end(), finalText.size());
  if (it == chars.bounds.end() || *it != finalText.size()) return 0;
  return static_cast<qsizetype>(it - chars.bounds.begin());
}

qsizetype ClauseChunker::keptCharacters(const QString& line, const Characters& chars) const {
  // Characters common to the previous text and this one keep their settle times. Both texts are
  // equal up to `common` code units, so their character boundaries agree below it; at `common`
  // itself the character counts only when both texts have a boundary there.
  qsizetype common = 0;
  {
    const qsizetype limit = std::min(previous_.size(), line.size());
    const QChar* a = previous_.constData();
    const QChar* b = line.constData();
    while (common < limit && a[common] == b[common]) ++common;
  }
  // From "abc" to "abd" common is 2 and two characters are kept. From "e" to "e" with a combining
  // accent common is 1, but the new text has no boundary there, so none is kept.
  qsizetype kept =
      std::lower_bound(chars.bounds.begin(), chars.bounds.end(), common) - chars.bounds.begin();
  if (kept < sizeOf(chars.bounds) && chars.bounds[kept] == common) {
    const auto& old = characters_.bounds;
    const bool oldBoundary = std::binary_search(old.begin(), old.end(), common);
    // The reverse case: the old text had a longer cluster here, so this character is new although
    // its code units are not.
    if (!oldBoundary) --kept;
  } else {
    --kept;
  }
  // On a fresh line the old bounds are empty, so kept can reach -1 above.
  return std::max<qsizetype>(kept, 0);
}

void ClauseChunker::takeLine(QString line, Characters chars, qsizetype finalLength,
                             qsizetype keptCharacters, Instant now) {
  std::vector<Unit> fresh;
  const std::vector<UnitRange> ranges = chars.unitRanges();
  fresh.reserve(ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    const UnitRange& r = ranges[i];
    const QStringView spelling = QStringView(line).sliced(
        chars.bounds[r.start], chars.bounds[r.end] - chars.bounds[r.start]);
    Unit unit;
    unit.startOffset = r.start;
    unit.endOffset = r.end;
    // A unit that lies only partly in the final text is not final: with finalLength 5, the range
    // {4, 7} stays provisional.
    unit.isFinal = finalLength >= r.end;
    // Units are matched by position, so after an inserted word the later ones normally count as
    // newly appeared.
    if (i < units_.size() && units_[i].text == spelling) {
      unit.text = units_[i].text;  // shares the old string
      unit.appearedAt = units_[i].appearedAt;
    } else {
      unit.text = spelling.toString();
      unit.appearedAt = now;
    }
    fresh.push_back(std::move(unit));
  }
  units_ = std::move(fresh);

  // Two steps are needed: the first drops the times of changed characters, the second gives every
  // character without a time the present one. From "abc" to "abde" the times become old, old, now,
  // now; a single resize would leave the old time on "d".
  settledAt_.resize(std::min(keptCharacters, sizeOf(settledAt_)));
  settledAt_.resize(chars.traits.size(), now);

  lineText_ = line;
  characters_ = std::move(chars);
  previous_ = std::move(line);
}

std::optional<Mismatch> ClauseChunker::mismatch() {
  if (readUnits_ == 0) return std::nullopt;
  const qsizetype n = sizeOf(units_);
  const qsizetype compared = std::min(readUnits_, n);
  // A line that has become shorter than its read part is a mismatch even if the units left agree.
  // readUnits_ is not moved back, so nothing is released twice by position.
  bool same = n >= readUnits_ && sizeOf(readUnitTexts_) >= compared;
  for (qsizetype i = 0; same && i < compared; ++i) same = units_[i].text == readUnitTexts_[i];
  if (same) return std::nullopt;
  QStringList spelling;
  spelling.reserve(compared);
  for (qsizetype i = 0; i < compared; ++i) spelling.push_back(units_[i].text);
  // One report per spelling of the read part.
  if (lastMismatchSpelling_ == spelling) return std::nullopt;
  // Stays set when the line agrees again, so the same deviation later in the line is not reported
  // a second time.
  lastMismatchSpelling_ = std::move(spelling);
  const auto finals =
      std::count_if(units_.begin(), units_.end(), [](const Unit& u) { return u.isFinal; });
  return Mismatch{readUnits_, static_cast<std::int64_t>(finals)};
}

void ClauseChunker::releaseGroups(Instant now, std::vector<ReadChunk>& out) {
  const qsizetype n = sizeOf(units_);
  qsizetype group = readUnits_;
  for (qsizetype m = readUnits_; m < n; ++m) {
    const Unit& unit = units_[m];
    const auto b = boundary(unit);
    if (!b) continue;
    bool mayEnd = true;
    if (m == n - 1) {
      // The last unit may still grow: only a wide mark, or a final mark that does not end a
      // number ("3." may become "3.5"), closes the group.
      mayEnd = unit.isFinal ? (b->wide || !followsNumber(m)) : b->wide;
    }
    if (!mayEnd) continue;
    // No later unit can be settled either, since final units form a prefix of the line and settle
    // times do not decrease. Stopping here also keeps the chunks in line order.
    if (!settled(unit, now)) break;
    const qsizetype start = units_[group].startOffset;
    if (!b->sentenceEnd) {
      const QString text = text::trimmed(slice(start, unit.endOffset));
      // The group is not dropped: the next usable mark releases these units together with its own.
      if (!longEnoughForClause(text, start, unit.endOffset)) continue;
    }
    out.push_back(release(group, m));
    // release() has moved readUnits_ past m, so the next group starts at the following unit.
    group = readUnits_;
  }
  // Runs on what the marks left over, also after the early stop above, and makes at most one cut
  // per call.
  if (const auto cut = longCut(group, now)) out.push_back(release(group, *cut));
}

// Stores the current spellings as if they had been read, so a later change to the skipped part is
// still reported as a mismatch. Units that arrive afterwards are released as usual.
void ClauseChunker::skipToEnd() {
  readUnitTexts_ = unitTexts();
  readUnits_ = sizeOf(units_);
}

}  // namespace quor
