#pragma once

// The design system's accessibility of an item, standing in for Qt Quick's own (Qt 6.4's reports
// every item enabled, its Press does nothing, a password edit hands out what was typed, and a
// control's role set in QML is overwritten by the control's own once a screen reader connects).
// The role a control is heard in is declared with `IceAccessible.role` (a picker as a combo box,
// a toggle as a check box), and a combo box's value with `IceAccessible.value`:
//
//   T.AbstractButton {
//       IceAccessible.role: Accessible.ComboBox
//       IceAccessible.value: logic.title
//   }
//
// The interfaces read Qt Quick's private item data, which is the same only for the Qt the design
// system was built against: with any other Qt running, installAccessibleItems() leaves Qt Quick's
// own interfaces in place.

#include <QtQml/qqmlregistration.h>
#include <QAccessible>
#include <QObject>
#include <QString>

namespace quor::design {

class IceAccessibleAttached : public QObject {
  Q_OBJECT
  // A QAccessible::Role; NoRole leaves the item's own.
  Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)
  Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
  QML_ANONYMOUS
 public:
  explicit IceAccessibleAttached(QObject* parent) : QObject(parent) {}
  int role() const { return role_; }
  void setRole(int role);
  QString value() const { return value_; }
  void setValue(const QString& value);

 signals:
  void roleChanged();
  void valueChanged();

 private:
  int role_ = QAccessible::NoRole;
  QString value_;
};

class IceAccessible : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("IceAccessible is an attached property")
  QML_ATTACHED(IceAccessibleAttached)
 public:
  static IceAccessibleAttached* qmlAttachedProperties(QObject* object) {
    return new IceAccessibleAttached(object);
  }
};

// Installs the design system's interfaces for Qt Quick's items, unless `runningQt` (the Qt
// version running) differs from the one built against; then it warns and installs nothing.
// Whether they are installed; once is enough, later calls change nothing.
bool installAccessibleItems(const char* runningQt = qVersion());
// Takes them away again, for tests that compare with Qt Quick's own.
void removeAccessibleItems();

}  // namespace quor::design
