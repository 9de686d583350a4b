// The assistant settings page's and its dialogs' QML tests: the real string tables, a desktop
// settings store in memory whose fast actions the tests set, fast-actions models over the real
// backend client against a loopback stand-in whose library answer the tests choose, and a
// navigation.

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "tests/support/counting_defaults.h"
#include "tests/support/qml_test_setup.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace quor {

class AssistantSettingsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    store = std::make_unique<DesktopSettingsStore>(
        defaults, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey), AppSettings{});
    server = std::make_unique<test::BackendTestServer>();
    server->setHandler([this](const test::RecordedRequest& request) {
      if (request.method == "GET") return library;
      return test::ScriptedAnswer::json(200, R"({"usageCount":1})");
    });
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), &strings);
    context->setContextProperty(QStringLiteral("testNavigation"), &navigation);
    context->setContextProperty(QStringLiteral("testSetup"), this);
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  void cleanupTestCase() {
    models.clear();
    server.reset();
    store.reset();
  }

 public:
  // A model of its own for each test, so that no library carries over.
  Q_INVOKABLE quor::FastActionsModel* makeModel() {
    models.push_back(std::make_unique<FastActionsModel>(
        *store, APIClient(server->baseURL(),
                          APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                          AuthHeaders::none())));
    // Kept here: a parentless object handed to QML would otherwise be the collector's.
    QQmlEngine::setObjectOwnership(models.back().get(), QQmlEngine::CppOwnership);
    return models.back().get();
  }

  // Each entry: {id, icon, name, prompt (the name when absent), enabled, libraryId}.
  Q_INVOKABLE void setActions(const QVariantList& entries) {
    QList<FastAction> actions;
    for (const QVariant& entry : entries) {
      const QVariantMap map = entry.toMap();
      const QString name = map.value(QStringLiteral("name")).toString();
      const QVariant libraryId = map.value(QStringLiteral("libraryId"));
      actions.append(FastAction{
          map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("icon")).toString(),
          name, map.value(QStringLiteral("prompt"), name).toString(),
          map.value(QStringLiteral("enabled"), true).toBool(),
          libraryId.isValid() ? std::optional<std::int64_t>(libraryId.toLongLong())
                              : std::nullopt});
    }
    store->update([&](DesktopSettings& s) { s.fastActions = actions; });
  }
  // `count` custom actions "c0", "c1", ..., switched off.
  Q_INVOKABLE void fillActions(int count) {
    QList<FastAction> actions;
    for (int i = 0; i < count; ++i) {
      const QString id = QStringLiteral("c%1").arg(i);
      actions.append(FastAction{id, QStringLiteral("chat"), QStringLiteral("Action ") + id,
                                QStringLiteral("Prompt ") + id, false, std::nullopt});
    }
    store->update([&](DesktopSettings& s) { s.fastActions = actions; });
  }
  Q_INVOKABLE QStringList actionIds() const {
    QStringList out;
    for (const FastAction& a : store->settings().fastActions) out.append(a.id);
    return out;
  }
  Q_INVOKABLE int saves() const { return defaults.writes; }

  // The library's next answers: a JSON body with a status, after a delay; or none at all.
  Q_INVOKABLE void answerLibrary(int status, const QString& body, int delayMs = 0) {
    library = test::ScriptedAnswer::json(status, body.toUtf8());
    library.delay = std::chrono::milliseconds(delayMs);
  }
  Q_INVOKABLE void holdLibrary() {
    library = test::ScriptedAnswer{};
    library.hang = true;
  }
  Q_INVOKABLE int libraryRequests() const {
    return static_cast<int>(server->requestsTo("/api/ai/fast-actions/library").size());
  }

  Q_INVOKABLE QString text(const QString& key, const QVariantList& args = {}) const {
    return strings.text(key, args);
  }

  testing::CountingDefaults defaults;
  Localizer strings{QStringLiteral("en")};
  DesktopNavigation navigation;
  std::unique_ptr<DesktopSettingsStore> store;
  std::unique_ptr<test::BackendTestServer> server;
  test::ScriptedAnswer library = test::ScriptedAnswer::json(200, R"({"actions":[]})");
  std::vector<std::unique_ptr<FastActionsModel>> models;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::AssistantSettingsSetup)

#include "assistant_settings_qml_setup.moc"
