// The app views' QML tests: `testLinks` stands in for the desktop's opener of server links, so no
// test starts a browser, and says whether it opens them.

#include "QuorFeatures/app/server_links.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>

namespace quor {

class AppViewsSetup : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool opens MEMBER opens_)
  Q_PROPERTY(QStringList opened MEMBER opened_)

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    ServerLinks::setOpener([this](const QUrl& url) {
      opened_.append(url.toString());
      return opens_;
    });
    engine->rootContext()->setContextProperty(QStringLiteral("testLinks"), this);
  }
  void cleanupTestCase() {
    ServerLinks::setOpener([](const QUrl&) { return false; });
  }

 private:
  bool opens_ = true;
  QStringList opened_;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::AppViewsSetup)

#include "app_qml_setup.moc"
