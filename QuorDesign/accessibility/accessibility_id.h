#pragma once

// Stable identifiers for finding a control (tests, tools): `AccessibilityID.id: "desktop.dock"`
// sets the item's objectName. It is never the accessible name: that is what a person hears, the
// control's own text or a label the view gives it.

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
  QString id_;
  bool assigned_ = false;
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
