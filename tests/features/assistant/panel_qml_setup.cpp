// The assistant panel's QML tests: the real string tables and a fast actions model over in-memory
// settings for the intro's hints; the tests stand in for the panel and chat models.

#include "tests/features/assistant/assistant_qml_context.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

class PanelSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    shared = std::make_unique<testing::AssistantViewsTestContext>(engine->rootContext());
    shared->addFastActions().restoreDefaults();
  }

  void cleanupTestCase() { shared.reset(); }

 public:
  std::unique_ptr<testing::AssistantViewsTestContext> shared;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::PanelSetup)

#include "panel_qml_setup.moc"
