#pragma once

// Stable identifiers for tests and assistive technology: `AccessibilityID.id: "desktop.dock"` sets
// the item's objectName and, when the item carries no accessible name of its own, that name too.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace quor::design {

class AccessibilityIDAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
  QML_ANONYMOUS
 public:
  explicit AccessibilityIDAttached(QObject* parent) : QObject(parent) {}
  QString id() const { return id_; }
  void setId(const QString& id);

 signals:
  void idChanged();

 private:
  void nameIfUnlabelled();

  QString id_;
  bool assigned_ = false;
  QString written_;  // the accessible name we set, so a name given by the item is never replaced
};

class AccessibilityID : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("AccessibilityID is an attached property")
  QML_ATTACHED(AccessibilityIDAttached)
 public:
  static AccessibilityIDAttached* qmlAttachedProperties(QObject* object) {
    return new AccessibilityIDAttached(object);
  }
};

}  // namespace quor::design
