/*
 * Mirrors an assigned id into the parent's objectName.
 */
#include "QuorDesign/accessibility/accessibility_id.h"

namespace quor::design {

void AccessibilityIDAttached::setId(const QString& id) {
  // An empty first id still goes through, as assigned_ is false.
  if (assigned_ && id == id_) return;
  assigned_ = true;
  id_ = id;
  parent()->setObjectName(id);
  emit idChanged();
}

}  // namespace quor::design
