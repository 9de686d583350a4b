// Starts either the application's windows (the composition root and the main window, as the
// program does) or a bare Qt Quick window, and exits when the first frame has been drawn.
// startup_bench runs it in a fresh process for every sample.

#include "QuorDesign/text/ice_fonts.h"
#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorTranslate/mac_container.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  const bool app = argc > 1 && std::strcmp(argv[1], "app") == 0;
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QQmlApplicationEngine engine;
  std::unique_ptr<quor::MacContainer> container;
  QQuickWindow* window = nullptr;
  if (app) {
    quor::design::IceFonts::ensureLoaded();
    container = std::make_unique<quor::MacContainer>(engine);
    engine.setInitialProperties({
        {QStringLiteral("app"), QVariant::fromValue<QObject*>(container->app())},
        {QStringLiteral("commands"), QVariant::fromValue<QObject*>(container->commands())},
        {QStringLiteral("localizer"), QVariant::fromValue<QObject*>(&container->localizer())},
        {QStringLiteral("auth"), QVariant::fromValue<QObject*>(container->auth())},
        {QStringLiteral("account"), QVariant::fromValue<QObject*>(container->account())},
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/QuorTranslate/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 2;
    window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    container->setMainWindow(window);
  } else {
    engine.loadData(
        "import QtQuick\nWindow { width: 1360; height: 880; color: '#EEF6FB'; visible: false }");
    if (engine.rootObjects().isEmpty()) return 2;
    window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  }
  QObject::connect(window, &QQuickWindow::frameSwapped, &application, [] {
    std::fputs("frame\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
  });
  window->show();
  QTimer::singleShot(20000, &application, [] { std::_Exit(3); });
  return QApplication::exec();
}
