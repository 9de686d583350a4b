#include "QuorDesign/components/ice_pressable.h"

#include <QtQuick/private/qquickaccessibleattached_p.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickItem>

namespace quor::design {

bool pressControl(QObject* control) {
  auto* item = qobject_cast<QQuickItem*>(control);
  if (item && !item->isEnabled()) return false;
  // As a click turns it: a checked button of an exclusive group (a select's chosen row) stays on.
  const bool turns =
      control->inherits("QQuickAbstractButton") && control->property("checkable").toBool() &&
      !(control->property("checked").toBool() && control->property("autoExclusive").toBool());
  if (turns) {
    QMetaObject::invokeMethod(control, "toggle");
    QMetaObject::invokeMethod(control, "toggled");
  }
  QMetaObject::invokeMethod(control, "clicked");
  return true;
}

void IcePressableAttached::setReturnKeys(bool on) {
  if (on == returnKeys_) return;
  returnKeys_ = on;
  if (on) {
    parent()->installEventFilter(this);
    auto* accessible = qobject_cast<QQuickAccessibleAttached*>(
        qmlAttachedPropertiesObject<QQuickAccessibleAttached>(parent(), true));
    if (accessible) {
      // A connected action is one the item offers; Qt's own answer to Press does nothing.
      pressAction_ =
          connect(accessible, &QQuickAccessibleAttached::pressAction, this, [this] { press(); });
      checkable_ = connect(accessible, &QQuickAccessibleAttached::checkableChanged, this,
                           &IcePressableAttached::followCheckable);
      followCheckable();
    }
  } else {
    parent()->removeEventFilter(this);
    disconnect(pressAction_);
    disconnect(toggleAction_);
    disconnect(checkable_);
  }
  emit returnKeysChanged();
}

// Only a control that can be on or off offers Toggle.
void IcePressableAttached::followCheckable() {
  auto* accessible = QQuickAccessibleAttached::attachedProperties(parent());
  const bool checkable = accessible && accessible->checkable();
  if (checkable && !toggleAction_) {
    toggleAction_ =
        connect(accessible, &QQuickAccessibleAttached::toggleAction, this, [this] { press(); });
  } else if (!checkable && toggleAction_) {
    disconnect(toggleAction_);
  }
}

bool IcePressableAttached::press() { return pressControl(parent()); }

bool IcePressableAttached::eventFilter(QObject* watched, QEvent* event) {
  if (watched != parent() || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // A key that reaches a disabled item (propagated from a child) goes on to its parents.
  auto* item = qobject_cast<QQuickItem*>(watched);
  if (item && !item->isEnabled()) return false;
  key->accept();
  if (!key->isAutoRepeat()) press();
  return true;
}

}  // namespace quor::design
