// Only in the build the end-to-end road runs: with QUOR_FOCUS_TRACE set, the program prints the
// item that has the keyboard whenever it changes or moves on the screen, as one line
//   focus <object name> <item address> <x> <y> <width> <height>
// (window coordinates, rounded), and "focus -" while nothing has it. The road reads where the
// keyboard is without a screen reader.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <cstdio>

namespace {

void printFocus() {
  static QString last;
  QObject* object = qGuiApp->focusObject();
  auto* item = qobject_cast<QQuickItem*>(object);
  QString line = QStringLiteral("focus -");
  if (item) {
    const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    line = QStringLiteral("focus %1 %2 %3 %4 %5 %6")
               .arg(item->objectName().isEmpty() ? QStringLiteral("?") : item->objectName())
               .arg(quintptr(item), 0, 16)
               .arg(qRound(at.x()))
               .arg(qRound(at.y()))
               .arg(qRound(at.width()))
               .arg(qRound(at.height()));
  }
  if (line == last) return;
  last = line;
  std::fprintf(stderr, "%s\n", qPrintable(line));
  std::fflush(stderr);
}

void startFocusTrace() {
  if (qEnvironmentVariableIsEmpty("QUOR_FOCUS_TRACE")) return;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  QObject::connect(app, &QGuiApplication::focusObjectChanged, app, [] { printFocus(); });
  // A scrolling list moves the focused item without a focus change.
  auto* timer = new QTimer(app);
  QObject::connect(timer, &QTimer::timeout, app, [] { printFocus(); });
  timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startFocusTrace)
