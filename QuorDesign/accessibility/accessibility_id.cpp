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
  QQmlProperty name(parent(), QStringLiteral("Accessible.name"), qmlContext(parent()));
  if (name.isValid()) {
    const QString current = name.read().toString();
    if (current.isEmpty() || (!written_.isEmpty() && current == written_)) {
      if (name.write(id)) written_ = id;
    }
  }
  emit idChanged();
}

}  // namespace quor::design
