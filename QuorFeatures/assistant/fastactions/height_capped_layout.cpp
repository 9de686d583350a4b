/*
 * Sizes one child to the layout's width and to a height limited by the cap. Child changes,
 * implicit size changes, geometry changes and a new cap all lead to relayout(), which measures,
 * publishes the implicit size and then places the child. watched_ holds the child being laid out
 * and must be updated before relayout() runs. The dialog frame functions at the end only calculate
 * sizes from the offered space.
 */
#include "QuorFeatures/assistant/fastactions/height_capped_layout.h"

#include <algorithm>
#include <limits>

namespace quor {

QSizeF HeightCappedLayout::measure(Proposal proposal, double maxHeight, const IdealSize& child) {
  if (!child) return {0, 0};
  const QSizeF ideal = child(proposal.width);
  const double width = proposal.width.value_or(ideal.width());
  // Infinity stands for "no height offered", so it drops out of the minimum. With a cap of 400, an
  // ideal height of 650 gives 400 and one of 120 stays 120.
  const double offered = proposal.height.value_or(std::numeric_limits<double>::infinity());
  return {width, std::min({offered, maxHeight, ideal.height()})};
}

HeightCappedLayout::HeightCappedLayout(QQuickItem* parent) : QQuickItem(parent) {}

void HeightCappedLayout::setMaxHeight(double height) {
  if (height == maxHeight_) return;
  maxHeight_ = height;
  emit maxHeightChanged();
  relayout();
}

void HeightCappedLayout::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemChildAddedChange || change == ItemChildRemovedChange) {
    watch(child());
    relayout();
  }
}

void HeightCappedLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  relayout();
}

QQuickItem* HeightCappedLayout::child() const {
  const QList<QQuickItem*> items = childItems();
  // Only the first child takes part; further ones are neither measured nor placed.
  return items.isEmpty() ? nullptr : items.first();
}

void HeightCappedLayout::watch(QQuickItem* item) {
  if (item == watched_) return;
  // Without this, a former child that still exists would go on triggering layouts here.
  if (watched_) disconnect(watched_, nullptr, this, nullptr);
  watched_ = item;
  if (!item) return;
  connect(item, &QQuickItem::implicitWidthChanged, this, &HeightCappedLayout::relayout);
  connect(item, &QQuickItem::implicitHeightChanged, this, &HeightCappedLayout::relayout);
  connect(item, &QObject::destroyed, this, [this, item] {
    // The captured pointer is only compared, not dereferenced, because the item is already being
    // destroyed.
    if (watched_ == item) watched_ = nullptr;
  });
}

// The child is first given the layout's width, so its implicit height is its ideal height at that
// width; then the layout takes the capped height and hands it to the child.
void HeightCappedLayout::relayout() {
  // Setting sizes below can re-enter through geometryChange() or the child's implicit size
  // signals; the flag stops that recursion.
  if (relayingOut_) return;
  relayingOut_ = true;
  QQuickItem* item = watched_;
  const std::optional<double> proposedWidth =
      widthValid() ? std::optional<double>(width()) : std::nullopt;
  const QSizeF size = measure({proposedWidth, std::nullopt}, maxHeight_,
                              item ? IdealSize([item](std::optional<double> w) {
                                if (w) item->setWidth(*w);
                                return QSizeF(item->implicitWidth(), item->implicitHeight());
                              })
                                   : IdealSize());
  // This comes before the child is sized, because a width or height not set explicitly follows the
  // implicit size, and width() and height() below must read the new values.
  setImplicitSize(size.width(), size.height());
  if (item) {
    item->setPosition({0, 0});
    item->setSize(QSizeF(width(), height()));
  }
  relayingOut_ = false;
}

double AssistantDialogFrame::maxHeight(double offeredHeight) {
  // An offer smaller than the two margins gives 0 instead of a negative height.
  return std::max(0.0, offeredHeight - 2 * kOuterSpace);
}

double AssistantDialogFrame::cardWidth(double offeredWidth) {
  return std::clamp(offeredWidth - 2 * kOuterSpace, 0.0, kMaxWidth);
}

}  // namespace quor
