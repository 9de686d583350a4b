// Qt Quick Test runner for the account screens: the design and accounts modules linked in, and
// `fixtures` in every test's context.

#include "tests/features/accounts/accounts_fixtures.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QQmlContext>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AccountsPlugin)

namespace quor {

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("fixtures", &fixtures_);
  }

 private:
  AccountsFixtures fixtures_;
};

}  // namespace quor

QUICK_TEST_MAIN_WITH_SETUP(accounts, quor::Setup)

#include "accounts_qml_main.moc"
