#include "QuorDesign/accessibility/accessibility_id.h"

#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

namespace quor::design {

namespace {

// Qt Quick's `Accessible` attached type, resolved by name once: rows set an identifier on every
// creation, and parsing "Accessible.name" against the imports each time cost more than the rest
// of the call.
struct AccessibleType {
  QQmlAttachedPropertiesFunc attach = nullptr;
  QMetaProperty name;
};

const AccessibleType* accessibleType(QObject* item) {
  static AccessibleType type;
  static bool resolved = false;
  if (resolved) return type.attach ? &type : nullptr;
  QQmlContext* context = qmlContext(item);
  if (!context) return nullptr;  // try again from an item the engine knows
  resolved = true;
  const QQmlProperty name(item, QStringLiteral("Accessible.name"), context);
  QObject* accessible = name.isValid() ? name.object() : nullptr;
  if (!accessible) return nullptr;
  const QMetaObject* meta = accessible->metaObject();
  type.attach = qmlAttachedPropertiesFunction(item, meta);
  type.name = meta->property(meta->indexOfProperty("name"));
  if (!type.attach || !type.name.isValid()) type.attach = nullptr;
  return type.attach ? &type : nullptr;
}

}  // namespace

void AccessibilityIDAttached::setId(const QString& id) {
  if (assigned_ && id == id_) return;
  // An empty identifier on a fresh item names nothing: leave the item's own objectName alone.
  if (!assigned_ && id.isEmpty()) return;
  assigned_ = true;
  id_ = id;
  parent()->setObjectName(id);
  nameIfUnlabelled();
  emit idChanged();
}

void AccessibilityIDAttached::nameIfUnlabelled() {
  QObject* item = parent();
  const AccessibleType* type = accessibleType(item);
  if (!type) return;
  QObject* accessible = qmlAttachedPropertiesObject(item, type->attach, true);
  if (!accessible) return;
  // Set through the attached object rather than as a QML assignment, so a label the item binds
  // (evaluated before or after this) keeps its binding and wins.
  const QString current = type->name.read(accessible).toString();
  if (current.isEmpty() || (!written_.isEmpty() && current == written_)) {
    if (type->name.write(accessible, id_)) written_ = id_;
  }
}

}  // namespace quor::design
