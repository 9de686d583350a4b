// The markdown view's and the chat row's QML tests: the application's string tables, and answers
// parsed the way the panel hands them to the view.

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"
#include "QuorFeatures/assistant/markdown/assistant_markdown_text.h"
#include "tests/features/assistant/assistant_qml_context.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

class MarkdownChatRowSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    shared = std::make_unique<testing::AssistantViewsTestContext>(engine->rootContext());
    engine->rootContext()->setContextProperty(QStringLiteral("testSetup"), this);
  }

  void cleanupTestCase() { shared.reset(); }

 public:
  // The view's blocks of an answer.
  Q_INVOKABLE QVariantList blocks(const QString& text) const {
    return AssistantMarkdownText::viewBlocks(AssistantMarkdown::blocks(text));
  }

  std::unique_ptr<testing::AssistantViewsTestContext> shared;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::MarkdownChatRowSetup)

#include "markdown_chat_row_qml_setup.moc"
