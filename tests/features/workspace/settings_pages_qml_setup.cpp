// The subtitle and audio settings pages' QML tests: real stores over counting suites, the
// desktop actions and the subtitle presenter over closures the tests steer, and the audio page's
// models (an offline live session, a virtual-microphone model that installs nothing and an
// interpreter without voices), handed to the tests as `fixtures`; the account page's models as
// `accountFixtures`.

#include "QuorFeatures/dependencies/dependencies.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "core/localization/localizer.h"
#include "tests/features/accounts/accounts_fixtures.h"
#include "tests/support/counting_defaults.h"
#include "tests/support/offline_live_session.h"
#include "tests/support/qml_test_setup.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>

#include <memory>

namespace quor {

namespace {

// Keeps a default state, and start finishes at once without changing it, so the interpreter model
// can be built and called with no session behind it.
class QuietInterpreterSession final : public InterpreterSession {
 public:
  SessionState state() const override { return {}; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};

class NoVoices final : public SpeechSynthesizing {
 public:
  bool canSpeak(const LanguageCode&) const override { return false; }
  // The stream is finished before it is handed out, so a reader reaches the end at once and gets
  // no audio.
  SynthesizedSpeechStream synthesize(const QString&, const LanguageCode&, float) override {
    auto [stream, continuation] = SynthesizedSpeechStream::make();
    continuation.finish();
    // The move has to be written out: a name from a structured binding is not moved implicitly on
    // return.
    return std::move(stream);
  }
};

// Counts every show, even when already visible, while hide just clears the flag. It stays copyable
// because reset assigns a fresh one over it.
class CountingPresenter final : public SubtitlePresenting {
 public:
  bool isVisible() const override { return visible; }
  void show() override {
    visible = true;
    ++shows;
  }
  void hide() override { visible = false; }
  bool visible = false;
  int shows = 0;
};

}  // namespace

// One object holds the models and the levers that move them. The properties are CONSTANT, so their
// pointers must stay the same for the object's whole life; that is why reset puts values back in
// place instead of rebuilding the models.
class SettingsPagesFixtures : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* localizer READ localizer CONSTANT)
  Q_PROPERTY(quor::SettingsStore* settings READ settings CONSTANT)
  Q_PROPERTY(quor::DesktopSettingsStore* desktop READ desktop CONSTANT)
  Q_PROPERTY(quor::DesktopActionsObject* actions READ actions CONSTANT)
  Q_PROPERTY(quor::SubtitlePresenterObject* presenter READ presenter CONSTANT)
  Q_PROPERTY(quor::LiveSessionModel* session READ session CONSTANT)
  Q_PROPERTY(quor::VirtualMicModel* virtualMic READ virtualMic CONSTANT)
  Q_PROPERTY(quor::InterpreterModel* interpreter READ interpreter CONSTANT)
  Q_PROPERTY(QString shotDir READ shotDir CONSTANT)

 public:
  // Builds in order of need: the desktop store takes the app settings' values, the
  // virtual-microphone model takes the desktop store, and the interpreter takes all three.
  SettingsPagesFixtures() {
    settings_ = std::make_shared<SettingsStore>(defaults_, SettingsStore::kDefaultsKey,
                                                QStringLiteral("macos"), QStringList{"en"});
    desktop_ = std::make_unique<DesktopSettingsStore>(defaults_, DesktopSettingsStore::kDefaultsKey,
                                                      settings_->settings());
    DesktopActions actions;
    // These closures read and write members when they are called, so a test can change the answer
    // after the actions object exists.
    actions.clickThrough.get = [this] { return clickThrough_; };
    actions.clickThrough.set = [this](bool on) { clickThrough_ = on; };
    actions.microphoneStatus = [this] { return microphone_; };
    actions.openPrivacyPane = [this](AudioSourceKind kind) { panes_.append(toString(kind)); };
    actions_ = std::make_unique<DesktopActionsObject>(std::move(actions));
    presenter_ = std::make_unique<SubtitlePresenterObject>(&panel_);
    session_ = testing::makeOfflineLiveSession(settings_, clock_, &localizer_);
    // With these seams no version is installed, opening a package reports failure, and the test
    // sound and the sleeps complete at once, so no test waits on real time.
    VirtualMicModel::Seams seams;
    seams.installedVersion = [] { return std::optional<std::int64_t>(); };
    seams.openPackage = [](VirtualMicPackage, auto) { return false; };
    seams.playTest = []() -> QCoro::Task<void> { co_return; };
    seams.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    virtualMic_ =
        std::make_unique<VirtualMicModel>(3, QStringLiteral("2.4.0"), *desktop_, std::move(seams));
    // The audio output is a null pointer. The permission is read from the desktop store at each
    // call, so a later setSystemAudio reaches the interpreter too.
    interpreter_ = std::make_unique<InterpreterModel>(
        interpreterSession_, *settings_, *desktop_, *virtualMic_, [] { return false; }, voices_,
        [] { return std::shared_ptr<InterpreterAudioOutput>(); },
        [this] { return desktop_->settings().lastSystemAudioPermission; }, clock_);
  }
  // Takes the models down from the last one built, while the stores, the clock, the session stub
  // and the voices they were given still exist as members.
  ~SettingsPagesFixtures() override {
    interpreter_.reset();
    virtualMic_.reset();
    session_.reset();
  }

  QObject* localizer() { return &localizer_; }
  SettingsStore* settings() const { return settings_.get(); }
  DesktopSettingsStore* desktop() const { return desktop_.get(); }
  DesktopActionsObject* actions() const { return actions_.get(); }
  SubtitlePresenterObject* presenter() const { return presenter_.get(); }
  LiveSessionModel* session() const { return session_.get(); }
  VirtualMicModel* virtualMic() const { return virtualMic_.get(); }
  InterpreterModel* interpreter() const { return interpreter_.get(); }
  static QString shotDir() { return qEnvironmentVariable("QUOR_SHOT_DIR"); }

  // How often the desktop settings reached the suite.
  Q_INVOKABLE int desktopWrites() const { return desktopDefaults().writes; }
  // Reads the stored JSON and not the store's value, so a test sees what was really saved. The
  // desktop key must have been written before; -1, which is no valid opacity, marks text that does
  // not parse.
  Q_INVOKABLE double storedOpacity() const {
    const auto doc = json::parse(*desktopDefaults().data(DesktopSettingsStore::kDefaultsKey));
    return doc ? (*doc)["subtitleOpacity"].get<double>() : -1;
  }
  Q_INVOKABLE QString storedSize() const {
    const auto doc = json::parse(*desktopDefaults().data(DesktopSettingsStore::kDefaultsKey));
    return doc ? QString::fromStdString((*doc)["subtitleSize"].get<std::string>()) : QString();
  }
  // The panel's flag as the panel would change it, from its own menu.
  Q_INVOKABLE void setPanelClickThrough(bool on) {
    // The flag is set past the actions object's setter, so the object has to be told, or it would
    // have no cause to signal the change.
    clickThrough_ = on;
    actions_->noteClickThroughChanged();
  }
  Q_INVOKABLE bool panelClickThrough() const { return clickThrough_; }
  Q_INVOKABLE int panelShows() const { return panel_.shows; }
  // Changes what the status closure answers next and notifies nobody. Another name leaves the last
  // status in place.
  Q_INVOKABLE void setMicrophone(const QString& name) {
    if (name == u"denied") microphone_ = MicrophonePermission::denied;
    if (name == u"authorized") microphone_ = MicrophonePermission::authorized;
    if (name == u"notDetermined") microphone_ = MicrophonePermission::notDetermined;
  }
  Q_INVOKABLE void setSystemAudio(const QString& name) {
    // A name that does not parse is ignored. A known one goes through the store's update, so
    // listeners hear it as they would a real change.
    if (const auto p = fromString<SystemAudioPermission>(name)) {
      desktop_->update([p](DesktopSettings& d) { d.lastSystemAudioPermission = *p; });
    }
  }
  // Hands over the panes opened since the last call and empties the list, so one test's visits do
  // not show up in the next check.
  Q_INVOKABLE QStringList takePanes() { return std::exchange(panes_, {}); }
  // The range and value a screen reader is told of the item, as [minimum, maximum, current].
  Q_INVOKABLE QVariantList accessibleValue(QQuickItem* item) const {
    // An item without an accessible object, or one that has no value interface, gives an empty
    // list.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    QAccessibleValueInterface* value = accessible ? accessible->valueInterface() : nullptr;
    if (!value) return {};
    return {value->minimumValue(), value->maximumValue(), value->currentValue()};
  }
  // The application comes back to the front, as after a visit to the system's settings.
  Q_INVOKABLE void becomeActive() {
    // Inactive goes first so that a listener sees a return to the front. The signals are sent by
    // hand; the application's actual state does not change.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  }
  // The defaults every test starts from.
  Q_INVOKABLE void reset() {
    // The suite's write count is not put back, so tests have to compare desktopWrites with a value
    // taken beforehand.
    desktop_->setSettings(DesktopSettings{});
    settings_->update([](AppSettings& s) { s.subtitle = SubtitleStyle{}; });
    clickThrough_ = false;
    actions_->noteClickThroughChanged();
    microphone_ = MicrophonePermission::authorized;
    // Assigned in place because the presenter object holds the address of panel_. This clears both
    // the visible flag and the show count.
    panel_ = CountingPresenter{};
    panes_.clear();
  }

 private:
  const testing::CountingDefaults& desktopDefaults() const { return defaults_; }

  // The clock, the localizer and the suite are declared ahead of what is built over them, so they
  // are destroyed last.
  ManualClock clock_;
  Localizer localizer_{QStringLiteral("en")};
  testing::CountingDefaults defaults_;
  std::shared_ptr<SettingsStore> settings_;
  std::unique_ptr<DesktopSettingsStore> desktop_;
  bool clickThrough_ = false;
  MicrophonePermission microphone_ = MicrophonePermission::authorized;
  QStringList panes_;
  CountingPresenter panel_;
  std::unique_ptr<DesktopActionsObject> actions_;
  std::unique_ptr<SubtitlePresenterObject> presenter_;
  std::unique_ptr<LiveSessionModel> session_;
  QuietInterpreterSession interpreterSession_;
  NoVoices voices_;
  std::unique_ptr<VirtualMicModel> virtualMic_;
  std::unique_ptr<InterpreterModel> interpreter_;
};

// Qt Quick Test calls these slots by name: qmlEngineAvailable once for each QML test file with
// that file's own engine, and cleanupTestCase when the tests are done. Each file therefore starts
// with new fixtures, which replace the previous ones.
class SettingsPagesSetup : public QObject {
  Q_OBJECT
 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    fixtures_ = std::make_unique<SettingsPagesFixtures>();
    accounts_ = std::make_unique<AccountsFixtures>();
    // A context property does not own its object, so the fixtures must stay alive in this setup
    // object for as long as the QML uses them.
    engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), fixtures_.get());
    engine->rootContext()->setContextProperty(QStringLiteral("accountFixtures"), accounts_.get());
  }
  void cleanupTestCase() {
    fixtures_.reset();
    accounts_.reset();
  }

 private:
  std::unique_ptr<SettingsPagesFixtures> fixtures_;
  // The account page's models, for its pictures beside the other pages.
  std::unique_ptr<AccountsFixtures> accounts_;
};

}  // namespace quor

// The moc include below is needed because the Q_OBJECT classes are defined in this source file and
// not in a header.
QUOR_QML_TEST_SETUP(quor::SettingsPagesSetup)

#include "settings_pages_qml_setup.moc"
