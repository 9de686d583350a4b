#include "QuorTranslate/mac_container.h"

#include "QuorDesign/text/screen_fonts.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/app/models/app_model.h"
#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/interpreter/models/microphone_switch_model.h"
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "QuorTranslate/live_session_controls.h"
#include "QuorTranslate/mac_capture_hub.h"
#include "QuorTranslate/menu_bar_content.h"
#include "QuorTranslate/status_item.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/wiring/settings_wiring.h"
#include "QuorTranslate/wiring/share_wiring.h"
#include "QuorTranslate/wiring/sign_out_wiring.h"
#include "QuorTranslate/wiring/subtitle_wiring.h"
#include "QuorTranslate/wiring/termination_wiring.h"
#include "QuorTranslate/wiring/topic_wiring.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <ranges>

namespace quor {

namespace {

// How long a quit waits for a running session to hand over its last committed text.
constexpr auto kQuitStopLimit = std::chrono::seconds(5);
// The longest the start-up work off the first screen's road waits for that screen.
constexpr auto kFirstScreenLimit = std::chrono::seconds(1);

QString workspaceFontsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/workspace-fonts");
}

bool isFinished(const SessionState& state) {
  return state.is<SessionState::Idle>() || state.is<SessionState::Ended>() ||
         state.is<SessionState::Failed>();
}

}  // namespace

MacContainer::MacContainer(QQmlEngine& engine, QObject* parent,
                           const BuildConfiguration& configuration)
    : QObject(parent) {
  QPointer<MacContainer> self(this);
  services_ =
      makeAppServices(engine, *this, localizer_, tasks_, configuration,
                      [self]() -> QObject* { return self ? self->mainWindow_.data() : nullptr; });
  const AppServices& services = *services_;
  accounts_ = wireAccount(services);
  session_ = wireLiveSession(services, accounts_);
  signIn_ = wireSignIn(services, accounts_);
  topics_ = wireTopics(services, *session_);
  desktop_ = wireDesktopSettings(services);
  assistant_ = wireAssistantChat(services, *session_, *accounts_.account, *desktop_);
  keepSystemAudioPermission(
      *session_, *desktop_, [hub = QPointer<MacCaptureHub>(services.capture)] {
        const std::shared_ptr<MacCaptureGraph> graph = hub ? hub->graph() : nullptr;
        return graph && graph->tapHeardAudio();
      });
  share_ = wireShare(services, *session_);
  signOutCleanup_ = wireSignOutCleanup(services, signIn_, *accounts_.account, *session_, *desktop_,
                                       assistant_.panel);
  terminationWatcher_ = wireTerminationWatcher(services);
  forgetAccountDataOnPendingDeletion(*accounts_.account, *desktop_);
  panel_ = wireSubtitlePanel(services, *desktop_);
  interpreter_ = wireInterpreter(services, *session_, *desktop_, *signOutCleanup_);
  changelog_ = Changelog::load(services.environment->changelogData);
  shell_ = wireShell(services, *this, signIn_, *session_, *desktop_, *interpreter_.interpreter);
  setSession(shell_.session);
  // The virtual microphone's launch check, once the first screen is drawn: its prompt waits for
  // the ready workspace anyway.
  services.afterFirstScreen->add([virtualMic = QPointer<VirtualMicModel>(interpreter_.virtualMic)] {
    if (virtualMic) virtualMic->appLaunched();
  });
  workspace_ = wireWorkspace(services, signIn_, *session_, *desktop_,
                             {*this, *shell_.commands, *panel_, *interpreter_.interpreter,
                              *interpreter_.microphone, share_, changelog_, assistant_.panel});
  settingsWindow_ = wireSettingsWindow(services, workspace_.actions, *panel_, *shell_.commands,
                                       *assistant_.fastActions);
  updater_ = wireUpdater(services, *workspace_.update);
}

MacContainer::~MacContainer() {
  tasks_.clear();
  // The models and windows hold the stores and the defaults the members own, so they go first,
  // newest first.
  const QObjectList owned = children();
  for (QObject* child : std::ranges::reverse_view(owned)) delete child;
}

QVariantMap MacContainer::windowProperties() {
  return {
      {QStringLiteral("app"), QVariant::fromValue<QObject*>(app())},
      {QStringLiteral("commands"), QVariant::fromValue<QObject*>(commands())},
      {QStringLiteral("localizer"), QVariant::fromValue(&localizer())},
      {QStringLiteral("subtitlePanel"), QVariant::fromValue<QObject*>(panel())},
      {QStringLiteral("auth"), QVariant::fromValue<QObject*>(auth())},
      {QStringLiteral("account"), QVariant::fromValue<QObject*>(account())},
      {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(navigation())},
      {QStringLiteral("update"), QVariant::fromValue<QObject*>(update())},
      {QStringLiteral("workspace"), QVariant::fromValue<QObject*>(workspace())},
      {QStringLiteral("virtualMic"), QVariant::fromValue<QObject*>(virtualMic())},
      {QStringLiteral("session"), QVariant::fromValue<QObject*>(session())},
      {QStringLiteral("interpreter"), QVariant::fromValue<QObject*>(interpreter())},
      {QStringLiteral("settings"), QVariant::fromValue<QObject*>(settings())},
      {QStringLiteral("topics"), QVariant::fromValue<QObject*>(topics())},
      {QStringLiteral("desktop"), QVariant::fromValue<QObject*>(desktop())},
      {QStringLiteral("settingsActions"), QVariant::fromValue<QObject*>(settingsWindow().actions)},
      {QStringLiteral("subtitlePresenter"),
       QVariant::fromValue<QObject*>(settingsWindow().presenter)},
      {QStringLiteral("fastActions"), QVariant::fromValue<QObject*>(settingsWindow().fastActions)},
      {QStringLiteral("assistant"), QVariant::fromValue<QObject*>(assistant())},
  };
}

void MacContainer::setMainWindow(QQuickWindow* window) {
  mainWindow_ = window;
  wireMainWindow();
}

void MacContainer::wireMainWindow() {
  if (!mainWindow_) return;
  // The floating subtitles' first place leaves the window's control dock free.
  if (panel_) {
    panel_->setKeepClearOf([window = QPointer<QQuickWindow>(mainWindow_)]() -> QRect {
      if (!window || !window->isVisible()) return {};
      const auto* dock = window->findChild<QQuickItem*>(QStringLiteral("desktop.dock"));
      if (!dock || !dock->isVisible()) return {};
      return QRectF(dock->mapToGlobal(QPointF()), dock->size()).toAlignedRect();
    });
    keepPanelClearOfDialogs(*panel_, *mainWindow_);
  }
  QPointer<AppModel> app = signIn_.app;
  QPointer<MacContainer> self(this);
  auto launch = [self, app] {
    if (!app || !self) return;
    self->tasks_.spawn([app](CancellationToken) -> QCoro::Task<void> {
      if (!app) co_return;
      auto launching = app->launch();
      co_await std::move(launching);
    });
  };
  // The launch runs each time the window appears, as the root view's start-up task does; the
  // first one starts with the window, so that its answers are on their way while it draws.
  connect(mainWindow_, &QWindow::visibleChanged, this, [launch](bool visible) {
    if (visible) launch();
  });
  // Off the road to the first screen the user can use (the first frame drawn after the launch
  // indicator has gone), and run once it is drawn: the tray icon, the panel's window and the
  // rest of the start-up work; at the latest kFirstScreenLimit after the first frame, should
  // the launch wait that long.
  auto* firstScreen = new QObject(this);
  connect(mainWindow_, &QQuickWindow::frameSwapped, firstScreen, [self, app, firstScreen] {
    if (!self) return;
    if (self->firstScreenSeen_) {
      firstScreen->deleteLater();
      return;
    }
    if (!self->firstFrameSeen_) {
      self->firstFrameSeen_ = true;
      QTimer::singleShot(kFirstScreenLimit, firstScreen, [self] {
        if (self) self->firstScreenDrawn();
      });
    }
    if (app && app->routeName() == QLatin1String("launching")) return;
    QMetaObject::invokeMethod(
        firstScreen,
        [self] {
          if (self) self->firstScreenDrawn();
        },
        Qt::QueuedConnection);
  });
  ContextPresetCatalogStore* catalog = services_->catalog.get();
  QPointer<QQuickWindow> window = mainWindow_;
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [self, app, catalog, window](Qt::ApplicationState state) {
            // Only while the main window is there, as with the root view's receiver.
            if (state != Qt::ApplicationActive || !window || !window->isVisible()) return;
            if (app && self) {
              self->tasks_.spawn([app](CancellationToken) -> QCoro::Task<void> {
                if (!app) co_return;
                auto evaluating = app->onForeground();
                co_await std::move(evaluating);
              });
            }
            catalog->refreshIfStale();
          });
}

void MacContainer::prepareWorkspaceFonts() {
  QFile file(workspaceFontsPath());
  if (!file.open(QIODevice::ReadOnly)) return;
  workspaceFonts_ = file.read(16 * 1024);
  preparedFonts_ = design::ScreenFonts::fromText(workspaceFonts_);
  design::ScreenFonts::prepare(preparedFonts_);
}

// Only the workspace's: the sign-in screen's types are ready before its build starts, so a
// start that opens on it would wait for the engines instead.
void MacContainer::keepWorkspaceFonts() {
  preparedFonts_.clear();
  if (!mainWindow_ || !signIn_.app || signIn_.app->routeName() != QLatin1String("ready")) return;
  const QByteArray fonts =
      design::ScreenFonts::toText(design::ScreenFonts::fontsUnder(mainWindow_->contentItem()));
  if (fonts == workspaceFonts_) return;
  const QString path = workspaceFontsPath();
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(fonts) == fonts.size() && file.commit()) {
    workspaceFonts_ = fonts;
  }
}

void MacContainer::firstScreenDrawn() {
  if (firstScreenSeen_) return;
  firstScreenSeen_ = true;
  shell_.commands->setFirstScreenDrawn();
  status_ = new StatusItem(shell_.menu, localizer_.text(QStringLiteral("QuorTranslate")), this);
  shell_.commands->setTrayAvailable(status_->available());
  services_->afterFirstScreen->run();
  QPointer<SubtitlePanelController> panel = panel_;
  QTimer::singleShot(0, panel, [panel] {
    if (panel) panel->window();
  });
  keepWorkspaceFonts();
}

void MacContainer::openMainWindow() {
  if (!mainWindow_) return;
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->requestActivate();
}

bool MacContainer::startDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

void MacContainer::restart() {
  // A waiting update install takes over the restart.
  if (workspace_.update && workspace_.update->installIfPending()) return;
  // The new instance must read what this one wrote.
  services_->standardDefaults->flush();
  if (services_->configDefaults) services_->configDefaults->flush();
  // The new instance starts as this one did (a transcript export, say), with the arguments Qt
  // left to the application.
  if (!relaunch(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1))) {
    log::error(Log::app(), "relaunch_failed");
    return;
  }
  quit();
}

void MacContainer::setSession(LiveSessionControls* session) {
  controls_ = session;
  if (panel_) panel_->setSession(session);
  if (shell_.menu) shell_.menu->setSession(session);
}

void MacContainer::quit() {
  if (quitting_) return;
  quitting_ = true;
  services_->standardDefaults->flush();
  QPointer<MacContainer> self(this);
  auto end = [self] {
    if (self && self->terminate) self->terminate();
  };
  if (!controls_ || isFinished(controls_->state())) {
    end();
    return;
  }
  // Stop first, so the text the service still commits is not lost; give up after a while.
  QPointer<LiveSessionControls> session = controls_;
  auto* limit = new QTimer(this);
  limit->setSingleShot(true);
  auto once = std::make_shared<bool>(false);
  auto endOnce = [end, once] {
    if (*once) return;
    *once = true;
    end();
  };
  connect(limit, &QTimer::timeout, this, endOnce);
  connect(session, &LiveSessionControls::stateChanged, this, [session, endOnce] {
    if (!session || isFinished(session->state())) endOnce();
  });
  limit->start(kQuitStopLimit);
  session->stop();
}

}  // namespace quor
