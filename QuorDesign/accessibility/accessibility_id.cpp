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
  if (type.attach) return &type;
  // Until found (an item from a file without Qt Quick's imports finds nothing), by name.
  const QQmlProperty name(item, QStringLiteral("Accessible.name"), qmlContext(item));
  QObject* accessible = name.isValid() ? name.object() : nullptr;
  if (!accessible) return nullptr;
  const QMetaObject* meta = accessible->metaObject();
  const QMetaProperty property = meta->property(meta->indexOfProperty("name"));
  const QQmlAttachedPropertiesFunc attach = qmlAttachedPropertiesFunction(item, meta);
  if (!attach || !property.isValid()) return nullptr;
  type.name = property;
  type.attach = attach;
  return &type;
}

}  // namespace

void AccessibilityIDAttached::setId(const QString& id) {
  if (assigned_ && id == id_) return;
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
