// The design system's QML tests: key presses as a window delivers them, with the autorepeat flag
// Qt Quick Test cannot set, telling whether the item with the keyboard (or one of its parents)
// took them; and an item as a screen reader sees it, through Qt's accessibility interface.

#include "tests/support/qml_test_setup.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace quor {

class DesignQmlSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("keys"), this);
    engine->rootContext()->setContextProperty(QStringLiteral("reader"), this);
  }

 public:
  // Whether the press was accepted; false when `item` is in no window.
  Q_INVOKABLE bool press(QQuickItem* item, int key, bool autoRepeat) const {
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window) return false;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QGuiApplication::sendEvent(window, &event);
    return event.isAccepted();
  }

  // Does the accessible action `name` ("Press", "Toggle") on `item`, as a screen reader does;
  // false when the item offers no such action.
  Q_INVOKABLE bool act(QQuickItem* item, const QString& name) const {
    QAccessibleActionInterface* actions = actionsOf(item);
    if (!actions || !actions->actionNames().contains(name)) return false;
    actions->doAction(name);
    return true;
  }

  Q_INVOKABLE QStringList actions(QQuickItem* item) const {
    QAccessibleActionInterface* actions = actionsOf(item);
    return actions ? actions->actionNames() : QStringList();
  }

  // Whether a screen reader hears the item as enabled.
  Q_INVOKABLE bool heardEnabled(QQuickItem* item) const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible && !accessible->state().disabled;
  }

 private:
  static QAccessibleActionInterface* actionsOf(QQuickItem* item) {
    QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->actionInterface() : nullptr;
  }
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::DesignQmlSetup)

#include "design_qml_setup.moc"
