#pragma once

// Keeps the keyboard on a control when the one that had it goes away. An item names where the
// keys go when a control inside it is destroyed, hidden or disabled while it has them (or leaves
// them on nothing):
//
//   AssistantPanel { IceFocusSuccessor.next: showsChatList ? chatList : composer }
//
// `next` is an item, or a function giving one (read when the control is gone); an item that is
// no control hands the keys to its first control. Of the items around the lost control, the
// innermost that still stands and names a control answers. The keys move once the window has
// finished the change (its next frame), so that an owner that gives them elsewhere (a sheet's
// trap, a drawer giving them back) is left alone.
//
// A modal that gives the keys back when it closes remembers where they were as it opens:
// `IceFocusSuccessor.remember(item)` keeps that item and what the items around it name, and the
// return's handOn() sends the keys back to it, or, when it has gone meanwhile, to its successor,
// else to the one named around the modal itself.

#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quor::design {

class IceFocusSuccessorAttached;

// Where the keys were, and what the items around it named.
struct IceFocusPoint {
  QPointer<QQuickItem> item;
  QList<QPointer<IceFocusSuccessorAttached>> around;
  Qt::FocusReason reason = Qt::OtherFocusReason;
};

// A place to give the keys back to, made by IceFocusSuccessor.remember().
class IceFocusReturn : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
 public:
  IceFocusReturn(IceFocusPoint point, QQuickItem* owner);
  // Gives the keys back to the remembered item, as it got them, when it can take them now; true
  // when they are on a control.
  Q_INVOKABLE bool giveBack();
  // Sends the keys back once the window has finished the change that closed the modal.
  Q_INVOKABLE void handOn();

 private:
  IceFocusPoint point_;
  QPointer<QQuickItem> owner_;
};

class IceFocusSuccessorAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue next READ next WRITE setNext NOTIFY nextChanged)
  QML_ANONYMOUS
 public:
  explicit IceFocusSuccessorAttached(QObject* parent);

  QJSValue next() const { return next_; }
  void setNext(const QJSValue& next);
  // The control `next` names now, or null.
  QQuickItem* successor();

  Q_INVOKABLE quor::design::IceFocusReturn* remember(QQuickItem* item);
  // While no control of the window has had the keys yet (a start) and none has them, gives them
  // to the screen's first control, drawn; true when it did.
  Q_INVOKABLE bool giveFirstKeys(QQuickItem* screen);

 signals:
  void nextChanged();

 private:
  void watchWindow();

  QPointer<QQuickItem> item_;
  QJSValue next_;
};

class IceFocusSuccessor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("IceFocusSuccessor is an attached property")
  QML_ATTACHED(IceFocusSuccessorAttached)
 public:
  static IceFocusSuccessorAttached* qmlAttachedProperties(QObject* object) {
    return new IceFocusSuccessorAttached(object);
  }
};

}  // namespace quor::design
