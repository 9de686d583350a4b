// The design system's QML tests: key presses as a window delivers them, with the autorepeat flag
// Qt Quick Test cannot set, telling whether the item with the keyboard (or one of its parents)
// took them.

#include "tests/support/qml_test_setup.h"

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
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::DesignQmlSetup)

#include "design_qml_setup.moc"
