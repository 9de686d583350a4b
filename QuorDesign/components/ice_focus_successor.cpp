#include "QuorDesign/components/ice_focus_successor.h"

#include "QuorDesign/components/ice_focus_items.h"

#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickWindow>

#include <optional>
#include <utility>

namespace quor::design {

namespace {

// Whether the item can hold the keys on `window` now.
bool usable(const QQuickItem* item, const QQuickWindow* window) {
  return item && window && item->window() == window && item->isVisible() && item->isEnabled() &&
         item->activeFocusOnTab();
}

IceFocusPoint pointOf(QQuickItem* item) {
  IceFocusPoint point;
  point.item = item;
  point.reason = focus::focusReasonOf(item);
  for (QQuickItem* at = item; at; at = focus::holder(at)) {
    if (auto* attached = qobject_cast<IceFocusSuccessorAttached*>(
            qmlAttachedPropertiesObject<IceFocusSuccessor>(at, false))) {
      point.around.append(attached);
    }
  }
  return point;
}

// The item itself when it is a control, else its first control in Tab order.
QQuickItem* firstControl(QQuickItem* container) {
  QQuickWindow* window = container ? container->window() : nullptr;
  if (!window || !container->isVisible()) return nullptr;
  if (usable(container, window)) return container;
  QQuickItem* first = nullptr;
  for (QQuickItem* at = container->nextItemInFocusChain(true); at && at != container && at != first;
       at = at->nextItemInFocusChain(true)) {
    if (!first) first = at;
    if (usable(at, window) && focus::isInside(at, container)) return at;
  }
  return nullptr;
}

constexpr auto kKeeperName = "IceFocusKeeper";

// One per window: follows the control that has the keys and, once it is gone and the keys are on
// nothing, gives them to what the items around it name.
class FocusKeeper : public QObject {
 public:
  static FocusKeeper* of(QQuickWindow* window) {
    if (!window) return nullptr;
    auto* found = dynamic_cast<FocusKeeper*>(
        window->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly));
    return found ? found : new FocusKeeper(window);
  }

  // Whether a control of the window has had the keys.
  bool hadAControl() const { return hasRemembered_; }

  void handOn(IceFocusPoint point) {
    given_ = std::move(point);
    schedule();
  }

 private:
  explicit FocusKeeper(QQuickWindow* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kKeeperName));
    connect(window_, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusChanged);
    focusChanged();
  }

  void focusChanged() {
    QQuickItem* item = window_->activeFocusItem();
    if (focus::inPopup(item)) return;
    if (!usable(item, window_)) {
      schedule();
      return;
    }
    for (const auto& connection : watches_) disconnect(connection);
    remembered_ = pointOf(item);
    hasRemembered_ = true;
    // A hidden or disabled control may keep the keys: it is watched.
    watches_ = {
        connect(item, &QQuickItem::visibleChanged, this, &FocusKeeper::schedule),
        connect(item, &QQuickItem::enabledChanged, this, &FocusKeeper::schedule),
        connect(item, &QQuickItem::windowChanged, this, &FocusKeeper::schedule),
        connect(item, &QObject::destroyed, this, &FocusKeeper::schedule),
    };
  }

  void schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    // Queued first, so that whatever the same change queued (a modal's trap, a view giving the
    // keys back) runs before the frame; then once the window has drawn it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          connect(window_, &QQuickWindow::afterAnimating, this, &FocusKeeper::settle,
                  Qt::SingleShotConnection);
          window_->update();
        },
        Qt::QueuedConnection);
  }

  void settle() {
    scheduled_ = false;
    QQuickItem* item = window_->activeFocusItem();
    if (usable(item, window_) || focus::inPopup(item)) {
      given_.reset();
      return;
    }
    const IceFocusPoint* point = given_ ? &*given_
                                 : hasRemembered_ && !usable(remembered_.item, window_)
                                     ? &remembered_
                                     : nullptr;
    if (!point) return;
    QQuickItem* target = usable(point->item, window_) ? point->item.data() : nullptr;
    for (const auto& around : point->around) {
      if (target) break;
      if (around) target = around->successor();
    }
    // Nothing named stands yet (a screen still loading): its first focus change tries again.
    if (!target) return;
    const Qt::FocusReason reason = point->reason;
    given_.reset();
    target->forceActiveFocus(reason);
  }

  QQuickWindow* window_;
  IceFocusPoint remembered_;
  bool hasRemembered_ = false;
  std::optional<IceFocusPoint> given_;
  QList<QMetaObject::Connection> watches_;
  bool scheduled_ = false;
};

}  // namespace

IceFocusReturn::IceFocusReturn(IceFocusPoint point, QQuickItem* owner)
    : point_(std::move(point)), owner_(owner) {}

bool IceFocusReturn::giveBack() {
  QQuickItem* item = point_.item;
  const QQuickWindow* window = owner_ ? owner_->window() : nullptr;
  if (!item || !window || item->window() != window || !item->isVisible() || !item->isEnabled()) {
    return false;
  }
  item->forceActiveFocus(point_.reason);
  // An item that is no control (a view, the window's own) has them back, but a control is still
  // to be found.
  return usable(item, window) && item->hasActiveFocus();
}

void IceFocusReturn::handOn() {
  if (FocusKeeper* keeper = FocusKeeper::of(owner_ ? owner_->window() : nullptr)) {
    keeper->handOn(point_);
  }
}

IceFocusSuccessorAttached::IceFocusSuccessorAttached(QObject* parent)
    : QObject(parent), item_(qobject_cast<QQuickItem*>(parent)) {
  if (item_)
    connect(item_, &QQuickItem::windowChanged, this, &IceFocusSuccessorAttached::watchWindow);
  watchWindow();
}

void IceFocusSuccessorAttached::watchWindow() {
  // The window's keeper follows its focus from the first item that names a successor on it.
  if (item_) FocusKeeper::of(item_->window());
}

void IceFocusSuccessorAttached::setNext(const QJSValue& next) {
  if (next.strictlyEquals(next_)) return;
  next_ = next;
  emit nextChanged();
}

QQuickItem* IceFocusSuccessorAttached::successor() {
  QJSValue named = next_;
  if (named.isCallable()) named = named.call();
  // A throwing function names nothing.
  if (named.isError()) return nullptr;
  return firstControl(qobject_cast<QQuickItem*>(named.toQObject()));
}

bool IceFocusSuccessorAttached::giveFirstKeys(QQuickItem* screen) {
  QQuickWindow* window = screen ? screen->window() : nullptr;
  FocusKeeper* keeper = FocusKeeper::of(window);
  if (!keeper || keeper->hadAControl() || usable(window->activeFocusItem(), window)) return false;
  QQuickItem* first = firstControl(screen);
  if (!first) return false;
  first->forceActiveFocus(Qt::TabFocusReason);
  return true;
}

IceFocusReturn* IceFocusSuccessorAttached::remember(QQuickItem* item) {
  IceFocusPoint point = pointOf(item);
  // Nothing opened the modal: the keys it leaves show where they land.
  if (!item) point.reason = Qt::TabFocusReason;
  // What is named around the modal itself answers once nothing around the item does.
  point.around.append(pointOf(item_).around);
  auto* back = new IceFocusReturn(std::move(point), item_);
  QQmlEngine::setObjectOwnership(back, QQmlEngine::JavaScriptOwnership);
  return back;
}

}  // namespace quor::design
