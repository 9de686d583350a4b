/*
 * Raises an alert for assistive technology and records the text.
 */
#include "QuorDesign/accessibility/announcer.h"

#include <QAccessible>

namespace quor::design {

void Announcer::announce(QObject* source, const QString& text) {
  if (source && QAccessible::isActive()) {
    QAccessibleEvent event(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
  }
  // Updated before announced() fires, so listeners read the new values; a null source still
  // counts.
  ++count_;
  lastText_ = text;
  emit announced(text);
}

}  // namespace quor::design
