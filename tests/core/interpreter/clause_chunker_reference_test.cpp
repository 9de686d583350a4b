// The chunker against a plain model of its rules that works on lists of characters and
// recomputes everything on every call. Random edits of a live line (growth, revisions, marks that
// join a character, a final part that disagrees, resets and skips) must give the same results.

#include "core/interpreter/clause_chunker.h"
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <random>

namespace quor {
namespace {

using namespace std::chrono_literals;

// The visitor runs over all scalars and cannot stop early, so a flag guards the first one. An
// empty string gives 0, which is why the callers test for empty first.
char32_t firstScalar(const QString& c) {
  char32_t first = 0;
  bool seen = false;
  text::forEachScalar(c, [&](char32_t s) {
    if (!seen) first = s;
    seen = true;
  });
  return first;
}

// The first scalar decides, so a space carrying a combining accent still counts as white space.
bool isWhite(const QString& c) {
  return !c.isEmpty() && text::isWhiteSpaceProperty(firstScalar(c));
}
bool isNumber(const QString& c) { return !c.isEmpty() && text::isNumeric(firstScalar(c)); }
// Here one wide scalar anywhere in the character is enough, unlike the two tests above.
bool isWide(const QString& c) {
  bool wide = false;
  text::forEachScalar(c, [&](char32_t s) {
    wide = wide || (s >= 0x2E80 && s <= 0x9FFF) || (s >= 0xF900 && s <= 0xFAFF) ||
           (s >= 0xAC00 && s <= 0xD7AF) || (s >= 0xFF00 && s <= 0xFFEF);
  });
  return wide;
}
// These lists match whole characters: a full stop with a combining accent is not in them and so
// ends nothing.
const QStringList kEnders{u"."_qs, u"!"_qs, u"?"_qs, u"\u2026"_qs};
const QStringList kClause{u","_qs, u";"_qs, u":"_qs};
const QStringList kWideEnders{u"\u3002"_qs, u"\uFF01"_qs, u"\uFF1F"_qs};
const QStringList kWideClause{u"\u3001"_qs, u"\uFF0C"_qs, u"\uFF1B"_qs, u"\uFF1A"_qs};
const QStringList kClosers{u"\""_qs, u"'"_qs, u"\u201D"_qs, u"\u2019"_qs, u")"_qs,
                           u"]"_qs,  u"}"_qs, u"\u00BB"_qs, u"\u300D"_qs, u"\u300F"_qs};
bool isWidePunct(const QString& c) { return kWideEnders.contains(c) || kWideClause.contains(c); }
bool isPunct(const QString& c) {
  return kEnders.contains(c) || kClause.contains(c) || isWidePunct(c);
}

// Every index in the model is a position in such a list, not a UTF-16 offset.
QStringList characters(const QString& s) {
  QStringList out;
  for (QStringView g : text::graphemes(s)) out.push_back(g.toString());
  return out;
}

struct Range {
  qsizetype start, end;
};

// Splits at white space, then wherever the width changes. A narrow run is one unit and each wide
// character is a unit of its own: "go今日。" gives [0,2), [2,3), [3,4) and [4,5).
std::vector<Range> rangesOf(const QStringList& chars) {
  std::vector<Range> out;
  qsizetype j = 0;
  const qsizetype n = chars.size();
  while (j < n) {
    if (isWhite(chars[j])) {
      ++j;
      continue;
    }
    qsizetype end = j;
    while (end < n && !isWhite(chars[end])) ++end;
    while (j < end) {
      const bool wide = isWidePunct(chars[j]) || isWide(chars[j]);
      qsizetype k = j + 1;
      while (k < end && (isWidePunct(chars[k]) ? wide : isWide(chars[k]) == wide)) ++k;
      if (wide) {
        for (qsizetype i = j; i < k; ++i) out.push_back({i, i + 1});
      } else {
        out.push_back({j, k});
      }
      j = k;
    }
  }
  return out;
}

struct Model {
  struct Unit {
    QString text;
    bool isFinal;
    qsizetype start, end;
    Instant appearedAt;
  };
  struct Boundary {
    bool sentence, wide;
  };

  std::optional<QUuid> lineID;
  std::vector<Unit> units;
  QStringList line;
  QString previous;
  // For each character of the line, the time since which it and everything before it have stayed
  // the same.
  std::vector<Instant> settledAt;
  // Counts the units already released or skipped; readTexts holds their wording at that time, so
  // the two have the same length.
  qsizetype readUnits = 0;
  QStringList readTexts;
  std::optional<QStringList> lastMismatch;

  QString join(qsizetype from, qsizetype to) const {
    QString s;
    for (qsizetype i = from; i < to; ++i) s += line[i];
    return s;
  }

  // Steps back over closers, then over the marks before them. The first mark sets the width, and
  // one ender of that width anywhere in the run makes it a sentence: home?!") is a sentence
  // boundary, now," only a clause. Without a mark there is no boundary.
  std::optional<Boundary> boundary(const Unit& u) const {
    qsizetype e = u.end;
    while (e > u.start && kClosers.contains(line[e - 1])) --e;
    if (e == u.start) return std::nullopt;
    qsizetype p = e;
    while (p > u.start && isPunct(line[p - 1])) --p;
    if (p == e) return std::nullopt;
    Boundary b{false, isWidePunct(line[p])};
    for (qsizetype i = p; i < e; ++i) {
      if (b.wide ? kWideEnders.contains(line[i]) : kEnders.contains(line[i])) b.sentence = true;
    }
    return b;
  }

  // Looks at the character before the marks, as in "3.", which could still grow into "3.5". A unit
  // made only of marks looks at the end of the unit before it, so "3 ." counts too.
  bool followsNumber(qsizetype m) const {
    const Unit& u = units[m];
    qsizetype e = u.end;
    while (e > u.start && kClosers.contains(line[e - 1])) --e;
    while (e > u.start && isPunct(line[e - 1])) --e;
    if (e > u.start) return isNumber(line[e - 1]);
    if (m == 0) return false;
    const QStringList prev = characters(units[m - 1].text);
    return !prev.isEmpty() && isNumber(prev.back());
  }

  // Final text is settled at once. For other text the last character is enough: a change anywhere
  // restarts the clock for everything after it, so no earlier character can be younger.
  bool settled(const Unit& u, Instant now) const {
    if (u.isFinal) return true;
    return u.end >= 1 && u.end - 1 < qsizetype(settledAt.size()) &&
           now - settledAt[u.end - 1] >= ClauseChunker::provisionalStability;
  }

  // Both ends are included, and g must equal readUnits or readTexts would lose step with it. The
  // source and the time come from the last unit.
  ReadChunk release(qsizetype g, qsizetype m) {
    ReadChunk c{text::trimmed(join(units[g].start, units[m].end)),
                units[m].isFinal ? ChunkSource::final : ChunkSource::provisional,
                units[m].appearedAt};
    for (qsizetype i = g; i <= m; ++i) readTexts.push_back(units[i].text);
    readUnits = m + 1;
    return c;
  }

  PlanUpdate accept(const QUuid& id, const QString& final, const QString& provisional,
                    Instant now) {
    // Another id starts from nothing, even if the line reads the same, so neither age nor read
    // units carry over.
    if (lineID != id) {
      lineID = id;
      units.clear();
      line.clear();
      settledAt.clear();
      readTexts.clear();
      previous.clear();
      readUnits = 0;
      lastMismatch.reset();
    }
    const QStringList f = characters(text::trimmed(final));
    const QString p = text::trimmed(provisional);
    const QStringList chars = characters(p);
    // The final part counts only if the live line starts with it; otherwise no unit is final. With
    // "we go" final and "we go home" live, the length is 5, so "we" (end 2) and "go" (end 5) are
    // final and "home" is not.
    const bool begins = f.size() <= chars.size() && chars.mid(0, f.size()) == f;
    const qsizetype finalLength = begins ? f.size() : 0;
    line = chars;
    std::vector<Unit> fresh;
    const auto ranges = rangesOf(chars);
    for (size_t i = 0; i < ranges.size(); ++i) {
      Unit u{join(ranges[i].start, ranges[i].end), finalLength >= ranges[i].end, ranges[i].start,
             ranges[i].end, now};
      // A unit keeps its time of appearance only while the same text stands at the same index;
      // "hom" growing into "home" counts as new.
      if (i < units.size() && units[i].text == u.text) u.appearedAt = units[i].appearedAt;
      fresh.push_back(u);
    }
    units = fresh;
    const QStringList prev = characters(previous);
    // Finds the common start of the old and new line. From "we go" to "we got" five characters
    // keep their times and the sixth starts now, so the unit "got" has to settle again.
    qsizetype k = 0;
    while (k < prev.size() && k < chars.size() && prev[k] == chars[k]) ++k;
    settledAt.resize(std::min<size_t>(k, settledAt.size()));
    while (qsizetype(settledAt.size()) < chars.size()) settledAt.push_back(now);

    PlanUpdate update;
    if (readUnits > 0) {
      QStringList r, s;
      for (qsizetype i = 0; i < std::min<qsizetype>(readUnits, units.size()); ++i)
        r.push_back(units[i].text);
      s = readTexts.mid(0, std::min<qsizetype>(readUnits, readTexts.size()));
      const bool agrees = r == s && qsizetype(units.size()) >= readUnits;
      // The same wrong wording is reported once. lastMismatch is not cleared when the texts agree
      // again, and readUnits never moves back, so text already released is not released a second
      // time.
      if (!agrees && !(lastMismatch && *lastMismatch == r)) {
        lastMismatch = r;
        std::int64_t finals = 0;
        for (const auto& u : units) finals += u.isFinal ? 1 : 0;
        update.mismatch = Mismatch{readUnits, finals};
      }
    }
    previous = p;

    const qsizetype n = units.size();
    qsizetype g = readUnits;
    for (qsizetype m = readUnits; m < n; ++m) {
      const auto b = boundary(units[m]);
      if (!b) continue;
      bool may = true;
      // Only the last unit is restricted, as it may still grow. A wide mark ends it at once; a
      // narrow one needs final text and no number before it.
      if (m == n - 1) may = units[m].isFinal ? (b->wide || !followsNumber(m)) : b->wide;
      if (!may) continue;
      // Later units cannot be settled if this one is not, so the search ends here.
      if (!settled(units[m], now)) break;
      const QString t = text::trimmed(join(units[g].start, units[m].end));
      if (!b->sentence) {
        const QStringList tc = characters(t);
        qsizetype words = 0;
        bool in = false;
        for (const auto& c : tc) {
          if (!isWhite(c) && !in) ++words;
          in = !isWhite(c);
        }
        // A clause needs three words, or a single unspaced run of six characters as in wide text.
        // "we go home," is released, as is "今日は今日、"; "we go," is held, and since g stays put it
        // joins whatever follows.
        if (!(words >= 3 || (words <= 1 && tc.size() >= 6))) continue;
      }
      update.chunks.push_back(release(g, m));
      g = readUnits;
    }
    // What remains has no usable mark and may be cut for length. f2 becomes the last unit of the
    // settled run that starts at g, or g - 1 if there is none.
    if (g < n) {
      qsizetype f2 = g - 1;
      while (f2 + 1 < n && settled(units[f2 + 1], now)) ++f2;
      std::optional<qsizetype> c;
      // If the next unit, still unsettled, carries a mark, the cut waits so that the chunk can end
      // there.
      if (f2 >= g && !(f2 + 1 < n && boundary(units[f2 + 1]))) {
        if (f2 < n - 1) {
          c = f2;
        } else if (boundary(units[f2]) && !followsNumber(f2)) {
          c = f2;
        } else if (f2 != g) {
          // With the whole line settled and no usable mark at its end, the last unit is held back
          // because it may still grow.
          c = f2 - 1;
        }
        if (c && *c - g + 1 < ClauseChunker::longCutWords) c.reset();
      }
      if (c) update.chunks.push_back(release(g, *c));
    }
    return update;
  }

  // Counts the whole line as read in its present wording without releasing it; later changes to
  // that wording are then reported as mismatches.
  void skip() {
    readTexts.clear();
    for (const auto& u : units) readTexts.push_back(u.text);
    readUnits = units.size();
  }
};

// Pieces a live line is made of: words, marks, closers, numbers, wide text, marks that join
// the character before them, and unusual spaces.
const QStringList kPieces{
    u"we"_qs,     u"go"_qs,         u"home"_qs,   u"now"_qs,    u"again"_qs,  u"3"_qs,
    u"42"_qs,     u"."_qs,          u","_qs,      u";"_qs,      u"?"_qs,      u"!"_qs,
    u"\u2026"_qs, u":"_qs,          u"\""_qs,     u")"_qs,      u"\u00BB"_qs, u"今"_qs,
    u"日"_qs,     u"は"_qs,         u"、"_qs,     u"。"_qs,     u"\uFF01"_qs, u"\u300D"_qs,
    u"한"_qs,     u"\u0301"_qs,     u"\uFEFF"_qs, u"\u3000"_qs, u"\u00A0"_qs, u"\u0085"_qs,
    u"\r\n"_qs,   u"\U0001F600"_qs,
};

TEST(ClauseChunkerModel, AgreesWithThePlainRulesOnRandomEdits) {
  // The seed is fixed so that the run and step named in a failure can be reached again.
  std::mt19937 random(20261231);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const QUuid ids[] = {QUuid::fromString(u"{00000000-0000-0000-0000-000000000001}"),
                       QUuid::fromString(u"{00000000-0000-0000-0000-000000000002}")};
  int chunksSeen = 0;
  int mismatchesSeen = 0;
  for (int run = 0; run < 400; ++run) {
    ClauseChunker chunker;
    Model model;
    QString line;
    int idIndex = 0;
    Instant now = Instant{} + 10s;
    for (int step = 0; step < 40; ++step) {
      const int edit = pick(10);
      if (edit < 6) {
        // One time in three there is no space, so marks, closers and accents attach to the text
        // before them.
        line += (pick(3) == 0 ? u""_qs : u" "_qs) + kPieces[pick(kPieces.size())];
      } else if (edit == 6 && !line.isEmpty()) {
        // This works on UTF-16 units, as does the replacement below, so an emoji can lose half of
        // its pair and both sides must agree on broken text too.
        line.chop(1 + pick(std::min<int>(4, line.size())));
      } else if (edit == 7 && !line.isEmpty()) {
        line[pick(line.size())] = u'x';
      } else if (edit == 8 && pick(4) == 0) {
        // Switching back returns to an id seen earlier, which must still start as a new line.
        idIndex = 1 - idIndex;
        line.clear();
      }
      if (pick(12) == 0) {
        // Both sides skip before the new line is accepted, so the skip covers the units of the
        // previous step.
        chunker.skipToEnd();
        model.skip();
      }
      // The final part is usually empty, sometimes a true start of the line, and sometimes a word
      // that will rarely match it.
      const QString final = pick(4) == 0 ? line.first(pick(line.size() + 1))
                                         : (pick(6) == 0 ? u"other"_qs : QString());
      const QString provisional = pick(8) == 0 ? u" "_qs + line + u" "_qs : line;
      // Time never runs backwards, but it may stand still between two steps.
      const Duration steps[] = {0ms, 100ms, 349ms, 350ms, 1s};
      now += steps[pick(5)];

      const auto got = chunker.accept(ids[idIndex], final, provisional, now);
      const auto want = model.accept(ids[idIndex], final, provisional, now);
      ASSERT_EQ(got, want) << "run " << run << " step " << step << " line \""
                           << provisional.toStdString() << "\" final \"" << final.toStdString()
                           << "\"";
      // The inner state is compared as well, because a difference there might not show in the
      // results until many steps later.
      ASSERT_EQ(chunker.readUnits(), model.readUnits);
      ASSERT_EQ(chunker.unitTexts().size(), static_cast<qsizetype>(model.units.size()));
      chunksSeen += static_cast<int>(got.chunks.size());
      mismatchesSeen += got.mismatch ? 1 : 0;
    }
  }
  // The edits must reach the interesting paths, not just agree on nothing.
  EXPECT_GT(chunksSeen, 500);
  EXPECT_GT(mismatchesSeen, 50);
}

}  // namespace
}  // namespace quor
