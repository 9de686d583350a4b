// The live feature's QML tests: one set of real stores and an idle live session model per test
// run, handed to the tests as context properties.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "QuorFeatures/settings/models/custom_preset_store.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"
#include "tests/support/offline_live_session.h"
#include "tests/support/qml_input.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace quor {
namespace {

QByteArray catalogBody() {
  return R"({"version":"v1","presets":[
    {"id":"standup","modes":["meeting"],"name":{"en":"Stand-up","vi":"Họp nhanh"},"domain":"Work","topic":"Daily"},
    {"id":"lecture","modes":["meeting"],"name":{"en":"Lecture","vi":"Bài giảng"},"domain":"School","topic":"A class"}]})";
}

}  // namespace

class LiveViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    desktop = std::make_unique<DesktopSettingsStore>(desktopDefaults, QStringLiteral("desktop.v1"),
                                                     settings->settings());
    custom = std::make_unique<CustomPresetStore>(dir.filePath(QStringLiteral("Topics/c.json")));
    catalog = std::make_unique<ContextPresetCatalogStore>(
        [](std::optional<QString>) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
          co_return ContextPresetsAnswer::catalog(catalogBody());
        },
        []() -> QCoro::Task<APIResult<void>> { co_return APIResult<void>{}; },
        dir.filePath(QStringLiteral("presets.json")), [] { return true; });

    session = testing::makeOfflineLiveSession(settings, clock, &localizer);
    topics = std::make_unique<TopicModel>(*catalog, *custom, *settings, *session, nullptr,
                                          [] { return QStringLiteral("en"); });

    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testDesktop"), desktop.get());
    context->setContextProperty(QStringLiteral("testSettings"), settings.get());
    context->setContextProperty(QStringLiteral("testTopics"), topics.get());
    context->setContextProperty(QStringLiteral("testSession"), session.get());
    context->setContextProperty(QStringLiteral("testLocalizer"), &localizer);
    context->setContextProperty(QStringLiteral("testSetup"), this);
    // Where the views write pictures of themselves when asked (looking at them by eye).
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  // The stores' worker threads need the application to wind down: release them before it goes.
  void cleanupTestCase() {
    topics.reset();
    session.reset();
    catalog.reset();
    custom.reset();
    desktop.reset();
  }

  // Forgets the stored topic, templates and display settings between tests.
  Q_INVOKABLE void reset() {
    desktop->setSettings(DesktopSettings{});
    custom->removeAll();
  }
  Q_INVOKABLE int templateCount() const { return custom->count(); }
  // A key press with the autorepeat flag (a held key); whether it was taken.
  Q_INVOKABLE bool pressKey(QQuickItem* item, int key, bool autoRepeat) const {
    return testing::pressKeyInWindow(item, key, autoRepeat);
  }
  // A screen reader's Press or Toggle on `item`; false when it does not offer it.
  Q_INVOKABLE bool act(QQuickItem* item, const QString& name) const {
    return testing::doAccessibleAction(item, name);
  }

 public:
  QTemporaryDir dir;
  ManualClock clock;
  InMemoryDefaults defaults;
  InMemoryDefaults desktopDefaults;
  Localizer localizer;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<DesktopSettingsStore> desktop;
  std::unique_ptr<CustomPresetStore> custom;
  std::unique_ptr<ContextPresetCatalogStore> catalog;
  std::unique_ptr<LiveSessionModel> session;
  std::unique_ptr<TopicModel> topics;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::LiveViewsSetup)

#include "live_qml_setup.moc"
