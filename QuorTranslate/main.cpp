// The desktop application: one container, the main window "main", the menu-bar item and the
// floating subtitle panel.
//   quortranslate [--export-transcript PATH] [URL...]

#include "QuorDesign/items/renderer_choice.h"
#include "QuorDesign/text/ice_fonts.h"
#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/identity_client.h"
#include "QuorTranslate/command_line.h"
#include "QuorTranslate/mac_container.h"
#include "QuorTranslate/menu_bar_content.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/transcript_export.h"
#include "QuorTranslate/wiring/app_services.h"
#include "core/secure/keychain_store.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickWindow>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#ifdef QUOR_TEST_BUILD_CONFIGURATION
#include "QuorFeatures/app/models/app_model.h"
#include "core/config/app_environment.h"

#include <QQuickItem>
#include <QTimer>

#include <chrono>
#endif

namespace {

constexpr char kMainComponent[] = "qrc:/qt-project.org/imports/QuorTranslate/Main.qml";
// The screens a launch leads to first: the workspace for a saved sign-in, else the sign-in screen.
constexpr char kWorkspaceComponent[] =
    "qrc:/qt-project.org/imports/QuorTranslate/MainWorkspace.qml";
constexpr char kSignedOutComponent[] =
    "qrc:/qt-project.org/imports/QuorFeatures/Workspace/RootSignedOutScreen.qml";

// The modules whose QML plug-ins Qt starts on the engine's thread (this one): the loader thread
// asks for it and waits, so a plug-in it first meets while this thread builds the container or the
// window holds every compile up until then. Imported first, while this thread waits for them,
// they start with nothing else due.
constexpr char kGuiThreadPlugins[] =
    "import QtQml\n"
    "import QtQuick\n"
    "import QtQuick.Window\n"
    "import QtQuick.Layouts\n"
    "import QtQuick.Shapes\n"
    "import QtQuick.Templates\n"
    "import QtQuick.Controls.Basic\n"
    "import QtQuick.Controls.impl\n"
    "import QuorDesign\n"
    "QtObject {}\n";

void startPlugins(QQmlEngine& engine) {
  QQmlComponent imports(&engine);
  imports.setData(kGuiThreadPlugins, QUrl(QStringLiteral("qrc:/quortranslate/plugins.qml")));
  for (const QQmlError& error : imports.errors()) qWarning().noquote() << error.toString();
}

// The plug-ins of Qt's modules the first screens import (Qt's optional ones whose libraries the
// application links are not loaded at all), under Qt's QML module folder.
constexpr const char* kQtQuickPlugins[] = {
    "QtQml/WorkerScript/libworkerscriptplugin.so",
    "QtQuick/Window/libquickwindowplugin.so",
    "QtQuick/Layouts/libqquicklayoutsplugin.so",
    "QtQuick/Shapes/libqmlshapesplugin.so",
    "QtQuick/Templates/libqtquicktemplates2plugin.so",
    "QtQuick/Controls/Basic/libqtquickcontrols2basicstyleplugin.so",
    "QtQuick/Controls/impl/libqtquickcontrols2implplugin.so",
};

// Maps those plug-ins and the libraries they use, so that the loader thread's imports find them
// loaded. They stay loaded, as the engine keeps them; one that is missing is left to its import,
// which reports it.
void mapQtQuickPlugins() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
  for (const char* plugin : kQtQuickPlugins) {
    const QByteArray path = QFile::encodeName(folder + u'/' + QLatin1String(plugin));
    (void)dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
  }
}

// Starts compiling `url` on the engine's loader thread; a later load of it takes that work.
void compileInBackground(QQmlEngine& engine, const char* url) {
  new QQmlComponent(&engine, QUrl(QString::fromLatin1(url)), QQmlComponent::Asynchronous, &engine);
}

#ifdef QUOR_TEST_BUILD_CONFIGURATION
// Only in the build the end-to-end test makes: the folder named by QUOR_TEST_CONFIGURATION holds
// "Info.json" (keys that replace the built-in ones) and the identity options it names.
quor::MacContainer::BuildConfiguration testBuildConfiguration() {
  quor::MacContainer::BuildConfiguration configuration;
  const QString folder = qEnvironmentVariable("QUOR_TEST_CONFIGURATION");
  if (folder.isEmpty()) return configuration;
  QFile info(QDir(folder).filePath(QStringLiteral("Info.json")));
  if (info.open(QIODevice::ReadOnly)) {
    configuration.infoOverrides = quor::infoDictionaryFromJson(info.readAll());
  }
  configuration.identityFolder = folder;
  return configuration;
}

// Only in that build: with QUOR_STARTUP_TRACE set, the program prints when main() was entered (on
// the monotonic clock, so that its starter can tell how long the process took to get there) and
// the milliseconds each start-up step took: a "frame" line once the main window has drawn its
// first frame, a "usable" line once it has drawn the first screen the user can use (the launch
// indicator gone and the route's screen built), and ends there; with QUOR_STARTUP_TRACE=settled
// it ends only once the work after the first screen has run, as a user's start gets to. The
// start-up benchmark runs it so, one fresh process a sample.
class StartupTrace {
 public:
  StartupTrace()
      : on_(!qEnvironmentVariableIsEmpty("QUOR_STARTUP_TRACE")),
        untilSettled_(qgetenv("QUOR_STARTUP_TRACE") == "settled"),
        entered_(std::chrono::steady_clock::now()),
        last_(entered_) {}

  void mark(const char* step) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    line_ +=
        QStringLiteral(" %1=%2").arg(QLatin1String(step)).arg(milliseconds(now - last_), 0, 'f', 2);
    last_ = now;
  }

  // The step to the route ends once the window's views have followed it (they hear of a change
  // first): when the route comes after the first frame, it holds the building of its screen.
  void watchRoute(quor::AppModel* app) {
    if (!on_) return;
    QObject::connect(app, &quor::AppModel::routeChanged, app, [this, app] {
      if (routed_ || app->routeName() == QLatin1String("launching")) return;
      routed_ = true;
      mark("routed");
    });
  }

  void endOnceSettled(quor::AppCommands* commands) {
    if (!on_ || !untilSettled_) return;
    QObject::connect(commands, &quor::AppCommands::firstScreenDrawnChanged, commands,
                     [] { QTimer::singleShot(0, [] { std::_Exit(0); }); });
  }

  void endAtUsableScreen(QQuickWindow* window) {
    if (!on_) return;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, window] {
      if (!firstFrameSeen_) {
        firstFrameSeen_ = true;
        mark("shown");
        print("frame");
        line_.clear();
        return;
      }
      if (!usableDrawn_ || usablePrinted_) return;
      usablePrinted_ = true;
      mark("usable");
      print("usable");
      if (!untilSettled_) std::_Exit(0);
    });
    // Read where a frame starts, so that the frame swapped next is the one that drew it.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [this, window] {
      if (!firstFrameSeen_ || usableDrawn_) return;
      usableDrawn_ = usableScreenBuilt(window);
    });
  }

 private:
  // The launch indicator is gone and each screen loader of the root view that is active has
  // built its screen (the ready content is a loader of the workspace's own file).
  static bool usableScreenBuilt(QQuickWindow* window) {
    auto* indicator = window->findChild<QQuickItem*>(QStringLiteral("launching"));
    if (!indicator || indicator->isVisible() || !indicator->parent()) return false;
    bool built = false;
    for (const char* screen : {"blocked", "signedOut", "verifyEmail", "pendingDeletion", "ready"}) {
      QObject* loader = indicator->parent()->findChild<QObject*>(QLatin1String(screen),
                                                                 Qt::FindDirectChildrenOnly);
      if (!loader || !loader->property("active").toBool()) continue;
      QObject* item = loader->property("item").value<QObject*>();
      while (item && item->inherits("QQuickLoader"))
        item = item->property("item").value<QObject*>();
      if (!item) return false;
      built = true;
    }
    return built;
  }

  void print(const char* what) const {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(entered_.time_since_epoch());
    std::printf("%s entered=%lld%s\n", what, static_cast<long long>(sinceEpoch.count()),
                qPrintable(line_));
    std::fflush(stdout);
  }

  static double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }

  bool on_;
  bool untilSettled_;
  bool firstFrameSeen_ = false;
  bool routed_ = false;
  bool usableDrawn_ = false;
  bool usablePrinted_ = false;
  std::chrono::steady_clock::time_point entered_;
  std::chrono::steady_clock::time_point last_;
  QString line_;
};
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifdef QUOR_TEST_BUILD_CONFIGURATION
  StartupTrace trace;
#endif
  // The sign-in reads the saved session from the keyring while the container is built; the
  // connection to it and that read are made meanwhile.
  quor::KeychainStore::prepare(QString::fromLatin1(quor::kKeychainService),
                               quor::IdentityClient::kSessionKey);
  // Other windows are placed and kept above only where the application talks to X11 directly.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuorTranslate"));
  QApplication::setOrganizationDomain(QStringLiteral("quortech.io"));
  QApplication::setDesktopFileName(QStringLiteral("io.quortech.translate"));
  // The tray keeps the application running when the main window is closed.
  QApplication::setQuitOnLastWindowClosed(false);

  const auto commandLine = quor::parseAppCommandLine(QApplication::arguments());
  if (!commandLine) {
    std::fprintf(stderr, "quortranslate: %s\n", qPrintable(commandLine.error()));
    return 2;
  }

  // The container's capture hub takes the sound server's connection made meanwhile.
  quor::openAudioPlatformAhead();
  // Mapped while this thread makes the engine, rather than by the loader thread after it (and
  // not before the application, whose display connection loads plug-ins of its own meanwhile).
  std::jthread plugins(mapQtQuickPlugins);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  quor::design::preferSoftwareRendererWithoutGPU();
  // The system's font list and the bundled fonts load beside the engine's start and the
  // container's build; whatever reads a font first waits for them.
  std::jthread fonts([] { quor::design::IceFonts::ensureLoaded(); });
#ifdef QUOR_TEST_BUILD_CONFIGURATION
  trace.mark("application");
#endif

  // Held apart so that it and its windows go before the container their bindings read.
  auto engineOwner = std::make_unique<QQmlApplicationEngine>();
  QQmlApplicationEngine& engine = *engineOwner;
  startPlugins(engine);
  // The main window's types compile on the loader thread while this one builds the container,
  // and so do the first screen's where the session read ahead from the keyring tells which
  // screen that will most likely be; else they start once the container knows.
  compileInBackground(engine, kMainComponent);
  if (const std::optional<bool> saved = quor::KeychainStore::preparedReadFound()) {
    compileInBackground(engine, *saved ? kWorkspaceComponent : kSignedOutComponent);
  }
#ifdef QUOR_TEST_BUILD_CONFIGURATION
  trace.mark("engine");
  quor::MacContainer container(engine, nullptr, testBuildConfiguration());
  trace.mark("container");
  trace.watchRoute(container.app());
  trace.endOnceSettled(container.commands());
#else
  quor::MacContainer container(engine);
#endif
  const bool signedIn = container.auth() && container.auth()->hasUser() && container.workspace() &&
                        container.navigation();
  compileInBackground(engine, signedIn ? kWorkspaceComponent : kSignedOutComponent);

  std::unique_ptr<quor::TranscriptExport> transcript;
  if (commandLine->exportTranscriptPath) {
    quor::LiveSessionModel* session = container.session();
    transcript = std::make_unique<quor::TranscriptExport>(
        [session] { return session->state(); }, [session] { return session->exportText(); },
        *commandLine->exportTranscriptPath);
    QObject::connect(session, &quor::LiveSessionModel::stateChanged, transcript.get(),
                     &quor::TranscriptExport::sessionStateChanged);
    QObject::connect(session, &quor::LiveSessionModel::segmentsChanged, transcript.get(),
                     &quor::TranscriptExport::transcriptChanged);
  }

  fonts.join();
  // The loader thread still compiles the workspace's types, which its build waits for.
  if (signedIn) container.prepareWorkspaceFonts();
  engine.setInitialProperties(container.windowProperties());
  engine.load(QUrl(QString::fromLatin1(kMainComponent)));
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
#ifdef QUOR_TEST_BUILD_CONFIGURATION
  trace.mark("main_qml");
  trace.endAtUsableScreen(window);
#endif
  container.setMainWindow(window);
  container.openMainWindow();

  // This platform registers no URL scheme (sign-in redirects come to a loopback listener), so a
  // URL arrives only on the command line; the sign-in library drops what it does not know.
  for (const QUrl& url : commandLine->openedURLs) (void)quor::FirebaseAuthProvider::handle(url);

  const int status = QApplication::exec();
  // The quit stopped a running session first; what it committed is written once more.
  if (transcript) transcript->writeOnQuit();
  // The windows first, then the engine; the container and its objects after them.
  if (quor::SubtitlePanelController* panel = container.panel()) panel->destroyWindow();
  engineOwner.reset();
  return status;
}
