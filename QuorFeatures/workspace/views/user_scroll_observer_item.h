#pragma once

// The user scroll observer placed inside a list's content: it finds the Flickable that encloses
// it when it enters a window and reports the user's scrolling of it (drags and flicks, wheel
// events over it, and the scroll bar when the view forwards its presses). The view's own
// scrolling moves nothing through here.
//
//   ListView {
//       UserScrollObserver { onBegan: ...; onScrolled: (previous, current) => ...; onEnded: ... }
//   }

#include "QuorFeatures/workspace/models/user_scroll_observer.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>

class QQuickWindow;

namespace quor {

class UserScrollObserverItem : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(UserScrollObserver)
  Q_PROPERTY(bool isAttached READ isAttached NOTIFY attachedChanged)

 public:
  explicit UserScrollObserverItem(QQuickItem* parent = nullptr);
  ~UserScrollObserverItem() override;

  static constexpr double kFrameShift = 1e7;

  bool isAttached() const { return flickable_ != nullptr; }

  // A scroll bar drag, which the Flickable does not report as a movement of its own.
  Q_INVOKABLE void scrollBarPressed(bool pressed);
  Q_INVOKABLE void scrollBarMoved();
  // A scroll by the keyboard: the view moves between the two calls.
  Q_INVOKABLE void keyScrollWillStart();
  Q_INVOKABLE void keyScrollDidEnd();

 signals:
  void began();
  // {offset, contentHeight, containerHeight, stickyDistance}
  void scrolled(const QVariantMap& previous, const QVariantMap& current);
  void ended();
  void stopped();
  void attachedChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void movementStarted();
  void contentMoved();
  void movementEnded();

 private:
  void attach(QQuickWindow* window);
  void detach();
  ScrollMetrics measure() const;

  UserScrollObserver core_;
  QPointer<QQuickItem> flickable_;
  QPointer<QQuickWindow> window_;
  bool inMovement_ = false;
  bool inScrollBarDrag_ = false;
};

}  // namespace quor
