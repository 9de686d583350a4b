#pragma once

// A soft drop shadow behind a rounded rectangle of the item's size. The blur is rendered once per
// size into an image, so every scene-graph backend (the software one included) draws it.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QVariantMap>

namespace quor::design {

// The shadow's pixels for a rounded rectangle of `size`: the image is larger than the shape by
// `margin` on every side; the shape sits at (margin, margin).
QImage renderShadow(QSizeF size, double cornerRadius, const QColor& color, double blurRadius,
                    int* margin);

class IceShadowBox : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // An IceShadow token ({color, radius, offsetY}).
  Q_PROPERTY(QVariantMap shadow READ shadow WRITE setShadow NOTIFY shadowChanged)
  Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
 public:
  explicit IceShadowBox(QQuickItem* parent = nullptr);

  QVariantMap shadow() const { return shadow_; }
  void setShadow(const QVariantMap& shadow);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);

 signals:
  void shadowChanged();
  void cornerRadiusChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  QVariantMap shadow_;
  double cornerRadius_ = 0;
  bool dirty_ = true;
  QImage image_;
  int margin_ = 0;
};

}  // namespace quor::design
