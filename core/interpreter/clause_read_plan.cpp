/*
 * Works out which part of a committed sentence is still unread by pairing its units with those of
 * the live line. accept passes live updates to the chunker, and commit subtracts what the chunker
 * has already read from the sentence it is given. committedUnits_ ties the two together: it is the
 * live index where the next sentence should begin.
 */
#include "core/interpreter/clause_read_plan.h"

#include "core/text/text.h"

#include <algorithm>

namespace quor {

PlanUpdate ClauseReadPlan::accept(const LiveTranslation& translation, Instant now) {
  if (chunker_.line() != translation.id) committedUnits_ = 0;
  return chunker_.accept(translation.id, translation.text, translation.provisional, now);
}

std::optional<ReadChunk> ClauseReadPlan::commit(const QUuid& id, QStringView text, Instant now) {
  if (handled_.contains(id)) return std::nullopt;
  handled_.insert(id);

  const auto chars = ClauseChunker::Characters::of(text);
  const auto ranges = chars.unitRanges();
  if (ranges.empty()) return std::nullopt;
  auto unitText = [&](qsizetype i) {
    const auto& r = ranges[static_cast<size_t>(i)];
    return text.sliced(chars.bounds[r.start], chars.bounds[r.end] - chars.bounds[r.start]);
  };
  const auto length = static_cast<qsizetype>(ranges.size());

  // Pair the sentence with the live line's units; the live line may hold a few words the
  // committed text lacks (a revision), so its first word is looked for a little further on.
  const auto& live = chunker_.units();
  const auto liveCount = static_cast<qsizetype>(live.size());
  qsizetype b = committedUnits_;
  // With live units A B C D, b at 0 and a sentence C D, the search moves b to 2. Without a match b
  // stays, and pairing goes by count alone.
  if (b < liveCount && live[b].text != unitText(0)) {
    for (qsizetype i = b + 1; i < std::min(b + 4, liveCount); ++i) {
      if (live[i].text == unitText(0)) {
        b = i;
        break;
      }
    }
  }
  // Units before b belong to earlier sentences: with 5 read, b at 3 and length 4, two are done and
  // reading resumes at the third.
  const qsizetype alreadyRead = std::clamp<qsizetype>(chunker_.readUnits() - b, 0, length);
  committedUnits_ = b + length;
  if (alreadyRead == length) return std::nullopt;

  const QString rest = text::trimmed(text.sliced(chars.bounds[ranges[alreadyRead].start]));
  if (rest.isEmpty()) return std::nullopt;

  Instant appeared = now;
  const qsizetype last = b + length - 1;
  if (last < liveCount && live[last].text == unitText(length - 1)) appeared = live[last].appearedAt;
  return ReadChunk{rest, ChunkSource::final, appeared};
}

}  // namespace quor
