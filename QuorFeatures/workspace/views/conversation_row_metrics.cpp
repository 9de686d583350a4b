/*
 * Reads the row card's paddings and focus ring lengths from the design tokens and derives the
 * lighter meta font.
 */
#include "conversation_row_metrics.h"

#include "QuorDesign/tokens/ice_metrics.h"

namespace quor {

double ConversationRowMetrics::top() const { return design::IceDesktop::rowCardPaddingTop; }
double ConversationRowMetrics::leading() const { return design::IceDesktop::rowCardPaddingLeading; }
double ConversationRowMetrics::bottom() const { return design::IceDesktop::rowCardPaddingBottom; }
double ConversationRowMetrics::trailing() const {
  return design::IceDesktop::rowCardPaddingTrailing;
}
// The gap plus the stroke, so it reaches the ring's outer edge.
double ConversationRowMetrics::focusRingOutset() const {
  return design::IceMetrics::focusRingOffset + design::IceMetrics::focusRingWidth;
}

// Works on a copy: family and size stay as given, only the weight changes.
QFont ConversationRowMetrics::metaRegular(const QFont& meta) const {
  QFont font = meta;
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace quor
