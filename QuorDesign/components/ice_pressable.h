#pragma once

// Return and Enter press a focused control as Space does: `IcePressable.returnKeys: true` on any
// item with a `clicked()` signal (the buttons, rows and tiles). The press is taken before the
// item's own key handlers and before any enclosing dialog's default, and only while the item is
// enabled; a held key's repeats are taken without a click.

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace quor::design {

class IcePressableAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool returnKeys READ returnKeys WRITE setReturnKeys NOTIFY returnKeysChanged)
  QML_ANONYMOUS
 public:
  explicit IcePressableAttached(QObject* parent) : QObject(parent) {}
  bool returnKeys() const { return returnKeys_; }
  void setReturnKeys(bool on);

 signals:
  void returnKeysChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool returnKeys_ = false;
};

class IcePressable : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("IcePressable is an attached property")
  QML_ATTACHED(IcePressableAttached)
 public:
  static IcePressableAttached* qmlAttachedProperties(QObject* object) {
    return new IcePressableAttached(object);
  }
};

}  // namespace quor::design
