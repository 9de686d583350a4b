#include "QuorDesign/accessibility/accessibility_id.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

namespace quor::design {

void AccessibilityIDAttached::setId(const QString& id) {
  if (assigned_ && id == id_) return;
  assigned_ = true;
  id_ = id;
  parent()->setObjectName(id);
  nameIfUnlabelled();
  emit idChanged();
}

void AccessibilityIDAttached::nameIfUnlabelled() {
  const QQmlProperty name(parent(), QStringLiteral("Accessible.name"), qmlContext(parent()));
  QObject* accessible = name.isValid() ? name.object() : nullptr;
  if (!accessible) return;
  // Set through the attached object rather than as a QML assignment, so a label the item binds
  // (evaluated before or after this) keeps its binding and wins.
  const QString current = accessible->property("name").toString();
  if (current.isEmpty() || (!written_.isEmpty() && current == written_)) {
    if (accessible->setProperty("name", id_)) written_ = id_;
  }
}

}  // namespace quor::design
