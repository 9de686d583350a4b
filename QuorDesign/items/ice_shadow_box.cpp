#include "QuorDesign/items/ice_shadow_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <array>
#include <cmath>
#include <memory>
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

// How far the blur reaches past the shape, in whole pixels.
int blurMargin(double blurRadius) { return int(std::ceil(blurRadius * 1.5)) + 1; }

// Owns the texture its pieces share, and drops the pieces before it.
class ShadowNode final : public QSGNode {
 public:
  ~ShadowNode() override { clear(); }
  void clear() {
    while (QSGNode* child = firstChild()) {
      removeChildNode(child);
      delete child;
    }
    texture.reset();
  }
  std::unique_ptr<QSGTexture> texture;
};
}  // namespace

QImage renderShadow(QSizeF size, double cornerRadius, const QColor& color, double blurRadius,
                    int* margin) {
  // The blur radius reads like a Gaussian's 2 sigma; three box passes approximate it.
  const double sigma = blurRadius / 2.0;
  const int m = blurMargin(blurRadius);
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

ShadowPieces shadowPieces(QSizeF size, double cornerRadius, double blurRadius) {
  const double m = blurMargin(blurRadius);
  const double r = std::min(cornerRadius, std::min(size.width(), size.height()) / 2);
  // Past this distance from either end, every row (column) of the blurred edge is the same: the
  // blur reaches less than the margin, and one pixel more keeps the stretched strip's neighbours
  // equal to it under linear filtering.
  const double corner = std::ceil(std::max(0.0, r)) + m + 1;
  const double small = 2 * corner + 1;
  if (size.width() < small || size.height() < small) {
    const QSizeF whole(std::ceil(size.width()) + 2 * m, std::ceil(size.height()) + 2 * m);
    return {size, {{QRectF(QPointF(0, 0), whole), QRectF(QPointF(-m, -m), whole)}}};
  }
  // Along one axis: the near end, the one-pixel strip stretched over the middle, the far end.
  const auto spans = [&](double length) {
    const double end = corner + m;
    return std::array<std::pair<std::pair<double, double>, std::pair<double, double>>, 3>{{
        {{0, end}, {-m, end}},
        {{end, 1}, {end - m, length + 2 * m - 2 * end}},
        {{end + 1, end}, {length + m - end, end}},
    }};
  };
  ShadowPieces out{QSizeF(small, small), {}};
  for (const auto& [sy, ty] : spans(size.height())) {
    for (const auto& [sx, tx] : spans(size.width())) {
      out.pieces.append({QRectF(sx.first, sy.first, sx.second, sy.second),
                         QRectF(tx.first, ty.first, tx.second, ty.second)});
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
  auto* node = static_cast<ShadowNode*>(old);
  const QColor color = shadow_.value("color").value<QColor>();
  if (width() <= 0 || height() <= 0 || !color.isValid() || color.alpha() == 0) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = new ShadowNode;
    dirty_ = true;
  }
  const double blur = shadow_.value("radius").toDouble();
  if (dirty_) {
    node->clear();
    pieces_ = shadowPieces(size(), cornerRadius_, blur);
    int margin = 0;
    const QImage image = renderShadow(pieces_.image, cornerRadius_, color, blur, &margin);
    node->texture.reset(window()->createTextureFromImage(image));
    for (qsizetype i = 0; i < pieces_.pieces.size(); ++i) {
      QSGImageNode* piece = window()->createImageNode();
      piece->setTexture(node->texture.get());
      piece->setFiltering(QSGTexture::Linear);
      node->appendChildNode(piece);
    }
    dirty_ = false;
  }
  const double offsetY = shadow_.value("offsetY").toDouble();
  QSGNode* child = node->firstChild();
  for (const ShadowPieces::Piece& piece : pieces_.pieces) {
    auto* image = static_cast<QSGImageNode*>(child);
    image->setSourceRect(piece.source);
    image->setRect(piece.target.translated(0, offsetY));
    child = child->nextSibling();
  }
  return node;
}

}  // namespace quor::design
