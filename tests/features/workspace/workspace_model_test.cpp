/*
 * Checks the workspace from the dock's view maps up to the whole model. The first tests turn
 * session states into button lists and text keys through DockPresentation and DockViews. The next
 * ones build a WorkspaceModel without a session and attach a fake microphone, a fake interpreter
 * or a share model, to see that calls reach them while they exist and do nothing once they are
 * gone. One test uses a session rig instead, because it needs a transcript and real state updates.
 */
#include "QuorFeatures/workspace/workspace_model.h"

#include "tests/features/workspace/workspace_view_rig.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quor {
namespace {

// Packs a button list into short strings so that a whole row can be compared at once: '*' marks a
// primary button and '-' one that is not enabled, in that order. "start*-" is thus a primary start
// that can't be pressed. A missing "enabled" entry reads as false and also gets the '-'.
QStringList actions(const QVariant& buttons) {
  QStringList out;
  for (const QVariant& b : buttons.toList()) {
    const QVariantMap m = b.toMap();
    QString name = m.value(QStringLiteral("action")).toString();
    if (m.value(QStringLiteral("primary")).toBool()) name += QLatin1Char('*');
    if (!m.value(QStringLiteral("enabled")).toBool()) name += QLatin1Char('-');
    out.append(name);
  }
  return out;
}

TEST(DockViews, ButtonsSplitAroundTheFirstShareAndShareIsLeftOutWithoutSharing) {
  struct Case {
    SessionState state;
    bool hasTranscript;
    bool canStart;
    bool share;
    QStringList leading;
    QStringList trailing;
  };
  // Share stands in the leading list and the other buttons in the trailing one. The last flag only
  // permits sharing: Connecting and Stopping show no share button although it is true. A failed
  // session with a transcript keeps its share button, but disabled.
  const Case cases[] = {
      {{SessionState::Live{}}, true, false, true, {"share"}, {"pause", "stop"}},
      {{SessionState::Live{}}, true, false, false, {}, {"pause", "stop"}},
      {{SessionState::Connecting{}}, false, false, true, {}, {"stop"}},
      {{SessionState::Stopping{}}, true, false, true, {}, {"stop-"}},
      {{SessionState::Failed{SessionFailure::network}},
       true,
       true,
       true,
       {"share-"},
       {"retry*", "newSession*"}},
      {{SessionState::Idle{}}, false, false, false, {}, {"start*-"}},
      {{SessionState::Ended{EndReason::user}}, false, true, false, {}, {"start*"}},
  };
  for (const auto& c : cases) {
    const QVariantMap view =
        DockViews::view(DockPresentation::make(c.state, c.hasTranscript, c.canStart), c.share);
    EXPECT_EQ(actions(view.value("leading")), c.leading) << qPrintable(c.state.logName());
    EXPECT_EQ(actions(view.value("trailing")), c.trailing) << qPrintable(c.state.logName());
  }
}

TEST(DockViews, StatusSecondLineToneAndButtonLooks) {
  // canStart is false here, which is what disables the new session button below.
  const QVariantMap ended = DockViews::view(
      DockPresentation::make({SessionState::Ended{EndReason::idleTimeout}}, true, false), false);
  EXPECT_EQ(ended.value("statusKey").toString(), "desktop.dock.ended");
  EXPECT_EQ(ended.value("secondLineKey").toString(), "desktop.dock.ended.idle");
  EXPECT_EQ(ended.value("tone").toString(), "normal");
  // The deletion that blocks a start blocks a new session too.
  EXPECT_EQ(actions(ended.value("trailing")), QStringList{"newSession*-"});

  const QVariantMap lost = DockViews::view(
      DockPresentation::make({SessionState::Paused{PauseReason::sourceLost}}, false, false), true);
  EXPECT_EQ(lost.value("secondLineKey").toString(), "desktop.dock.hint.sourceLost");
  EXPECT_TRUE(lost.value("controlsLocked").toBool());

  const QVariantMap live =
      DockViews::view(DockPresentation::make({SessionState::Live{}}, false, false), true);
  EXPECT_EQ(live.value("tone").toString(), "live");
  EXPECT_EQ(live.value("secondLineKey").toString(), "");
  const QVariantList trailing = live.value("trailing").toList();
  // Stops the test before the two indexed reads below if a button is missing.
  ASSERT_EQ(trailing.size(), 2);
  const QVariantMap pause = trailing[0].toMap();
  EXPECT_EQ(pause.value("identifier").toString(), "desktop.dock.pause");
  EXPECT_EQ(pause.value("role").toString(), "soft");
  EXPECT_TRUE(pause.value("iconOnly").toBool());
  EXPECT_EQ(trailing[1].toMap().value("role").toString(), "danger");

  const QVariantMap verify = DockViews::view(
      DockPresentation::make({SessionState::Failed{SessionFailure::emailNotVerified}}, false, true),
      false);
  EXPECT_EQ(verify.value("tone").toString(), "danger");
  const QVariantMap verifyButton = verify.value("trailing").toList().at(0).toMap();
  EXPECT_EQ(verifyButton.value("identifier").toString(), "desktop.dock.verifyEmail");
  // This button shows its title, unlike pause, so the title key matters here.
  EXPECT_FALSE(verifyButton.value("iconOnly").toBool());
  EXPECT_EQ(verifyButton.value("titleKey").toString(), "desktop.action.verifyEmail");
}

TEST(DockViews, ActionNamesRoundTrip) {
  // Walks the enum by number, so it relies on verifyEmail being the last action and on the values
  // having no gaps. An action added after verifyEmail would not be covered until this bound moves.
  for (int i = 0; i <= static_cast<int>(DockAction::verifyEmail); ++i) {
    const auto action = static_cast<DockAction>(i);
    EXPECT_EQ(DockViews::actionFrom(DockViews::actionName(action)), action);
  }
  // Names match by exact case: "start" is an action, "Start" is none.
  EXPECT_EQ(DockViews::actionFrom(u"Start"), std::nullopt);
}

// A microphone switch as the workspace reads it: its card request and its state.
class FakeMicrophone : public QObject, public MicrophoneSwitch {
  Q_OBJECT
 public:
  bool isOn() const override { return on; }
  bool wantsPermissionCard() const override { return wants; }
  // Emits even when the value stays the same, so a listener can be called without a real change.
  void setWantsPermissionCard(bool value) override {
    wants = value;
    emit wantsPermissionCardChanged();
  }
  // Only counts the request; the switch stays as it was until a test calls setOn().
  void requestToggle() override { ++toggles; }
  // Passing the context to connect() ends the connection when the context object is destroyed, so
  // the callback can't outlive its listener.
  QMetaObject::Connection onIsOnChanged(QObject* context, std::function<void()> changed) override {
    return connect(this, &FakeMicrophone::isOnChanged, context, std::move(changed));
  }
  QMetaObject::Connection onWantsPermissionCardChanged(QObject* context,
                                                       std::function<void()> changed) override {
    return connect(this, &FakeMicrophone::wantsPermissionCardChanged, context, std::move(changed));
  }
  QObject* switchObject() override { return this; }
  void setOn(bool value) {
    on = value;
    emit isOnChanged();
  }
  // Public so that a test can set the request without a signal and emit the signal as its own
  // step.
  bool wants = false;
  bool on = false;
  int toggles = 0;
 signals:
  void isOnChanged();
  void wantsPermissionCardChanged();
};

// The interpreter's gate as the dock reaches it.
class FakeInterpreter : public QObject, public InterpreterControls {
  Q_OBJECT
 public:
  void requestStartSession() override { ++starts; }
  void toggleConfigNow() override { ++configToggles; }
  QObject* controlsObject() override { return this; }
  int starts = 0;
  int configToggles = 0;
};

// A WorkspaceModel with neither a session nor desktop settings, plus the objects it refers to. The
// model is the last member and so is destroyed first, while the notice, navigation, clock and the
// state behind its hooks still exist. The hooks capture this, so the struct has to stay where it
// was built.
struct Workspace {
  explicit Workspace(MicrophonePermission status) : status(status) {
    DesktopActions actions;
    // Reads the member and not the constructor's parameter of the same name, so a test can change
    // the status later and the next read sees it.
    actions.microphoneStatus = [this] { return this->status; };
    actions.openPrivacyPane = [this](AudioSourceKind kind) { opened.push_back(kind); };
    model = std::make_unique<WorkspaceModel>(nullptr, nullptr, &notice, &navigation,
                                             std::move(actions), clock);
  }
  MicrophonePermission status;
  std::vector<AudioSourceKind> opened;
  ManualClock clock;
  DesktopPermissionNotice notice;
  DesktopNavigation navigation;
  std::unique_ptr<WorkspaceModel> model;
};

TEST(WorkspacePermission, CloseClosesEvenWhenTheMicrophoneSwitchAskedForTheCard) {
  Workspace w(MicrophonePermission::denied);
  FakeMicrophone microphone;
  w.model->setMicrophone(&microphone);
  // With no request from the switch, dismissing the notice is enough to empty the rows.
  w.model->dismissPermission();
  EXPECT_TRUE(w.model->permissionRows().isEmpty());

  // Switching the microphone on met a denied permission: the card comes back.
  microphone.wants = true;
  emit microphone.wantsPermissionCardChanged();
  // The notice was dismissed above, so it is the switch's request that brings the row back.
  ASSERT_EQ(w.model->permissionRows().size(), 1);

  // Created only now, so it counts the second dismissal and not the card's return.
  QSignalSpy changes(w.model.get(), &WorkspaceModel::permissionChanged);
  w.model->dismissPermission();
  // The dismissal has to withdraw the switch's request as well; a request left standing would show
  // the card again, as it did above.
  EXPECT_FALSE(microphone.wants);
  EXPECT_TRUE(w.notice.isDismissed());
  EXPECT_TRUE(w.model->permissionRows().isEmpty());
  EXPECT_GE(changes.count(), 1);
}

TEST(WorkspacePermission, RowsFollowTheStatusReadAgainWhenTheMicrophoneSwitchChanges) {
  Workspace w(MicrophonePermission::denied);
  FakeMicrophone microphone;
  w.model->setMicrophone(&microphone);
  const QVariantList rows = w.model->permissionRows();
  ASSERT_EQ(rows.size(), 1);
  const QVariantMap row = rows[0].toMap();
  EXPECT_EQ(row.value("kind").toString(), "microphone");
  EXPECT_EQ(row.value("action").toString(), "openSettings");
  EXPECT_EQ(row.value("actionIdentifier").toString(), "desktop.permission.microphone.action");
  EXPECT_FALSE(row.value("busy").toBool());
  EXPECT_EQ(w.model->permissionBannerKey(), "desktop.permissions.banner.microphone");

  w.model->performPermission(QStringLiteral("microphone"), QStringLiteral("openSettings"));
  // System audio has no row at this point; the action goes by the kind it is given, not by the
  // rows on show.
  w.model->performPermission(QStringLiteral("systemAudio"), QStringLiteral("openSettings"));
  EXPECT_EQ(w.opened, (std::vector<AudioSourceKind>{AudioSourceKind::microphone,
                                                    AudioSourceKind::systemAudio}));

  // Changing the status sends no signal. The switch's own change, on the next line, is the cue
  // after which the rows must reflect the new status.
  w.status = MicrophonePermission::authorized;
  microphone.setOn(true);
  EXPECT_TRUE(w.model->permissionRows().isEmpty());
}

TEST(WorkspaceModel, TheDockReachesTheInterpreterAndTheSwitchWhileTheyLive) {
  Workspace w(MicrophonePermission::authorized);
  // Held by pointer so that both fakes can be destroyed while the model lives on.
  auto interpreter = std::make_unique<FakeInterpreter>();
  auto microphone = std::make_unique<FakeMicrophone>();
  w.model->setInterpreter(interpreter.get());
  w.model->setMicrophone(microphone.get());
  EXPECT_EQ(w.model->interpreter(), interpreter.get());
  EXPECT_EQ(w.model->microphone(), microphone.get());

  // A start goes through the interpreter's gate, not to the session.
  w.model->perform(QStringLiteral("start"));
  w.model->toggleInterpreterConfig();
  w.model->toggleMicrophone();
  EXPECT_EQ(interpreter->starts, 1);
  EXPECT_EQ(interpreter->configToggles, 1);
  EXPECT_EQ(microphone->toggles, 1);

  // Gone models are no longer reached.
  interpreter.reset();
  microphone.reset();
  // The model must see the deletion by itself, since nobody called its setters with null. The
  // calls below would otherwise run on destroyed objects.
  EXPECT_EQ(w.model->interpreter(), nullptr);
  EXPECT_EQ(w.model->microphone(), nullptr);
  w.model->toggleInterpreterConfig();
  w.model->toggleMicrophone();
  w.model->dismissPermission();
}

TEST(WorkspaceModel, WithoutASessionTheWorkspaceRestsAndTheDockOnlyOffersAStart) {
  Workspace w(MicrophonePermission::authorized);
  EXPECT_TRUE(w.model->showsWelcome());
  EXPECT_FALSE(w.model->isPausedByUser());
  EXPECT_FALSE(w.model->controlsLocked());
  // Without a session the start button is still offered, but disabled.
  EXPECT_EQ(actions(w.model->dock().value("trailing")), QStringList{"start*-"});
  // Absent features: no share, no interpreter, no microphone switch, no subtitles.
  EXPECT_FALSE(w.model->shareAvailable());
  EXPECT_EQ(w.model->interpreter(), nullptr);
  EXPECT_FALSE(w.model->subtitlesAvailable());
  // These three calls have nothing to act on. They carry no expectation: the test passes if they
  // return.
  w.model->perform(QStringLiteral("share"));
  w.model->toggleMicrophone();
  w.model->toggleSubtitles();
}

// New session clears an ended session's transcript; the dock then reads as ready, until the
// session moves on and ends again.
TEST(WorkspaceModel, ANewSessionLeavesTheEndedOneBehindInTheDock) {
  testing::WorkspaceViewRig rig;
  DesktopPermissionNotice notice;
  DesktopNavigation navigation;
  int newChats = 0;
  DesktopActions hooks;
  hooks.microphoneStatus = [] { return MicrophonePermission::authorized; };
  hooks.newSession = [&] { ++newChats; };
  WorkspaceModel model(rig.session.get(), nullptr, &notice, &navigation, std::move(hooks),
                       rig.clock);
  // Applies the end straight to the session, as an update would, so the model learns of it through
  // the session.
  const auto ended = [&] {
    rig.session->apply(SessionUpdate::state(SessionState{SessionState::Ended{EndReason::user}}));
  };
  rig.commit(2);
  ended();
  EXPECT_EQ(model.dock().value("statusKey").toString(), "desktop.dock.ended");
  EXPECT_EQ(actions(model.dock().value("trailing")), QStringList{"newSession*"});

  model.perform(QStringLiteral("newSession"));
  // The hook may run only after perform() has returned, so events are pumped until it has counted
  // the call.
  ASSERT_TRUE(testing::pumpUntil([&] { return newChats == 1; }));
  // The test applied no state update since the end, so "ready" comes from the new session request
  // alone.
  EXPECT_EQ(model.dock().value("statusKey").toString(), "desktop.dock.ready");
  EXPECT_EQ(model.dock().value("secondLineKey").toString(), "");
  EXPECT_EQ(actions(model.dock().value("trailing")), QStringList{"start*"});

  // The session has to leave Ended first. Only then does the next end count as a new one and show
  // in the dock again, with its reason.
  rig.session->apply(SessionUpdate::state(SessionState{SessionState::Live{}}));
  ended();
  EXPECT_EQ(model.dock().value("statusKey").toString(), "desktop.dock.ended");
  EXPECT_EQ(model.dock().value("secondLineKey").toString(), "desktop.dock.ended.user");
}

// A backend that fails every call at once.
QCoro::Task<std::expected<QString, ShareFailure>> failShare(ShareCall) {
  co_return std::unexpected(ShareFailure::transient("network"));
}
QCoro::Task<std::expected<ShareLanguagesSaved, ShareLanguagesFailure>> failApply(
    SharingCode, QList<LanguageCode>) {
  co_return std::unexpected(ShareLanguagesFailure{ShareLanguagesFailure::Network{}});
}
QCoro::Task<std::expected<ShareStatus, ShareLanguagesFailure>> failStatus(SharingCode) {
  co_return std::unexpected(ShareLanguagesFailure{ShareLanguagesFailure::Network{}});
}
// Answers false at once whatever the duration, so no wait in the share model takes real time.
QCoro::Task<bool> neverWaits(Duration, CancellationToken) { co_return false; }

TEST(WorkspaceModel, AShareModelBringsTheShareButtonWhichOpensTheSheet) {
  Workspace w(MicrophonePermission::authorized);
  auto share = std::make_unique<ShareModel>(
      &failShare, &failApply, &failStatus, QUrl(QStringLiteral("https://join.example.org")),
      &neverWaits, &neverWaits, [] { return Duration{}; }, [](const QString&) {});
  // Both spies exist before setShare(), so the counts of one below show that it signals each
  // change exactly once.
  QSignalSpy dock(w.model.get(), &WorkspaceModel::dockChanged);
  QSignalSpy shareChanged(w.model.get(), &WorkspaceModel::shareChanged);
  w.model->setShare(share.get());
  EXPECT_TRUE(w.model->shareAvailable());
  EXPECT_EQ(w.model->share(), share.get());
  EXPECT_EQ(dock.count(), 1);
  EXPECT_EQ(shareChanged.count(), 1);

  w.model->perform(QStringLiteral("share"));
  EXPECT_TRUE(share->isSheetPresented());

  // A gone model is no longer reached.
  share.reset();
  // The share model was deleted without a setShare(nullptr), and the workspace must still report
  // it as absent.
  EXPECT_FALSE(w.model->shareAvailable());
  w.model->perform(QStringLiteral("share"));
}

TEST(WorkspaceModel, NoticeLanguageNamesStartUpperCased) {
  Workspace w(MicrophonePermission::authorized);
  // The default locale is shared by the whole process, so it is set before each lookup. French
  // writes language names in lower case, so "Anglais" shows that the first letter was raised.
  QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
  EXPECT_EQ(w.model->noticeLanguageName(QStringLiteral("en")), QStringLiteral("Anglais"));
  QLocale::setDefault(QLocale(QStringLiteral("en_US")));
  // No language has the code "qq", so the code itself is the name and gets the same upper-case
  // start.
  EXPECT_EQ(w.model->noticeLanguageName(QStringLiteral("qq")), QStringLiteral("Qq"));
}

TEST(WorkspaceModel, DrawerNamesAndSettingsPagesFromTheViews) {
  Workspace w(MicrophonePermission::authorized);
  DesktopNavigation& nav = w.navigation;
  nav.setDrawerName(QStringLiteral("context"));
  EXPECT_EQ(nav.drawer(), DesktopDrawerKind::context);
  EXPECT_EQ(nav.drawerName(), "context");
  w.model->closeDrawer();
  EXPECT_EQ(nav.drawer(), std::nullopt);
  // Page names match by exact case, so "Audio" is ignored and the route stays on the workspace.
  nav.openPage(QStringLiteral("Audio"));
  EXPECT_EQ(nav.routeName(), "workspace");
  w.model->openAudioSettings();
  EXPECT_EQ(nav.routeName(), "audio");
  EXPECT_FALSE(nav.showsWorkspace());
  // One call both leaves the settings page and opens the named drawer, so the two checks below
  // belong together.
  nav.backToSessionOpening(QStringLiteral("display"));
  EXPECT_TRUE(nav.showsWorkspace());
  EXPECT_EQ(nav.drawerName(), "display");
}

}  // namespace
}  // namespace quor

#include "workspace_model_test.moc"
