#include "QuorDesign/components/ice_pressable.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTextDocument>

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

// A text a view draws without naming it for a screen reader (Qt 6.4 leaves such texts out of the
// tree): heard as static text where it is drawn, as a platform's own labels are.
bool isPlainText(const QQuickItem* item) {
  return item->inherits("QQuickText") && !QQuickItemPrivate::get(item)->isAccessible;
}

// The texts of a control are said by the control's own name; containers (panes, groups,
// dialogs, the window's parts) let their plain texts be heard as their own children.
bool hearsItsTexts(QAccessible::Role role) {
  switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::Window:
    case QAccessible::Document:
    case QAccessible::Form:
    case QAccessible::PropertyPage:
    case QAccessible::Section:
    case QAccessible::LayeredPane:
    case QAccessible::ToolBar:
    case QAccessible::Notification:
      return true;
    default:
      return false;
  }
}

// What an accessible item holds in paint order of the tree: the accessible items under it and,
// where it hears its texts, the drawn plain texts on the way to them.
void heardChildren(QQuickItem* item, QList<QQuickItem*>* out) {
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItemPrivate::get(child)->isAccessible) {
      out->append(child);
    } else if (isPlainText(child)) {
      if (child->isVisible() && !child->property("text").toString().trimmed().isEmpty())
        out->append(child);
    } else {
      heardChildren(child, out);
    }
  }
}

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

  QList<QQuickItem*> children() const {
    QList<QQuickItem*> items;
    heardChildren(item(), &items);
    return items;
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

  int childCount() const override {
    if (!hearsItsTexts(role())) return QAccessibleQuickItem::childCount();
    return int(children().size());
  }

  QAccessibleInterface* child(int index) const override {
    if (!hearsItsTexts(role())) return QAccessibleQuickItem::child(index);
    const QList<QQuickItem*> items = children();
    if (index < 0 || index >= items.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(items.at(index));
  }

  int indexOfChild(const QAccessibleInterface* iface) const override {
    if (!hearsItsTexts(role())) return QAccessibleQuickItem::indexOfChild(iface);
    if (!iface || !iface->object()) return -1;
    return int(children().indexOf(qobject_cast<QQuickItem*>(iface->object())));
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

// A plain text, heard as static text named by what it draws.
class IceAccessibleText : public QAccessibleQuickItem {
 public:
  explicit IceAccessibleText(QQuickItem* item) : QAccessibleQuickItem(item) {}

  QAccessible::Role role() const override { return QAccessible::StaticText; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleQuickItem::text(kind);
    const QString text = object()->property("text").toString();
    constexpr int rich = 1, automatic = 2, markdown = 3, styled = 4;
    const int format = object()->property("textFormat").toInt();
    if (format == markdown) {
      QTextDocument document;
      document.setMarkdown(text);
      return document.toPlainText().simplified();
    }
    if (format == rich || format == styled || (format == automatic && Qt::mightBeRichText(text))) {
      QTextDocument document;
      document.setHtml(text);
      return document.toPlainText().simplified();
    }
    return text.simplified();
  }
};

// Asked before Qt Quick's own factory, which it stands in for on every item but the window and
// Qt Quick Controls' pages (whose own interfaces they keep).
QAccessibleInterface* accessibleItem(const QString&, QObject* object) {
  if (!object || !object->isQuickItemType() || object->inherits("QQuickPage")) return nullptr;
  auto* item = static_cast<QQuickItem*>(object);
  if (isPlainText(item)) return new IceAccessibleText(item);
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
