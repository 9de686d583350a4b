#include "QuorDesign/components/ice_pressable.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QQuickItem>

namespace quor::design {

void IcePressableAttached::setReturnKeys(bool on) {
  if (on == returnKeys_) return;
  returnKeys_ = on;
  if (on) {
    parent()->installEventFilter(this);
  } else {
    parent()->removeEventFilter(this);
  }
  emit returnKeysChanged();
}

bool IcePressableAttached::eventFilter(QObject* watched, QEvent* event) {
  if (watched != parent() || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // A key that reaches a disabled item (propagated from a child) goes on to its parents.
  auto* item = qobject_cast<QQuickItem*>(watched);
  if (item && !item->isEnabled()) return false;
  key->accept();
  if (!key->isAutoRepeat()) QMetaObject::invokeMethod(watched, "clicked");
  return true;
}

}  // namespace quor::design
