#pragma once

// The lines waiting to be read aloud to one side of the table, first in first out, and the rule
// that turns a committed segment into such a line: a side hears what the other side said, in its
// own language.

#include "meeting_types.h"

#include "QuorFeatures/settings/app_settings.h"

#include <QList>

#include <optional>

namespace quor {

class ReadAloudQueue {
 public:
  void enqueue(const QList<ReadAloudItem>& items) { items_.append(items); }
  std::optional<ReadAloudItem> next();
  // Removes every item of `side`; the others keep their order.
  void drop(PanelSide side);
  void clear() { items_.clear(); }
  bool isEmpty() const { return items_.isEmpty(); }
  const QList<ReadAloudItem>& items() const { return items_; }

  // The item for the listener on `side`, or none when the segment was not said in the other
  // side's language or carries nothing in this side's.
  static std::optional<ReadAloudItem> item(const TranscriptSegment& segment, PanelSide side,
                                           const MeetingPair& pair);

 private:
  QList<ReadAloudItem> items_;
};

struct ScrollMetrics {
  double offset = 0;
  double contentHeight = 0;
  double containerHeight = 0;
  double stickyDistance = 0;

  // Close enough to the end of the scrollable range to count as following the newest line.
  bool isAtEnd() const;
  bool operator==(const ScrollMetrics&) const = default;
};

namespace ScrollSync {
inline constexpr double defaultStickyDistance = 24;
// The position as a fraction of the scrollable range, 0 to 1; 0 when the content fits.
double fraction(double offset, double contentHeight, double containerHeight);
// The offset at that fraction (clamped to 0..1); 0 when the content fits.
double offset(double fraction, double contentHeight, double containerHeight);
}  // namespace ScrollSync

}  // namespace quor
