#pragma once

// Chips laid out left to right, wrapping onto a new line when the next one would not fit. A
// chip wider than the width gets a line of its own and is not cut.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QQuickItem>
#include <QSizeF>

#include <optional>

namespace quor {

namespace WrappingChips {

struct Line {
  QList<int> indices;
  double width = 0;
  double height = 0;
  bool operator==(const Line&) const = default;
};

// Lines for the given sizes; no width means unbounded.
QList<Line> lines(const QList<QSizeF>& sizes, std::optional<double> maxWidth, double spacing);
// The proposed width (or the widest line without one) and the lines' heights with spacing.
QSizeF size(const QList<QSizeF>& sizes, std::optional<double> maxWidth, double spacing);

}  // namespace WrappingChips

// The QML layout: its children, at their implicit sizes, placed by WrappingChips::lines.
class WrappingChipsItem : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(WrappingChips)
  Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

 public:
  explicit WrappingChipsItem(QQuickItem* parent = nullptr);

  qreal spacing() const { return spacing_; }
  void setSpacing(qreal spacing);

 signals:
  void spacingChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;

 private:
  qreal spacing_ = 7;
};

}  // namespace quor
