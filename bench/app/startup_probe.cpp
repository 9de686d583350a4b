// A bare Qt Quick window of the application's size, in a QApplication with the application's
// style, that prints "frame" and exits once its first frame has been drawn: the start-up
// benchmark's second figure (a window that draws only a colour), one fresh process a sample.

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QQmlApplicationEngine engine;
  engine.loadData(
      "import QtQuick\nWindow { width: 1360; height: 880; color: '#EEF6FB'; visible: false }");
  if (engine.rootObjects().isEmpty()) return 2;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  QObject::connect(window, &QQuickWindow::frameSwapped, &application, [] {
    std::fputs("frame\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
  });
  window->show();
  QTimer::singleShot(20000, &application, [] { std::_Exit(3); });
  return QApplication::exec();
}
