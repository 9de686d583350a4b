#include "user_scroll_observer_item.h"

#include "core/async/clock.h"

#include <QQuickWindow>
#include <QWheelEvent>

namespace quor {

namespace {

QVariantMap item(const ScrollMetrics& m) {
  return {{QStringLiteral("offset"), m.offset},
          {QStringLiteral("contentHeight"), m.contentHeight},
          {QStringLiteral("containerHeight"), m.containerHeight},
          {QStringLiteral("stickyDistance"), m.stickyDistance}};
}

QQuickItem* enclosingFlickable(QQuickItem* item) {
  for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
    if (p->inherits("QQuickFlickable")) return p;
  }
  return nullptr;
}

}  // namespace

UserScrollObserverItem::UserScrollObserverItem(QQuickItem* parent)
    : QQuickItem(parent), core_(ContinuousClock::shared()) {
  core_.onBegan = [this] { emit began(); };
  core_.onScrolled = [this](const ScrollMetrics& previous, const ScrollMetrics& current) {
    emit scrolled(item(previous), item(current));
  };
  core_.onEnded = [this] { emit ended(); };
  core_.onStopped = [this] { emit stopped(); };
}

UserScrollObserverItem::~UserScrollObserverItem() {
  // Nothing may call back into a half-destroyed item.
  core_.onBegan = nullptr;
  core_.onScrolled = nullptr;
  core_.onEnded = nullptr;
  core_.onStopped = nullptr;
  if (window_) window_->removeEventFilter(this);
}

void UserScrollObserverItem::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change != ItemSceneChange) return;
  if (!data.window) {
    detach();
  } else if (!flickable_) {
    attach(data.window);
  }
}

void UserScrollObserverItem::attach(QQuickWindow* window) {
  QQuickItem* flickable = enclosingFlickable(this);
  if (!flickable) {
    core_.attach(nullptr);  // logs that there is nothing to observe, once
    return;
  }
  flickable_ = flickable;
  window_ = window;
  connect(flickable, SIGNAL(movementStarted()), this, SLOT(movementStarted()));
  connect(flickable, SIGNAL(contentYChanged()), this, SLOT(contentMoved()));
  connect(flickable, SIGNAL(movementEnded()), this, SLOT(movementEnded()));
  window->installEventFilter(this);
  core_.attach([this] { return measure(); });
  emit attachedChanged();
}

void UserScrollObserverItem::detach() {
  if (window_) window_->removeEventFilter(this);
  window_ = nullptr;
  const bool wasAttached = flickable_ != nullptr;
  if (flickable_) disconnect(flickable_, nullptr, this, nullptr);
  flickable_ = nullptr;
  inMovement_ = false;
  inScrollBarDrag_ = false;
  core_.detach();
  if (wasAttached) emit attachedChanged();
}

ScrollMetrics UserScrollObserverItem::measure() const {
  if (!flickable_) return {};
  // A list lays out only the rows in view and estimates the others, so its top (originY) moves
  // as rows get measured while its end stays put. Positions are taken against the end, in a
  // frame shifted far enough that the estimate of the rows above cannot make them negative.
  const double originY = flickable_->property("originY").toDouble();
  const double end = originY + flickable_->property("contentHeight").toDouble();
  const double contentY = flickable_->property("contentY").toDouble();
  return {contentY + kFrameShift, end + kFrameShift, flickable_->height(), 24};
}

void UserScrollObserverItem::movementStarted() {
  inMovement_ = true;
  core_.liveScrollWillStart();
}

void UserScrollObserverItem::contentMoved() {
  if (inMovement_) core_.liveScrollDidMove();
}

void UserScrollObserverItem::movementEnded() {
  if (!inMovement_) return;
  inMovement_ = false;
  core_.liveScrollDidEnd();
}

void UserScrollObserverItem::scrollBarPressed(bool pressed) {
  if (pressed == inScrollBarDrag_) return;
  inScrollBarDrag_ = pressed;
  if (pressed) {
    core_.liveScrollWillStart();
  } else {
    core_.liveScrollDidEnd();
  }
}

void UserScrollObserverItem::scrollBarMoved() {
  if (inScrollBarDrag_) core_.liveScrollDidMove();
}

void UserScrollObserverItem::keyScrollWillStart() { core_.liveScrollWillStart(); }

void UserScrollObserverItem::keyScrollDidEnd() { core_.liveScrollDidEnd(); }

bool UserScrollObserverItem::eventFilter(QObject* watched, QEvent* event) {
  // Only wheel events of this window over the list count; none is swallowed.
  if (event->type() == QEvent::Wheel && watched == window_ && flickable_) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPointF local = flickable_->mapFromScene(wheel->position());
    if (QRectF(0, 0, flickable_->width(), flickable_->height()).contains(local)) {
      core_.wheelScrolled();
    }
  }
  return QQuickItem::eventFilter(watched, event);
}

}  // namespace quor
