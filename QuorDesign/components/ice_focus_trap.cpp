#include "QuorDesign/components/ice_focus_trap.h"

#include <QKeyEvent>

namespace quor::design {

IceFocusTrap::~IceFocusTrap() {
  if (watched_) watched_->removeEventFilter(this);
}

void IceFocusTrap::setScope(QQuickItem* scope) {
  if (scope_ == scope) return;
  if (scope_) disconnect(windowConnection_);
  scope_ = scope;
  if (scope_) {
    windowConnection_ =
        connect(scope_, &QQuickItem::windowChanged, this, &IceFocusTrap::watchWindow);
  }
  watchWindow();
  emit scopeChanged();
}

void IceFocusTrap::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  watchWindow();
  emit activeChanged();
}

void IceFocusTrap::watchWindow() {
  QQuickWindow* wanted = active_ && scope_ ? scope_->window() : nullptr;
  if (watched_ == wanted) return;
  if (watched_) watched_->removeEventFilter(this);
  watched_ = wanted;
  if (watched_) watched_->installEventFilter(this);
}

IceFocusTrap::Place IceFocusTrap::place(const QQuickItem* item) const {
  if (!scope_) return Place::outside;
  bool throughPopup = false;
  const QQuickItem* at = item;
  while (at) {
    if (at == scope_) return throughPopup ? Place::inPopup : Place::inside;
    // A popup's item lives in the window's overlay, away from the item the popup hangs from; the
    // walk goes on from that item.
    if (at->inherits("QQuickPopupItem")) {
      const QObject* popup = at->parent();
      at = popup ? popup->property("parent").value<QQuickItem*>() : nullptr;
      throughPopup = true;
    } else {
      at = at->parentItem();
    }
  }
  return Place::outside;
}

bool IceFocusTrap::moveFocus(bool forward) {
  if (!scope_ || !scope_->window()) return false;
  QQuickItem* start = scope_->window()->activeFocusItem();
  if (place(start) != Place::inside) start = scope_;
  // The window's focus chain wraps around, so walking it from inside the scope reaches the
  // scope's first (or last) focusable item after its last (or first).
  QQuickItem* item = start;
  QQuickItem* first = nullptr;
  while (true) {
    QQuickItem* next = item->nextItemInFocusChain(forward);
    // Back where the walk began: nothing inside the scope takes focus.
    if (!next || next == item || next == start || next == first) return false;
    if (!first) first = next;
    item = next;
    if (item != scope_ && place(item) == Place::inside) {
      item->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
}

bool IceFocusTrap::eventFilter(QObject* watched, QEvent* event) {
  if (!active_ || watched != watched_ || event->type() != QEvent::KeyPress) {
    return QObject::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  // Qt moves focus only on Tab without Control or Alt; those combinations stay with the items.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const bool backward = key->key() == Qt::Key_Backtab ||
                        (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
  if (!backward && key->key() != Qt::Key_Tab) return false;
  if (place(watched_->activeFocusItem()) == Place::inPopup) return false;
  moveFocus(!backward);
  return true;
}

}  // namespace quor::design
