#pragma once

// What to read of a live line and of the committed sentences it turns into: the chunker releases
// pieces of the live line, and each commit adds the part of its sentence the live line did not
// reach, so every part of a line is read once, in order.

#include "core/async/clock.h"
#include "core/interpreter/clause_chunker.h"
#include "core/interpreter/live_translation.h"

#include <QSet>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace quor {

class ClauseReadPlan {
 public:
  PlanUpdate accept(const LiveTranslation& translation, Instant now);
  // A committed segment's translation; none when the segment was taken before or the live line
  // already read all of it.
  std::optional<ReadChunk> commit(const QUuid& id, QStringView text, Instant now);
  void forgetHandled() { handled_.clear(); }
  // Nothing of the line so far will be read.
  void skipLine() { chunker_.skipToEnd(); }

  const ClauseChunker& chunker() const { return chunker_; }
  qsizetype committedUnits() const { return committedUnits_; }
  const QSet<QUuid>& handled() const { return handled_; }

  bool operator==(const ClauseReadPlan&) const = default;

 private:
  ClauseChunker chunker_{};
  // Units of the current live line that the committed segments taken so far correspond to.
  qsizetype committedUnits_ = 0;
  QSet<QUuid> handled_{};
};

}  // namespace quor
