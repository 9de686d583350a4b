// The design system's QML tests: key presses as a window delivers them, with the autorepeat flag
// Qt Quick Test cannot set, telling whether the item with the keyboard (or one of its parents)
// took them (`keys`); and an item as a screen reader reaches it (`reader`).

#include "QuorDesign/accessibility/ice_accessible.h"
#include "tests/support/qml_input.h"
#include "tests/support/qml_test_setup.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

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
  // What a reader hears of the item: {role, name, description, value, text (over the text
  // interface, empty without one), checkable, checked, disabled, password}.
  Q_INVOKABLE QVariantMap heard(QQuickItem* item) const {
    QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!accessible) return {};
    QString text;
    if (QAccessibleTextInterface* textInterface = accessible->textInterface())
      text = textInterface->text(0, textInterface->characterCount());
    const QAccessible::State state = accessible->state();
    return {{QStringLiteral("role"), int(accessible->role())},
            {QStringLiteral("name"), accessible->text(QAccessible::Name)},
            {QStringLiteral("description"), accessible->text(QAccessible::Description)},
            {QStringLiteral("value"), accessible->text(QAccessible::Value)},
            {QStringLiteral("text"), text},
            {QStringLiteral("checkable"), bool(state.checkable)},
            {QStringLiteral("checked"), bool(state.checked)},
            {QStringLiteral("disabled"), bool(state.disabled)},
            {QStringLiteral("password"), bool(state.passwordEdit)}};
  }
  // For each child a reader hears in `item`, whether the child a reader finds at its centre is
  // that child.
  Q_INVOKABLE QVariantList childAtCentres(QQuickItem* item) const {
    QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    QVariantList found;
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
      QAccessibleInterface* child = accessible->child(i);
      const QPoint centre = child ? child->rect().center() : QPoint();
      found << (child && accessible->childAt(centre.x(), centre.y()) == child);
    }
    return found;
  }
  // As a screen reader connecting does: Qt Quick's controls set up their accessibility then.
  Q_INVOKABLE void activate() const { QAccessible::setActive(true); }
  // The design system's interfaces as they would be installed with `runningQt` running.
  Q_INVOKABLE bool reinstall(const QString& runningQt) const {
    design::removeAccessibleItems();
    return design::installAccessibleItems(runningQt.toLatin1().constData());
  }
  Q_INVOKABLE QString builtQt() const { return QStringLiteral(QT_VERSION_STR); }
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::DesignQmlSetup)

#include "design_qml_setup.moc"
