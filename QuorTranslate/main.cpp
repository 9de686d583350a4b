// The desktop application: one container, the main window "main", the menu-bar item and the
// floating subtitle panel. The program reads no command-line arguments of its own.

#include "QuorDesign/text/ice_fonts.h"
#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "QuorTranslate/mac_container.h"
#include "QuorTranslate/menu_bar_content.h"
#include "QuorTranslate/subtitle_panel_controller.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace {
constexpr char kMainComponent[] = "qrc:/qt-project.org/imports/QuorTranslate/Main.qml";
}

int main(int argc, char* argv[]) {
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
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  quor::design::IceFonts::ensureLoaded();

  QQmlApplicationEngine engine;
  quor::MacContainer container(engine);

  engine.setInitialProperties({
      {QStringLiteral("app"), QVariant::fromValue<QObject*>(container.app())},
      {QStringLiteral("commands"), QVariant::fromValue<QObject*>(container.commands())},
      {QStringLiteral("localizer"), QVariant::fromValue<QObject*>(&container.localizer())},
      {QStringLiteral("subtitlePanel"), QVariant::fromValue<QObject*>(container.panel())},
      {QStringLiteral("auth"), QVariant::fromValue<QObject*>(container.auth())},
      {QStringLiteral("account"), QVariant::fromValue<QObject*>(container.account())},
      {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(container.navigation())},
      {QStringLiteral("update"), QVariant::fromValue<QObject*>(container.update())},
      {QStringLiteral("workspace"), QVariant::fromValue<QObject*>(container.workspace())},
      {QStringLiteral("virtualMic"), QVariant::fromValue<QObject*>(container.virtualMic())},
  });
  engine.load(QUrl(QString::fromLatin1(kMainComponent)));
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  container.setMainWindow(window);
  container.openMainWindow();
  return QApplication::exec();
}
