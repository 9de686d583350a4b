#include "QuorDesign/items/ice_shadow_box.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <tuple>
#include <vector>

namespace quor::design {

namespace {
// Adds (sign 1) or takes away (sign -1) a row from the running sums, eight lanes at a time where
// it can, which the compiler turns into vector instructions.
template <int sign>
void accumulate(float* __restrict sums, const float* __restrict row, int w) {
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    for (int k = 0; k < 8; ++k) sums[x + k] += sign * row[x + k];
  }
  for (; x < w; ++x) sums[x] += sign * row[x];
}

// One pass of a running-sum box blur along the columns of `a` (w x h). The columns are summed
// side by side, a row at a time, so that the pass reads memory in order; each column's sums are
// the same as walking it alone.
void blurColumns(std::vector<float>& a, std::vector<float>& out, int w, int h, int r) {
  if (r <= 0) return;
  const float scale = 1.0f / float(2 * r + 1);
  std::vector<float> sums(std::size_t(w), 0.0f);
  const auto row = [&](int y) { return a.data() + std::size_t(y) * w; };
  for (int i = 0; i <= r && i < h; ++i) accumulate<1>(sums.data(), row(i), w);
  for (int i = 0; i < h; ++i) {
    float* __restrict put = out.data() + std::size_t(i) * w;
    const float* __restrict sum = sums.data();
    for (int x = 0; x < w; ++x) put[x] = sum[x] * scale;
    const int add = i + r + 1;
    const int drop = i - r;
    if (add < h) accumulate<1>(sums.data(), row(add), w);
    if (drop >= 0) accumulate<-1>(sums.data(), row(drop), w);
  }
  a.swap(out);
}

// `a` (w x h) turned on its diagonal, into h x w.
void transpose(std::vector<float>& a, std::vector<float>& out, int w, int h) {
  constexpr int tile = 16;
  for (int y0 = 0; y0 < h; y0 += tile) {
    for (int x0 = 0; x0 < w; x0 += tile) {
      for (int y = y0; y < std::min(h, y0 + tile); ++y) {
        for (int x = x0; x < std::min(w, x0 + tile); ++x) {
          out[std::size_t(x) * h + y] = a[std::size_t(y) * w + x];
        }
      }
    }
  }
  a.swap(out);
}

// One pass along the rows: the columns' pass on the image turned over, which sums each row in
// the same order as walking it.
void blurRows(std::vector<float>& a, std::vector<float>& out, int w, int h, int r) {
  if (r <= 0) return;
  transpose(a, out, w, h);
  blurColumns(a, out, h, w, r);
  transpose(a, out, h, w);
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
  std::vector<float> scratch(alpha.size());
  for (int pass = 0; pass < 3; ++pass) {
    blurRows(alpha, scratch, w, h, box);
    blurColumns(alpha, scratch, w, h, box);
  }

  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const float ca = color.alphaF();
  const int red = color.red();
  const int green = color.green();
  const int blue = color.blue();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const float* in = alpha.data() + std::size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      const float a = in[x] * ca;
      row[x] = qRgba(int(red * a + 0.5f), int(green * a + 0.5f), int(blue * a + 0.5f),
                     int(a * 255 + 0.5f));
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
  struct Span {
    double source;
    double sourceLength;
    double target;
    double targetLength;
  };
  struct Axis {
    double image;
    std::vector<Span> spans;
  };
  // Along one axis: a length too short for its two ends is drawn whole; a longer one as the near
  // end, the one-pixel strip stretched over the middle, and the far end. Each axis is cut on its
  // own, so a wide, low box still renders only its corners' width.
  const auto axis = [&](double length) -> Axis {
    if (length < small) {
      const double whole = std::ceil(length) + 2 * m;
      return {length, {{0, whole, -m, whole}}};
    }
    const double end = corner + m;
    return {small,
            {{0, end, -m, end},
             {end, 1, end - m, length + 2 * m - 2 * end},
             {end + 1, end, length + m - end, end}}};
  };
  const Axis across = axis(size.width());
  const Axis down = axis(size.height());
  ShadowPieces out{QSizeF(across.image, down.image), {}};
  for (const Span& y : down.spans) {
    for (const Span& x : across.spans) {
      out.pieces.append({QRectF(x.source, y.source, x.sourceLength, y.sourceLength),
                         QRectF(x.target, y.target, x.targetLength, y.targetLength)});
    }
  }
  return out;
}

namespace {
// The shadows rendered lately, by what they were rendered from: boxes of one size and token share
// one blur. The render threads of several windows may ask at once.
class RenderedShadows {
 public:
  QImage get(QSizeF size, double cornerRadius, const QColor& color, double blurRadius,
             int* margin) {
    const Key key{size.width(), size.height(), cornerRadius, color.rgba64(), blurRadius};
    QMutexLocker lock(&mutex_);
    for (const Entry& entry : entries_) {
      if (entry.key == key) {
        *margin = entry.margin;
        return entry.image;
      }
    }
    // Rendered under the lock: another thread asking for the same shadow meanwhile finds it.
    Entry entry{key, renderShadow(size, cornerRadius, color, blurRadius, margin), *margin};
    bytes_ += entry.image.sizeInBytes();
    entries_.push_back(entry);
    while (bytes_ > kBytes && entries_.size() > 1) {
      bytes_ -= entries_.front().image.sizeInBytes();
      entries_.pop_front();
    }
    return entry.image;
  }

 private:
  using Key = std::tuple<double, double, double, quint64, double>;
  struct Entry {
    Key key;
    QImage image;
    int margin;
  };
  static constexpr qsizetype kBytes = 2 << 20;
  QMutex mutex_;
  std::deque<Entry> entries_;
  qsizetype bytes_ = 0;
};

RenderedShadows& renderedShadows() {
  static RenderedShadows shadows;
  return shadows;
}
}  // namespace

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
  const double blur = shadow_.value("radius").toDouble();
  if (dirty_ || !node) {
    // A new node each time, never new pieces under the old one: the software renderer places
    // pieces added under a node it already holds by the window's origin, not by the item, so a
    // resized shadow showed at the window's top left as well.
    delete node;
    node = new ShadowNode;
    pieces_ = shadowPieces(size(), cornerRadius_, blur);
    int margin = 0;
    const QImage image = renderedShadows().get(pieces_.image, cornerRadius_, color, blur, &margin);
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
