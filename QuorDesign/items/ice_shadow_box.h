#pragma once

// A soft drop shadow behind a rounded rectangle of the item's size. The blur is rendered once per
// size into an image, so every scene-graph backend (the software one included) draws it. A box
// larger than its corners draws the shadow of a small box in nine pieces, its straight edges
// stretched: a window-sized card holds a few hundred KiB of shadow, not megabytes.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QRectF>
#include <QVariantMap>

namespace quor::design {

// The shadow's pixels for a rounded rectangle of `size`: the image is larger than the shape by
// `margin` on every side; the shape sits at (margin, margin).
QImage renderShadow(QSizeF size, double cornerRadius, const QColor& color, double blurRadius,
                    int* margin);

// The pieces a shadow of `size` is drawn in: `image` is the size of the rounded rectangle to render
// with renderShadow (the item's own, or a small one that holds the corners), and each piece maps a
// part of that image (source) onto the item (target, relative to the shape's top left corner).
struct ShadowPieces {
  struct Piece {
    QRectF source;
    QRectF target;
  };
  QSizeF image;
  QList<Piece> pieces;
};
ShadowPieces shadowPieces(QSizeF size, double cornerRadius, double blurRadius);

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
  ShadowPieces pieces_;
};

}  // namespace quor::design
