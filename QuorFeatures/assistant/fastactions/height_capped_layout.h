#pragma once

// The assistant dialogs' card frame: a one-child layout as tall as its child wants at its width,
// but never taller than `maxHeight`; the child is placed at the origin and given exactly the
// layout's size, so a content taller than the cap must fit itself in (a scrolling part).
//
//   HeightCappedLayout { width: AssistantDialogFrame.cardWidth(w)
//                        maxHeight: AssistantDialogFrame.maxHeight(h)
//                        Item { implicitHeight: ... } }

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>
#include <QSizeF>

#include <functional>
#include <optional>

namespace quor {

class HeightCappedLayout : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double maxHeight READ maxHeight WRITE setMaxHeight NOTIFY maxHeightChanged)

 public:
  // A proposal leaves either side unspecified.
  struct Proposal {
    std::optional<double> width;
    std::optional<double> height;
  };
  // The child's ideal size at a proposed width (none: its own width), its height unbounded.
  using IdealSize = std::function<QSizeF(std::optional<double> width)>;

  // The size for a proposal; zero by zero without a child.
  static QSizeF measure(Proposal proposal, double maxHeight, const IdealSize& child);

  explicit HeightCappedLayout(QQuickItem* parent = nullptr);

  double maxHeight() const { return maxHeight_; }
  void setMaxHeight(double height);

 signals:
  void maxHeightChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  QQuickItem* child() const;
  void watch(QQuickItem* item);
  void relayout();

  double maxHeight_ = 0;
  QQuickItem* watched_ = nullptr;
  bool relayingOut_ = false;
};

// The offered area's arithmetic of the dialog card: 20 points of free space on every side, and
// at most 560 wide.
class AssistantDialogFrame : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static constexpr double kOuterSpace = 20;
  static constexpr double kMaxWidth = 560;

  using QObject::QObject;

  // The offered height less the space above and below; 0 when that is negative.
  Q_INVOKABLE static double maxHeight(double offeredHeight);
  Q_INVOKABLE static double cardWidth(double offeredWidth);
};

}  // namespace quor
