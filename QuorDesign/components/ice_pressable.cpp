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
  const bool pressing = event->type() == QEvent::KeyPress;
  if (watched != parent() || (!pressing && event->type() != QEvent::KeyRelease)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (!pressing) {
    // Releases pass on; a repeat's own release is no end of the hold.
    if (!key->isAutoRepeat()) lastRelease_ = Stroke{key->key(), key->timestamp()};
    return false;
  }
  // A key that reaches a disabled item (propagated from a child) goes on to its parents.
  auto* item = qobject_cast<QQuickItem*>(watched);
  if (item && !item->isEnabled()) return false;
  key->accept();
  if (key->isAutoRepeat() || continuesHold(*key)) return true;
  // A press without a time (one a program made) pairs with nothing.
  heldSince_ =
      key->timestamp() ? std::optional(Stroke{key->key(), key->timestamp()}) : std::nullopt;
  press();
  return true;
}

// A held key repeats as a release and a press stamped with the same time; a busy window reads
// the pair before the press has arrived to mark the release a repeat, and both come unmarked.
// No hand lifts a key and presses it again within a millisecond: such a pair, after a hold long
// enough to repeat, is the key still held.
bool IcePressableAttached::continuesHold(const QKeyEvent& key) const {
  constexpr quint64 shortestRepeatDelayMs = 100;
  if (!heldSince_ || !lastRelease_) return false;
  if (heldSince_->key != key.key() || lastRelease_->key != key.key()) return false;
  if (lastRelease_->time < heldSince_->time || key.timestamp() < lastRelease_->time) return false;
  return key.timestamp() - lastRelease_->time <= 1 &&
         lastRelease_->time - heldSince_->time >= shortestRepeatDelayMs;
}

}  // namespace quor::design
