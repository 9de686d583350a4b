// The composer's and the chat list's QML tests: the application's string tables; the tests drive
// the views with small stand-ins for the panel and chat models.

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
  }

  void cleanupTestCase() { shared.reset(); }

 public:
  std::unique_ptr<testing::AssistantViewsTestContext> shared;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::ComposerChatListSetup)

#include "composer_chat_list_qml_setup.moc"
