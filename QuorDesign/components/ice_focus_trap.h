#pragma once

// Keeps Tab and Shift+Tab inside a modal: while active, the keys move keyboard focus only among
// the focusable items under `scope`, wrapping at either end, and pull focus back into the scope
// when it has strayed. Watches the scope's window, so it catches the keys before any item does.
// A popup opened from inside the scope (a picker, a menu) counts as inside it and keeps its own
// Tab order: the keys are left to it.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace quor::design {

class IceFocusTrap : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
 public:
  using QObject::QObject;
  ~IceFocusTrap() override;

  QQuickItem* scope() const { return scope_; }
  void setScope(QQuickItem* scope);
  bool active() const { return active_; }
  void setActive(bool active);

  // Moves focus to the next (or previous) focusable item inside the scope; false when there is
  // none to move to.
  Q_INVOKABLE bool moveFocus(bool forward);
  // Whether the item is the scope or lies inside it, or in a popup opened from inside it.
  Q_INVOKABLE bool contains(QQuickItem* item) const { return place(item) != Place::outside; }

 signals:
  void scopeChanged();
  void activeChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Place { outside, inside, inPopup };

  void watchWindow();
  Place place(const QQuickItem* item) const;

  QPointer<QQuickItem> scope_;
  QPointer<QQuickWindow> watched_;
  QMetaObject::Connection windowConnection_;
  bool active_ = false;
};

}  // namespace quor::design
