/*
 * Turns single steps and drags into destinations counted before the move, so a downward target
 * lies one further than the final position.
 */
#include "QuorFeatures/assistant/fastactions/fast_action_moves.h"

namespace quor::FastActionMoves {

std::optional<qsizetype> upDestination(qsizetype index) {
  if (index - 1 < 0) return std::nullopt;
  return index - 1;
}

std::optional<qsizetype> downDestination(qsizetype index, qsizetype count) {
  // With count 3, index 1 gives 3, the end, while index 2 would give 4 and so gives none.
  if (index < 0 || index + 2 > count) return std::nullopt;
  return index + 2;
}

// Dragging from 1 to 3 gives 4, because the row still occupies position 1 in the count; from 3 to
// 1 stays 1.
qsizetype dragDestination(qsizetype from, qsizetype to) { return to > from ? to + 1 : to; }

}  // namespace quor::FastActionMoves
