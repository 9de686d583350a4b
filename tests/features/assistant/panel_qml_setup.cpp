// The assistant panel's QML tests: the real string tables and a fast actions model over in-memory
// settings for the intro's hints; the tests stand in for the panel and chat models.

#include "QuorFeatures/assistant/fast_actions_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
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
    testing::exposeAssistantTestContext(context, strings.get());
    context->setContextProperty(QStringLiteral("testFastActions"), fastActions.get());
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

QUOR_QML_TEST_SETUP(quor::PanelSetup)

#include "panel_qml_setup.moc"
