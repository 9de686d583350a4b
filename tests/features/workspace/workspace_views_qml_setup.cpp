// The QML tests of the workspace's transcript, language bar, welcome scene and interpreter
// popover: one idle live session model with real settings stores, which the tests fill through
// `testSetup`.

#include "tests/features/workspace/workspace_view_rig.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quor {
namespace {

// Connects the workspace's QML tests to a WorkspaceViewRig, which owns the settings and the
// session. When the QML engine is ready, the setup object builds the rig and publishes the
// session, the localizer and itself as context properties. The tests then call its invokable
// methods, which pass on to the rig, send updates to the session or edit the settings. These
// methods need the rig, so they may run only between qmlEngineAvailable and cleanupTestCase.
std::optional<SessionState> stateNamed(const QString& name) {
  if (name == u"idle") return SessionState{SessionState::Idle{}};
  if (name == u"connecting") return SessionState{SessionState::Connecting{}};
  if (name == u"live") return SessionState{SessionState::Live{}};
  if (name == u"paused") return SessionState{SessionState::Paused{}};
  if (name == u"reconnecting") return SessionState{SessionState::Reconnecting{3}};
  if (name == u"stopping") return SessionState{SessionState::Stopping{}};
  if (name == u"ended") return SessionState{SessionState::Ended{}};
  return std::nullopt;
}

}  // namespace

// The two slots are looked up by name through the meta-object, so renaming one means it is no
// longer called.
class WorkspaceViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    rig = std::make_unique<testing::WorkspaceViewRig>();
    // Both are plain pointers into the rig, kept as shortcuts for the methods below.
    session = rig->session.get();
    settings = rig->settings.get();
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testSession"), session);
    context->setContextProperty(QStringLiteral("testLocalizer"), &rig->localizer);
    context->setContextProperty(QStringLiteral("testSetup"), this);
    // Where the views write pictures of themselves when asked (looking at them by eye).
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  // Takes the session and the settings with it, so neither shortcut pointer may be used
  // afterwards.
  void cleanupTestCase() { rig.reset(); }

  // An empty transcript, no live line, the idle state and the default language pair.
  Q_INVOKABLE void reset() {
    // The rig clears the session alone, so the language pair and the recent languages are put back
    // here. Its line counter is not restarted.
    rig->clear();
    settings->update([](AppSettings& s) {
      s.pair = {SourceLanguage::automatic(), LanguageCode("en")};
      s.recentLanguages.clear();
    });
  }

  // Commits `count` segments; every third has no translation.
  Q_INVOKABLE void commit(int count, const QString& originalLanguage = QStringLiteral("en")) {
    // Line numbers come from the rig's counter and go on from one call to the next.
    rig->commit(count, originalLanguage);
  }

  // An empty text removes the live line; any other text replaces it, with "…" in place of a
  // translation.
  Q_INVOKABLE void setLiveLine(const QString& text) {
    if (text.isEmpty()) {
      session->apply(SessionUpdate::live(std::nullopt));
      return;
    }
    session->apply(SessionUpdate::live(LiveLine{QStringLiteral("1"),
                                                {text, LanguageCode("en")},
                                                {QStringLiteral("…"), LanguageCode("vi")}}));
  }

  Q_INVOKABLE void setState(const QString& name) {
    // A name that stateNamed does not know changes nothing.
    if (auto state = stateNamed(name)) session->apply(SessionUpdate::state(*state));
  }

  // Writes to the settings and not to the session. "auto" has a meaning for the source only.
  Q_INVOKABLE void setPair(const QString& source, const QString& target) {
    settings->update([&](AppSettings& s) {
      s.pair = {source == u"auto" ? SourceLanguage::automatic()
                                  : SourceLanguage::specific(LanguageCode::fromRaw(source)),
                LanguageCode::fromRaw(target)};
    });
  }
  Q_INVOKABLE QString savedPair() const {
    const LanguagePair pair = settings->settings().pair;
    const auto code = pair.source.code();
    // A source without a code is written as "auto", so the pair set by reset() reads "auto>en".
    return (code ? code->rawValue : QStringLiteral("auto")) + u'>' + pair.target.rawValue;
  }
  Q_INVOKABLE QStringList recentLanguages() const {
    QStringList out;
    for (const auto& code : settings->settings().recentLanguages) out.append(code.rawValue);
    return out;
  }

 public:
  std::unique_ptr<testing::WorkspaceViewRig> rig;
  LiveSessionModel* session = nullptr;
  SettingsStore* settings = nullptr;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::WorkspaceViewsSetup)

#include "workspace_views_qml_setup.moc"
