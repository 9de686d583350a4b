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

bool IceFocusTrap::inScope(const QQuickItem* item) const {
  return item && scope_ && (item == scope_ || scope_->isAncestorOf(item));
}

bool IceFocusTrap::moveFocus(bool forward) {
  if (!scope_ || !scope_->window()) return false;
  QQuickItem* start = scope_->window()->activeFocusItem();
  if (!inScope(start)) start = scope_;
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
    if (item != scope_ && inScope(item)) {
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
  moveFocus(!backward);
  return true;
}

}  // namespace quor::design
