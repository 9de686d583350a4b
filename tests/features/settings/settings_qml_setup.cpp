// The settings views' QML tests: `fixtures` in every test's context, making settings stores
// over an in-memory suite.

#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/json/json.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>
#include <vector>

namespace quor {

class SettingsFixtures : public QObject {
  Q_OBJECT
 public:
  // A fresh installation's settings, each over a suite of its own; the store lives as long as
  // the fixtures.
  Q_INVOKABLE quor::SettingsStore* makeSettings() {
    auto defaults = std::make_unique<InMemoryDefaults>();
    auto* store = new SettingsStore(*defaults, SettingsStore::kDefaultsKey, "macos", {"en"}, this);
    suites_.emplace_back(store, std::move(defaults));
    return store;
  }
  // What the store's suite holds under "autoOptimizeContext": "true", "false" or "absent".
  Q_INVOKABLE QString storedAutoContext(quor::SettingsStore* store) const {
    for (const auto& [owner, suite] : suites_) {
      if (owner != store) continue;
      const auto bytes = suite->data(store->key());
      const auto doc = bytes ? json::parse(*bytes) : std::nullopt;
      if (!doc || !doc->contains("autoOptimizeContext")) break;
      return (*doc)["autoOptimizeContext"] == true ? QStringLiteral("true")
                                                   : QStringLiteral("false");
    }
    return QStringLiteral("absent");
  }

 private:
  std::vector<std::pair<SettingsStore*, std::unique_ptr<InMemoryDefaults>>> suites_;
};

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("fixtures", &fixtures_);
  }

 private:
  SettingsFixtures fixtures_;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::Setup)

#include "settings_qml_setup.moc"
