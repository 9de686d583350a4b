// The design system's QML tests: key presses as a window delivers them, with the autorepeat flag
// Qt Quick Test cannot set, telling whether the item with the keyboard (or one of its parents)
// took them (`keys`); and an item as a screen reader reaches it (`reader`).

#include "tests/support/qml_input.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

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
    return testing::pressKeyInWindow(item, key, autoRepeat);
  }
  // A press or release stamped with the X server's `time`, unmarked or marked a repeat.
  Q_INVOKABLE bool stroke(QQuickItem* item, bool press, int key, bool autoRepeat,
                          double time) const {
    return testing::strokeKeyInWindow(item, press, key, autoRepeat, quint64(time));
  }
  // The screen reader's Press or Toggle; false when the item does not offer it.
  Q_INVOKABLE bool act(QQuickItem* item, const QString& name) const {
    return testing::doAccessibleAction(item, name);
  }
  Q_INVOKABLE QStringList actions(QQuickItem* item) const {
    return testing::accessibleActions(item);
  }
  Q_INVOKABLE bool heardEnabled(QQuickItem* item) const { return testing::heardEnabled(item); }
  Q_INVOKABLE QStringList heardChildren(QQuickItem* item) const {
    return testing::heardChildren(item);
  }
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::DesignQmlSetup)

#include "design_qml_setup.moc"
