// The component gallery. Without arguments it opens a scrolling window of every component; with
// --screenshot DIR it shows one section at a time and saves it as DIR/<section>.png, with
// keyboard focus on the section's focus samples and the pointer over its hover sample.
#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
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

// Puts the pointer over the item, as a real mouse move would.
void hover(QQuickWindow* window, QQuickItem* item) {
  const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QMouseEvent move(QEvent::MouseMove, scene, scene, window->mapToGlobal(scene), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
}

bool save(QQuickWindow* window, QQuickItem* section, const QString& file) {
  const QImage frame = window->grabWindow();
  const qreal dpr = frame.devicePixelRatio();
  const QRectF area = section->mapRectToScene(QRectF(0, 0, section->width(), section->height()));
  const QRect crop = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
  if (!frame.copy(crop.intersected(frame.rect())).save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// One picture per section; a section that shows several controls with keyboard focus gets one
// picture per control (focus is one item at a time), the first under the section's own name.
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
    const QVariantList samples = section->property("focusSamples").toList();
    auto* hovered = section->property("hoverSample").value<QQuickItem*>();
    const qsizetype shots = std::max<qsizetype>(1, samples.size());
    for (qsizetype i = 0; i < shots; ++i) {
      if (i < samples.size()) {
        if (auto* item = samples[i].value<QQuickItem*>())
          item->forceActiveFocus(Qt::TabFocusReason);
      }
      if (hovered) hover(window, hovered);
      settle(window);
      const QString suffix = i == 0 ? QString() : QStringLiteral("-focus-%1").arg(i + 1);
      if (!save(window, section, QDir(dir).filePath(name + suffix + QStringLiteral(".png")))) {
        ++failures;
      }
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
