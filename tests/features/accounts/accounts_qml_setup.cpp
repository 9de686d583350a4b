// The account screens' QML tests: `fixtures` in every test's context.

#include "tests/features/accounts/accounts_fixtures.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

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

QUOR_QML_TEST_SETUP(quor::Setup)

#include "accounts_qml_setup.moc"
