// Qt Quick Test runner for the markdown view and the chat row: the design, app and assistant
// modules' static plug-ins, the application's string tables, and answers parsed the way the
// panel hands them to the view.

#include "QuorFeatures/assistant/assistant_markdown.h"
#include "QuorFeatures/assistant/assistant_markdown_text.h"
#include "core/localization/localizer.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AppPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AssistantPlugin)

namespace quor {

class MarkdownChatRowSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    localizer = std::make_unique<Localizer>(QString::fromLatin1(Localizer::kEnglish));
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), localizer.get());
    context->setContextProperty(QStringLiteral("testSetup"), this);
    // Where the views write pictures of themselves when asked (looking at them by eye).
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  void cleanupTestCase() { localizer.reset(); }

 public:
  // The view's blocks of an answer.
  Q_INVOKABLE QVariantList blocks(const QString& text) const {
    return AssistantMarkdownText::viewBlocks(AssistantMarkdown::blocks(text));
  }

  std::unique_ptr<Localizer> localizer;
};

}  // namespace quor

QUICK_TEST_MAIN_WITH_SETUP(assistant_markdown_chat_row, quor::MarkdownChatRowSetup)

#include "markdown_chat_row_qml_main.moc"
