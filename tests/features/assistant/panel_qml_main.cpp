// Qt Quick Test runner for the assistant panel: the design, app and assistant modules' static
// plug-ins, the real string tables and a fast actions model over in-memory settings for the
// intro's hints; the tests stand in for the panel and chat models.

#include "QuorFeatures/assistant/fast_actions_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "core/defaults/user_defaults.h"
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

class PanelSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    strings = std::make_unique<Localizer>(QString::fromLatin1(Localizer::kEnglish));
    store = std::make_unique<DesktopSettingsStore>(
        defaults, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey), AppSettings{});
    // Nothing here reaches the backend: the intro only reads the list.
    fastActions = std::make_unique<FastActionsModel>(
        *store, APIClient(QUrl(QStringLiteral("http://127.0.0.1:9")),
                          APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                          AuthHeaders::none()));
    fastActions->restoreDefaults();
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), strings.get());
    context->setContextProperty(QStringLiteral("testFastActions"), fastActions.get());
    // Where the views write pictures of themselves when asked (looking at them by eye).
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  void cleanupTestCase() {
    fastActions.reset();
    store.reset();
    strings.reset();
  }

 public:
  InMemoryDefaults defaults;
  std::unique_ptr<Localizer> strings;
  std::unique_ptr<DesktopSettingsStore> store;
  std::unique_ptr<FastActionsModel> fastActions;
};

}  // namespace quor

QUICK_TEST_MAIN_WITH_SETUP(assistant_panel, quor::PanelSetup)

#include "panel_qml_main.moc"
