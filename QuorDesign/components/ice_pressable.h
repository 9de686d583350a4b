#pragma once

// One way for every control to be pressed: `IcePressable.returnKeys: true` on any item with a
// `clicked()` signal (the buttons, rows, tiles, chips and swatches) makes its `clicked()` the
// answer to Return and Enter, as Space is, and to a screen reader's Press (and Toggle, while
// `Accessible.checkable` is set). A key press is taken before the item's own key handlers and
// before any enclosing dialog's default, and only while the item is enabled; a held key's repeats
// are taken without a click, also when a busy window reads them as a release and a new press. An
// action a control takes that is not a click goes through `clicked()` too, so that the pointer,
// the keys and the screen reader all reach it. Any button
// (a Qt Quick Templates AbstractButton) that does not answer a screen reader's Press itself is
// pressed as a click presses it (accessibility/ice_accessible.h).

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>

#include <optional>

class QKeyEvent;

namespace quor::design {

// What a click does, when the item is enabled: a checkable button turns first, as a click turns
// it. False when the item is disabled.
bool pressControl(QObject* control);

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
  // Emits the control's clicked() when it is enabled; false when it is not.
  bool press();
  void followCheckable();
  bool continuesHold(const QKeyEvent& key) const;

  struct Stroke {
    int key = 0;
    quint64 time = 0;
  };
  bool returnKeys_ = false;
  // The press that clicked last, and the last release of a Return or Enter.
  std::optional<Stroke> heldSince_;
  std::optional<Stroke> lastRelease_;
  QMetaObject::Connection pressAction_;
  QMetaObject::Connection toggleAction_;
  QMetaObject::Connection checkable_;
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
