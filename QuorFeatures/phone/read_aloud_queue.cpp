/*
 * Hands out waiting lines, decides which committed segments become such lines, and does the scroll
 * arithmetic.
 */
#include "read_aloud_queue.h"

#include "panel_projector.h"

#include <algorithm>

namespace quor {

std::optional<ReadAloudItem> ReadAloudQueue::next() {
  if (items_.isEmpty()) return std::nullopt;
  return items_.takeFirst();
}

void ReadAloudQueue::drop(PanelSide side) {
  const auto kept = std::stable_partition(
      items_.begin(), items_.end(), [side](const ReadAloudItem& i) { return i.side != side; });
  items_.erase(kept, items_.end());
}

// For a pair from English to Vietnamese, the top side gets a segment spoken in English, read in
// Vietnamese, and the bottom side the reverse.
std::optional<ReadAloudItem> ReadAloudQueue::item(const TranscriptSegment& segment, PanelSide side,
                                                  const MeetingPair& pair) {
  const LanguageCode& spokenIn = side == PanelSide::top ? pair.from : pair.to;
  const LanguageCode& readIn = side == PanelSide::top ? pair.to : pair.from;
  if (!segment.original.language || segment.original.language->rawValue != spokenIn.rawValue) {
    return std::nullopt;
  }
  const auto caption = PanelProjector::caption(segment, readIn);
  if (!caption) return std::nullopt;
  return ReadAloudItem{side, caption->text, readIn};
}

bool ScrollMetrics::isAtEnd() const {
  // With a content height of 1000, a container of 400 and a distance of 24, offsets from 576 up
  // count as the end.
  return offset >= std::max(contentHeight - containerHeight, 0.0) - stickyDistance;
}

// An offset of 150 in a range of 600 gives 0.25; offsets beyond either end give 0 or 1.
double ScrollSync::fraction(double offset, double contentHeight, double containerHeight) {
  const double range = contentHeight - containerHeight;
  if (range <= 0) return 0;
  const double value = offset / range;
  if (value <= 0) return 0;
  return value > 1 ? 1 : value;
}

double ScrollSync::offset(double fraction, double contentHeight, double containerHeight) {
  const double range = contentHeight - containerHeight;
  if (range <= 0) return 0;
  return std::clamp(fraction, 0.0, 1.0) * range;
}

}  // namespace quor
