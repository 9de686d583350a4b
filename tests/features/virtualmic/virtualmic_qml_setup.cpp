// The virtual-microphone views' QML tests: real virtual-microphone and interpreter models as
// `testRig`, an offline live session as `testSession`, and `testSetup` to set that session's
// state by name.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/clock.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "tests/support/interpreter_rig.h"
#include "tests/support/offline_live_session.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

class VirtualMicViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    rig_ = std::make_unique<testing::InterpreterRig>();
    rig_->reset();
    settings_ = std::make_shared<SettingsStore>(defaults_, SettingsStore::kDefaultsKey,
                                                QStringLiteral("macos"));
    session_ = testing::makeOfflineLiveSession(settings_, clock_, &localizer_);
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testRig"), rig_.get());
    context->setContextProperty(QStringLiteral("testSession"), session_.get());
    context->setContextProperty(QStringLiteral("testSetup"), this);
  }
  void cleanupTestCase() {
    rig_.reset();
    session_.reset();
  }

 public:
  // The live session in a state by its name, as the engine would report it.
  Q_INVOKABLE void setSession(const QString& name) {
    session_->apply({SessionUpdate::State{testing::InterpreterRig::stateNamed(name)}});
  }

 private:
  ManualClock clock_;
  Localizer localizer_;
  InMemoryDefaults defaults_;
  std::shared_ptr<SettingsStore> settings_;
  std::unique_ptr<LiveSessionModel> session_;
  std::unique_ptr<testing::InterpreterRig> rig_;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::VirtualMicViewsSetup)

#include "virtualmic_qml_setup.moc"
