/*
 * Breaks a run of sizes greedily into lines and applies the result to a QML item's children. The
 * two free functions are plain arithmetic, and updatePolish feeds them the implicit sizes of the
 * children that take part. Child changes, a new spacing and a new width only call polish(), so
 * several changes before the next frame share one layout pass.
 */
#include "wrapping_chips.h"

#include <algorithm>

namespace quor {

namespace WrappingChips {

QList<Line> lines(const QList<QSizeF>& sizes, std::optional<double> maxWidth, double spacing) {
  QList<Line> result;
  Line current;
  for (int i = 0; i < sizes.size(); ++i) {
    const double w = sizes[i].width();
    const double h = sizes[i].height();
    // The emptiness test keeps an overwide chip from leaving an empty line before it. An exact fit
    // stays: with widths 40, 50 and 30, spacing 10 and a maximum of 100, the second chip reaches
    // 100 and stays, and the third would reach 140 and wraps.
    if (!current.indices.isEmpty() && maxWidth && *maxWidth < current.width + spacing + w) {
      result.append(current);
      current = Line{};
    }
    current.width = current.indices.isEmpty() ? w : current.width + spacing + w;
    current.height = std::max(current.height, h);
    current.indices.append(i);
  }
  if (!current.indices.isEmpty()) result.append(current);
  return result;
}

QSizeF size(const QList<QSizeF>& sizes, std::optional<double> maxWidth, double spacing) {
  const QList<Line> all = lines(sizes, maxWidth, spacing);
  double height = 0;
  double widest = 0;
  for (const Line& line : all) {
    height += line.height;
    widest = std::max(widest, line.width);
  }
  // There is one gap fewer than there are lines; the guard keeps an empty layout from getting a
  // negative height.
  if (!all.isEmpty()) height += spacing * static_cast<double>(all.size() - 1);
  return {maxWidth ? *maxWidth : widest, height};
}

}  // namespace WrappingChips

WrappingChipsItem::WrappingChipsItem(QQuickItem* parent) : QQuickItem(parent) {}

void WrappingChipsItem::setSpacing(qreal spacing) {
  if (spacing_ == spacing) return;
  spacing_ = spacing;
  emit spacingChanged();
  polish();
}

void WrappingChipsItem::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange && data.item) {
    connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    polish();
  } else if (change == ItemChildRemovedChange) {
    // Without this, a child moved to another parent would go on scheduling layouts here.
    if (data.item) disconnect(data.item, nullptr, this, nullptr);
    polish();
  }
  QQuickItem::itemChange(change, data);
}

void WrappingChipsItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Line breaks depend on width alone, and updatePolish itself changes the implicit height, so
  // reacting to height would only schedule needless passes.
  if (newGeometry.width() != oldGeometry.width()) polish();
}

void WrappingChipsItem::updatePolish() {
  QList<QQuickItem*> chips;
  QList<QSizeF> sizes;
  for (QQuickItem* child : childItems()) {
    // Hidden children and zero-sized helpers (a Repeater) take no place or spacing.
    if (!child->isVisible() || (child->implicitWidth() <= 0 && child->implicitHeight() <= 0)) {
      continue;
    }
    chips.append(child);
    sizes.append({child->implicitWidth(), child->implicitHeight()});
  }
  // Without an explicitly set width, width() would return the implicit width that this very pass
  // computes, so the layout is unbounded instead.
  const std::optional<double> width =
      widthValid() ? std::optional<double>(this->width()) : std::nullopt;
  const QList<WrappingChips::Line> all = WrappingChips::lines(sizes, width, spacing_);
  double y = 0;
  for (const auto& line : all) {
    double x = 0;
    for (int index : line.indices) {
      // The index counts the filtered chips, not childItems(); chips and sizes are filled in step.
      QQuickItem* chip = chips[index];
      chip->setPosition({x, y});
      chip->setSize(sizes[index]);
      x += sizes[index].width() + spacing_;
    }
    y += line.height + spacing_;
  }
  // y now includes a gap after the last line, so the height is taken from size() instead.
  const QSizeF total = WrappingChips::size(sizes, width, spacing_);
  setImplicitHeight(total.height());
  if (!width) setImplicitWidth(total.width());
}

}  // namespace quor
