#include "QuorDesign/accessibility/ice_accessible.h"

#include "QuorDesign/components/ice_pressable.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace quor::design {

Q_LOGGING_CATEGORY(lcAccessible, "quor.design.accessible")

void IceAccessibleAttached::setRole(int role) {
  if (role == role_) return;
  role_ = role;
  emit roleChanged();
}

void IceAccessibleAttached::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  emit valueChanged();
  if (QAccessible::isActive()) {
    QAccessibleEvent event(parent(), QAccessible::ValueChanged);
    QAccessible::updateAccessibility(&event);
  }
}

namespace {

QQuickAccessibleAttached* accessibleOf(const QQuickItem* item) {
  return QQuickAccessibleAttached::attachedProperties(item);
}

IceAccessibleAttached* designOf(const QObject* object) {
  return qobject_cast<IceAccessibleAttached*>(
      qmlAttachedPropertiesObject<IceAccessible>(object, false));
}

// A text drawn in an icon font (private-use characters only) says nothing a person can hear.
bool isGlyphsOnly(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
    return c.isSpace() || c.category() == QChar::Other_PrivateUse || c.isSurrogate();
  });
}

// What a Text item draws, without its markup.
QString drawnText(const QObject* text) {
  const QString source = text->property("text").toString();
  constexpr int rich = 1, automatic = 2, markdown = 3, styled = 4;
  const int format = text->property("textFormat").toInt();
  if (format == markdown) {
    QTextDocument document;
    document.setMarkdown(source);
    return document.toPlainText().simplified();
  }
  if (format == rich || format == styled || (format == automatic && Qt::mightBeRichText(source))) {
    QTextDocument document;
    document.setHtml(source);
    return document.toPlainText().simplified();
  }
  return source.simplified();
}

// A text a view draws without naming it for a screen reader (Qt 6.4 leaves such texts out of the
// tree): heard as static text where it is drawn, as a platform's own labels are. A text given
// accessibility of its own (a name, a role, or `Accessible.ignored`) is not one.
bool isPlainText(const QQuickItem* item) {
  return item->inherits("QQuickText") && !QQuickItemPrivate::get(item)->isAccessible &&
         !accessibleOf(item);
}

bool isIgnored(const QQuickItem* item) {
  const QQuickAccessibleAttached* accessible = accessibleOf(item);
  return accessible && accessible->ignored();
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

// What an item holds in the tree's order: the accessible items under it and, for a container,
// the drawn plain texts on the way to them. Under an ignored item (a decorative symbol, a caption
// the control names) no text is heard; a control there still is. A scroll indicator only draws
// where a list is scrolled to: nothing a person acts on, and AT-SPI knows no role for it.
void heardChildren(QQuickItem* item, bool withTexts, bool ignoredAbove, QList<QQuickItem*>* out) {
  for (QQuickItem* child : item->childItems()) {
    const bool ignored = ignoredAbove || isIgnored(child);
    if (child->inherits("QQuickScrollIndicator")) continue;
    if (QQuickItemPrivate::get(child)->isAccessible) {
      out->append(child);
    } else if (isPlainText(child)) {
      if (withTexts && !ignored && child->isVisible() && !isGlyphsOnly(drawnText(child)))
        out->append(child);
    } else {
      heardChildren(child, withTexts, ignored, out);
    }
  }
}

// Per item: tells a screen reader that its disabled state changed, and keeps the children it was
// last heard with until the event loop goes on, so that a reader's walk over them (a count, then
// each child) finds them once, not once per child.
class ItemWatch : public QObject {
  Q_OBJECT
 public:
  explicit ItemWatch(QQuickItem* item) : QObject(item) {}

  static ItemWatch* of(QQuickItem* item) {
    if (auto* watch = item->findChild<ItemWatch*>(QString(), Qt::FindDirectChildrenOnly))
      return watch;
    auto* watch = new ItemWatch(item);
    QObject::connect(item, &QQuickItem::enabledChanged, watch, &ItemWatch::changed);
    const QMetaObject* type = item->metaObject();
    const int looks = type->indexOfProperty("looksDisabled");
    if (looks >= 0 && type->property(looks).hasNotifySignal()) {
      QObject::connect(item, type->property(looks).notifySignal(), watch,
                       watch->metaObject()->method(watch->metaObject()->indexOfSlot("changed()")));
    }
    return watch;
  }

  QList<QQuickItem*> children(bool withTexts) {
    if (!children_ || withTexts != withTexts_) {
      QList<QQuickItem*> items;
      heardChildren(static_cast<QQuickItem*>(parent()), withTexts, false, &items);
      children_.emplace(items.cbegin(), items.cend());
      withTexts_ = withTexts;
      if (!forgetQueued_) {
        forgetQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              forgetQueued_ = false;
              children_.reset();
            },
            Qt::QueuedConnection);
      }
    }
    QList<QQuickItem*> items;
    items.reserve(children_->size());
    for (const QPointer<QQuickItem>& child : std::as_const(*children_)) items.append(child.data());
    return items;
  }

 public slots:
  void changed() {
    QAccessible::State state;
    state.disabled = true;
    state.focusable = true;
    QAccessibleStateChangeEvent event(parent(), state);
    QAccessible::updateAccessibility(&event);
  }

 private:
  std::optional<QList<QPointer<QQuickItem>>> children_;
  bool withTexts_ = false;
  bool forgetQueued_ = false;
};

// A password edit (any echo mode but Normal) gives out only what it draws.
bool hidesItsText(const QQuickItem* item) {
  constexpr int normal = 0;
  return item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != normal;
}

// Qt Quick's accessible item, heard in the role the view declares, as disabled while the item is
// or while it draws itself dimmed though it still takes clicks (`looksDisabled`, as
// IceIconButton has), and telling the screen reader when that changes. Its children are the
// design system's walk (containers hear their texts), a password edit is named and gives out
// only its bullets, and a picker's value is its text.
class IceAccessibleItem : public QAccessibleQuickItem {
 public:
  explicit IceAccessibleItem(QQuickItem* item)
      : QAccessibleQuickItem(item), watch_(ItemWatch::of(item)) {}

  QAccessible::Role role() const override {
    if (const IceAccessibleAttached* design = designOf(object());
        design && design->role() != QAccessible::NoRole)
      return QAccessible::Role(design->role());
    return QAccessibleQuickItem::role();
  }

  QList<QQuickItem*> children() const {
    return watch_ ? watch_->children(hearsItsTexts(role())) : QList<QQuickItem*>();
  }

  // A button whose own item does not answer Press (or Toggle) is pressed as a click presses it:
  // Qt's own Press does nothing, and its Toggle flips `checked` without the button's toggled().
  void doAction(const QString& name) override {
    const bool pressing = name == QAccessibleActionInterface::pressAction() ||
                          name == QAccessibleActionInterface::toggleAction();
    if (pressing && object()->inherits("QQuickAbstractButton")) {
      auto* accessible = QQuickAccessibleAttached::attachedProperties(item());
      if (!accessible || !accessible->doAction(name)) pressControl(object());
      return;
    }
    QAccessibleQuickItem::doAction(name);
  }

  int childCount() const override { return int(children().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QQuickItem*> items = children();
    if (index < 0 || index >= items.size() || !items.at(index)) return nullptr;
    return QAccessible::queryAccessibleInterface(items.at(index));
  }

  int indexOfChild(const QAccessibleInterface* iface) const override {
    if (!iface || !iface->object()) return -1;
    return int(children().indexOf(qobject_cast<QQuickItem*>(iface->object())));
  }

  // The child under the point, of those child() gives; the last one wins, as it is drawn last.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (item()->clip() && !rect().contains(x, y)) return nullptr;
    for (int i = childCount() - 1; i >= 0; --i) {
      QAccessibleInterface* kid = child(i);
      if (kid && !kid->state().invisible && kid->rect().contains(x, y)) return kid;
    }
    return nullptr;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!item()->isEnabled()) {
      state.disabled = true;
      state.focusable = false;
    } else if (item()->property("looksDisabled").toBool()) {
      state.disabled = true;
    }
    if (hidesItsText(item())) state.passwordEdit = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name: {
        QString name = QAccessibleQuickItem::text(kind);
        // Qt 6.4 drops a password edit's name; the design system's fields show it as their
        // placeholder.
        if (name.isEmpty() && hidesItsText(item()))
          name = item()->property("placeholderText").toString();
        // A caption given a role but no name is heard by what it draws.
        if (name.isEmpty() && item()->inherits("QQuickText")) name = drawnText(item());
        return name;
      }
      case QAccessible::Value:
        if (hidesItsText(item())) return item()->property("displayText").toString();
        if (const IceAccessibleAttached* design = designOf(object());
            design && !design->value().isEmpty())
          return design->value();
        return QAccessibleQuickItem::text(kind);
      default:
        return QAccessibleQuickItem::text(kind);
    }
  }

  // What a password edit draws, nothing of what was typed; a picker's value, as its text.
  QString text(int startOffset, int endOffset) const override {
    if (!hidesItsText(item()) && !hasDesignValue()) {
      return QAccessibleQuickItem::text(startOffset, endOffset);
    }
    return text(QAccessible::Value).mid(startOffset, endOffset - startOffset);
  }

  int characterCount() const override {
    if (!hidesItsText(item()) && !hasDesignValue()) return QAccessibleQuickItem::characterCount();
    return int(text(QAccessible::Value).size());
  }

 protected:
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface && hasDesignValue())
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleQuickItem::interface_cast(type);
  }

 private:
  bool hasDesignValue() const {
    const IceAccessibleAttached* design = designOf(object());
    return design && !design->value().isEmpty();
  }

  QPointer<ItemWatch> watch_;
};

// A plain text, heard as static text named by what it draws.
class IceAccessibleText : public QAccessibleQuickItem {
 public:
  explicit IceAccessibleText(QQuickItem* item) : QAccessibleQuickItem(item) {}

  QAccessible::Role role() const override { return QAccessible::StaticText; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleQuickItem::text(kind);
    return drawnText(object());
  }
};

// Asked before Qt Quick's own factory, which it stands in for on every item but the window and
// Qt Quick Controls' pages (whose own interfaces they keep); a popup's item (a menu, a dialog)
// is a page too, but holds what the design system draws.
QAccessibleInterface* accessibleItem(const QString&, QObject* object) {
  if (!object || !object->isQuickItemType()) return nullptr;
  if (object->inherits("QQuickPage") && !object->inherits("QQuickPopupItem")) return nullptr;
  auto* item = static_cast<QQuickItem*>(object);
  if (isPlainText(item)) return new IceAccessibleText(item);
  if (!QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  return new IceAccessibleItem(item);
}

bool& installed() {
  static bool installed = false;
  return installed;
}

}  // namespace

bool installAccessibleItems(const char* runningQt) {
  if (installed()) return true;
  if (qstrcmp(runningQt, QT_VERSION_STR) != 0) {
    qCWarning(lcAccessible,
              "Qt %s is running, the design system was built against Qt %s: screen readers get "
              "Qt Quick's own accessibility",
              runningQt, QT_VERSION_STR);
    return false;
  }
  // Qt asks the factories last installed first: Qt Quick's own, installed as its library loads,
  // is asked after this one.
  QAccessible::installFactory(accessibleItem);
  installed() = true;
  return true;
}

void removeAccessibleItems() {
  if (!installed()) return;
  QAccessible::removeFactory(accessibleItem);
  installed() = false;
}

namespace {
// Before main, after Qt Quick's library installed its factory as it loaded: the application's
// first item already gets the design system's interface.
void installAtStart() { installAccessibleItems(); }
Q_CONSTRUCTOR_FUNCTION(installAtStart)
}  // namespace

}  // namespace quor::design

#include "ice_accessible.moc"
