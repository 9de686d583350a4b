#include "QuorDesign/items/ice_shadow_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>
#include <vector>

namespace quor::design {

namespace {
// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(std::vector<float>& a, int w, int h, int r, bool horizontal) {
  if (r <= 0) return;
  std::vector<float> out(a.size());
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  const float scale = 1.0f / float(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return horizontal ? a[std::size_t(l) * w + i] : a[std::size_t(i) * w + l];
    };
    auto put = [&](int i) -> float& {
      return horizontal ? out[std::size_t(l) * w + i] : out[std::size_t(i) * w + l];
    };
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? at(i) : 0.0f;
    for (int i = 0; i < n; ++i) {
      put(i) = sum * scale;
      const int add = i + r + 1;
      const int drop = i - r;
      if (add < n) sum += at(add);
      if (drop >= 0) sum -= at(drop);
    }
  }
  a.swap(out);
}
}  // namespace

QImage renderShadow(QSizeF size, double cornerRadius, const QColor& color, double blurRadius,
                    int* margin) {
  // The blur radius reads like a Gaussian's 2 sigma; three box passes approximate it.
  const double sigma = blurRadius / 2.0;
  const int m = int(std::ceil(blurRadius * 1.5)) + 1;
  *margin = m;
  const int w = std::max(1, int(std::ceil(size.width())) + 2 * m);
  const int h = std::max(1, int(std::ceil(size.height())) + 2 * m);

  QImage shape(w, h, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double r = std::min(cornerRadius, std::min(size.width(), size.height()) / 2);
    path.addRoundedRect(QRectF(m, m, size.width(), size.height()), r, r);
    p.fillPath(path, Qt::black);
  }
  std::vector<float> alpha(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* row = shape.constScanLine(y);
    for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = row[x] / 255.0f;
  }
  const int box = std::max(0, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(alpha, w, h, box, true);
    boxBlur(alpha, w, h, box, false);
  }

  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const float ca = color.alphaF();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float a = alpha[std::size_t(y) * w + x] * ca;
      row[x] = qRgba(int(color.red() * a + 0.5f), int(color.green() * a + 0.5f),
                     int(color.blue() * a + 0.5f), int(a * 255 + 0.5f));
    }
  }
  return out;
}

IceShadowBox::IceShadowBox(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
}

void IceShadowBox::setShadow(const QVariantMap& shadow) {
  if (shadow == shadow_) return;
  shadow_ = shadow;
  dirty_ = true;
  emit shadowChanged();
  update();
}

void IceShadowBox::setCornerRadius(double radius) {
  if (radius == cornerRadius_) return;
  cornerRadius_ = radius;
  dirty_ = true;
  emit cornerRadiusChanged();
  update();
}

void IceShadowBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) {
    dirty_ = true;
    update();
  }
}

QSGNode* IceShadowBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  const QColor color = shadow_.value("color").value<QColor>();
  if (width() <= 0 || height() <= 0 || !color.isValid() || color.alpha() == 0) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    dirty_ = true;
  }
  if (dirty_) {
    image_ =
        renderShadow(size(), cornerRadius_, color, shadow_.value("radius").toDouble(), &margin_);
    node->setTexture(window()->createTextureFromImage(image_));
    dirty_ = false;
  }
  const double offsetY = shadow_.value("offsetY").toDouble();
  node->setRect(QRectF(-margin_, -margin_ + offsetY, image_.width(), image_.height()));
  node->setFiltering(QSGTexture::Linear);
  return node;
}

}  // namespace quor::design
