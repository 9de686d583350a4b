// The composer's and the chat list's QML tests: the application's string tables; the tests drive
// the views with small stand-ins for the panel and chat models.

#include "core/localization/localizer.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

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

QUOR_QML_TEST_SETUP(quor::ComposerChatListSetup)

#include "composer_chat_list_qml_setup.moc"
