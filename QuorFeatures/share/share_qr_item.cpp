/*
 * Paints the set image centred in the item, in the largest square that fits, and repaints when a
 * different image is set.
 */
#include "QuorFeatures/share/share_qr_item.h"

#include <QPainter>

namespace quor {

ShareQRItem::ShareQRItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(false);
  setSmooth(false);
  setMipmap(false);
}

void ShareQRItem::setImage(const QImage& image) {
  // The cache key names the pixel data, so a copy of the same image emits nothing and schedules no
  // repaint.
  if (image.cacheKey() == image_.cacheKey()) return;
  image_ = image;
  emit imageChanged();
  update();
}

void ShareQRItem::paint(QPainter* painter) {
  if (image_.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->setRenderHint(QPainter::Antialiasing, false);
  // Fit, keeping the square, in whole device pixels.
  const qreal side = std::min(width(), height());
  const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
  painter->drawImage(target, image_);
}

}  // namespace quor
