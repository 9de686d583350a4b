#pragma once

// Where the assistant page's move actions and drags send a fast action, in the convention of
// FastActionsModel::move: the destination counts positions before the move, and the action lands
// in front of the one that stood there (at the end for the count). So one step up from i is
// i - 1, and one step down is i + 2.
//
//   if (auto to = FastActionMoves::downDestination(i, count)) model.move({i}, *to);

#include <QtGlobal>

#include <optional>

namespace quor::FastActionMoves {

// None for the first row.
std::optional<qsizetype> upDestination(qsizetype index);
// None for the last row (and for an index outside the list).
std::optional<qsizetype> downDestination(qsizetype index, qsizetype count);
// A row dragged from `from` to end up at position `to` of the reordered list; dropping it on its
// own place gives `from`, which moves nothing.
qsizetype dragDestination(qsizetype from, qsizetype to);

}  // namespace quor::FastActionMoves
