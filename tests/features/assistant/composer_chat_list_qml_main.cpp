// Qt Quick Test runner for the composer and the chat list: the design, app and assistant
// modules' static plug-ins and the application's string tables; the tests drive the views with
// small stand-ins for the panel and chat models.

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

class ComposerChatListSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    localizer = std::make_unique<Localizer>(QString::fromLatin1(Localizer::kEnglish));
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), localizer.get());
    // Where the views write pictures of themselves when asked (looking at them by eye).
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  void cleanupTestCase() { localizer.reset(); }

 public:
  std::unique_ptr<Localizer> localizer;
};

}  // namespace quor

QUICK_TEST_MAIN_WITH_SETUP(assistant_composer_chat_list, quor::ComposerChatListSetup)

#include "composer_chat_list_qml_main.moc"
