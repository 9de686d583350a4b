// The composer's and the chat list's QML tests: the application's string tables and the real
// panel and chat models as "testPanel".

#include "tests/features/assistant/assistant_panel_rig.h"
#include "tests/features/assistant/assistant_qml_context.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

class ComposerChatListSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    shared = std::make_unique<testing::AssistantViewsTestContext>(engine->rootContext());
    panel = std::make_unique<testing::AssistantPanelRig>(shared->strings);
    engine->rootContext()->setContextProperty(QStringLiteral("testPanel"), panel.get());
  }

  void cleanupTestCase() {
    panel.reset();
    shared.reset();
  }

 public:
  std::unique_ptr<testing::AssistantViewsTestContext> shared;
  std::unique_ptr<testing::AssistantPanelRig> panel;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::ComposerChatListSetup)

#include "composer_chat_list_qml_setup.moc"
