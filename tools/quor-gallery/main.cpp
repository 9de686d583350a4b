// The component gallery. Without arguments it opens a scrolling window of every component; with
// --screenshot DIR it shows one section at a time and saves it as DIR/<section>.png.
#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)

namespace {

// Lets the scene settle: bindings, polish, animations' first frames and a couple of renders.
void settle(QQuickWindow* window) {
  for (int i = 0; i < 3; ++i) {
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    window->requestUpdate();
    loop.exec();
  }
}

int screenshots(QQuickWindow* window, const QString& dir) {
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
    return 1;
  }
  const QStringList names = window->property("sectionNames").toStringList();
  int failures = 0;
  for (const QString& name : names) {
    window->setProperty("only", name);
    settle(window);
    auto* section = window->findChild<QQuickItem*>(QStringLiteral("section.") + name);
    if (!section) {
      std::fprintf(stderr, "no section %s\n", qPrintable(name));
      ++failures;
      continue;
    }
    const QImage frame = window->grabWindow();
    const qreal dpr = frame.devicePixelRatio();
    const QRectF area = section->mapRectToScene(QRectF(0, 0, section->width(), section->height()));
    const QRect crop = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!frame.copy(crop.intersected(frame.rect())).save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      ++failures;
    } else {
      std::printf("%s\n", qPrintable(file));
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Shows every design component in every state.");
  parser.addHelpOption();
  const QCommandLineOption shots("screenshot", "Write one PNG per component into <dir>.", "dir");
  parser.addOption(shots);
  parser.process(app);

  QQmlApplicationEngine engine;
  engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/QuorGallery/Gallery.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  if (!window) return 1;

  if (parser.isSet(shots)) {
    window->setProperty("screenshotMode", true);
    window->show();
    return screenshots(window, parser.value(shots));
  }
  window->show();
  return app.exec();
}
