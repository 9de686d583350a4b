#pragma once

// What a QML test's setup offers its test files to drive a view as a person does: a key press as
// a window delivers it, with the autorepeat flag and time stamp that Qt Quick Test cannot set (a
// held key), and an item as a screen reader reaches it, through Qt's accessibility interface.

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace quor::testing {

// Whether the item with the keyboard in `item`'s window (or one of its parents) took the press;
// false when `item` is in no window.
inline bool pressKeyInWindow(QQuickItem* item, int key, bool autoRepeat) {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window) return false;
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
  QGuiApplication::sendEvent(window, &event);
  return event.isAccepted();
}

// A press or release as the X server stamps it (`time` in its milliseconds, the key's own code),
// delivered as a window delivers it; whether the item with the keyboard or a parent took it.
inline bool strokeKeyInWindow(QQuickItem* item, bool press, int key, bool autoRepeat,
                              quint64 time) {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window) return false;
  constexpr quint32 returnScanCode = 36;
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier,
                  returnScanCode, 0, 0, QString(), autoRepeat);
  event.setTimestamp(time);
  QGuiApplication::sendEvent(window, &event);
  return event.isAccepted();
}

inline QAccessibleActionInterface* accessibleActionsOf(QQuickItem* item) {
  QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  return accessible ? accessible->actionInterface() : nullptr;
}

// The actions a screen reader is offered on `item` ("Press", "Toggle", "SetFocus", ...).
inline QStringList accessibleActions(QQuickItem* item) {
  QAccessibleActionInterface* actions = accessibleActionsOf(item);
  return actions ? actions->actionNames() : QStringList();
}

// Does the accessible action `name` on `item` as a screen reader does; false when the item
// offers no such action.
inline bool doAccessibleAction(QQuickItem* item, const QString& name) {
  QAccessibleActionInterface* actions = accessibleActionsOf(item);
  if (!actions || !actions->actionNames().contains(name)) return false;
  actions->doAction(name);
  return true;
}

// Whether a screen reader hears `item` as enabled.
inline bool heardEnabled(QQuickItem* item) {
  QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  return accessible && !accessible->state().disabled;
}

// What a screen reader hears directly inside `item`: "role:name" of each child, in order.
inline QStringList heardChildren(QQuickItem* item) {
  QStringList heard;
  QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  for (int i = 0; accessible && i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    if (!child) continue;
    heard << QString::number(child->role()) + u':' + child->text(QAccessible::Name);
  }
  return heard;
}

}  // namespace quor::testing
