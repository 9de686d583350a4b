#include "QuorDesign/components/ice_pressable.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickItem>

namespace quor::design {

namespace {

// What a click does, when the item is enabled: a checkable button turns first, as a click turns
// it. False when the item is disabled.
bool click(QObject* control) {
  auto* item = qobject_cast<QQuickItem*>(control);
  if (item && !item->isEnabled()) return false;
  if (control->inherits("QQuickAbstractButton") && control->property("checkable").toBool()) {
    QMetaObject::invokeMethod(control, "toggle");
    QMetaObject::invokeMethod(control, "toggled");
  }
  QMetaObject::invokeMethod(control, "clicked");
  return true;
}

}  // namespace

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

bool IcePressableAttached::press() { return click(parent()); }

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

namespace {

// Tells a screen reader that an item's disabled state changed.
class DisabledStateWatch : public QObject {
  Q_OBJECT
 public:
  explicit DisabledStateWatch(QQuickItem* item) : QObject(item) {}

 public slots:
  void changed() {
    QAccessible::State state;
    state.disabled = true;
    state.focusable = true;
    QAccessibleStateChangeEvent event(parent(), state);
    QAccessible::updateAccessibility(&event);
  }
};

// Qt Quick's accessible item, heard as disabled while the item is, or while it draws itself
// dimmed though it still takes clicks (`looksDisabled`, as IceIconButton has), and telling the
// screen reader when that changes.
class IceAccessibleItem : public QAccessibleQuickItem {
 public:
  explicit IceAccessibleItem(QQuickItem* item) : QAccessibleQuickItem(item) {
    auto* watch = new DisabledStateWatch(item);
    QObject::connect(item, &QQuickItem::enabledChanged, watch, &DisabledStateWatch::changed);
    const QMetaObject* type = item->metaObject();
    const int looks = type->indexOfProperty("looksDisabled");
    if (looks >= 0 && type->property(looks).hasNotifySignal()) {
      QObject::connect(item, type->property(looks).notifySignal(), watch,
                       watch->metaObject()->method(watch->metaObject()->indexOfSlot("changed()")));
    }
  }

  // A button whose own item does not answer Press (or Toggle) is pressed as a click presses it:
  // Qt's own Press does nothing, and its Toggle flips `checked` without the button's toggled().
  void doAction(const QString& name) override {
    const bool pressing = name == QAccessibleActionInterface::pressAction() ||
                          name == QAccessibleActionInterface::toggleAction();
    if (pressing && object()->inherits("QQuickAbstractButton")) {
      auto* accessible = QQuickAccessibleAttached::attachedProperties(item());
      if (!accessible || !accessible->doAction(name)) click(object());
      return;
    }
    QAccessibleQuickItem::doAction(name);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!item()->isEnabled()) {
      state.disabled = true;
      state.focusable = false;
    } else if (item()->property("looksDisabled").toBool()) {
      state.disabled = true;
    }
    return state;
  }
};

// Asked before Qt Quick's own factory, which it stands in for on every item but the window and
// Qt Quick Controls' pages (whose own interfaces they keep).
QAccessibleInterface* accessibleItem(const QString&, QObject* object) {
  if (!object || !object->isQuickItemType() || object->inherits("QQuickPage")) return nullptr;
  auto* item = static_cast<QQuickItem*>(object);
  if (!QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  return new IceAccessibleItem(item);
}

// Before main: Qt Quick installs its factory when its module is first imported, and the first
// factory that answers makes an object's interface.
void installAccessibleItem() { QAccessible::installFactory(accessibleItem); }
Q_CONSTRUCTOR_FUNCTION(installAccessibleItem)

}  // namespace

}  // namespace quor::design

#include "ice_pressable.moc"
