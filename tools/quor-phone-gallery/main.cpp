// The phone gallery. Without arguments it opens a window of the phone layout's pieces: the
// microphone button, the small components, the illustrations and thumbnails, the onboarding
// pages and subtitle frames. With --screenshot DIR it saves each section as DIR/<section>.png
// and two subtitle frames as DIR/frame-portrait.png and DIR/frame-landscape.png.
#include "QuorFeatures/phone/models/onboarding_model.h"
#include "QuorFeatures/phone/render/subtitle_frame_renderer.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

// Static QML plugins need this reference; without it the linker may drop them and the engine would
// not find their modules.
Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_PhonePlugin)

namespace {

using quor::SubtitleFrameRenderer;
using quor::design::SubtitleLine;

// Runs the event loop for three rounds, each ended by a swapped frame or by 400 ms, whichever
// comes first. A window that never swaps therefore costs about 1.2 s instead of hanging the run.
void settle(QQuickWindow* window) {
  for (int i = 0; i < 3; ++i) {
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when a frame arrives first
    // dies with the loop at the end of the round.
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    window->requestUpdate();
    loop.exec();
  }
}

bool save(const QImage& image, const QString& file) {
  if (!image.save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// Returns an image that owns its pixels, so it stays valid after the buffer is unlocked or
// released.
QImage frameImage(quor::PixelBuffer& buffer) {
  buffer.lock();
  // Premultiplied ARGB32 is B, G, R, A in memory: the buffer's own layout.
  QImage image(buffer.baseAddress(), buffer.width(), buffer.height(),
               static_cast<qsizetype>(buffer.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
  // The first QImage only wraps the buffer's memory. The deep copy has to be made before unlock().
  QImage copy = image.copy();
  buffer.unlock();
  return copy;
}

// Returns the number of frames that failed, 0 to 2, which screenshots() adds to its own count; it
// is not an exit code.
int frames(QQmlEngine& engine, const QString& dir) {
  const QList<SubtitleLine> lines{
      SubtitleLine{QStringLiteral("a"),
                   {QStringLiteral("Xin chào mọi người"), quor::LanguageCode("vi")},
                   {QStringLiteral("Good morning, everyone"), quor::LanguageCode("en")},
                   false},
      SubtitleLine{QStringLiteral("b"),
                   {QStringLiteral("Chúng ta bắt đầu nhé"), quor::LanguageCode("vi")},
                   {QStringLiteral("Shall we begin the meeting?"), quor::LanguageCode("en")},
                   true}};
  int failures = 0;
  for (auto [name, size] :
       {std::pair{"portrait", SubtitleFrameRenderer::referenceSize},
        std::pair{"landscape", SubtitleFrameRenderer::landscapeReferenceSize}}) {
    SubtitleFrameRenderer renderer(size, &engine);
    const quor::design::SubtitleStyle style;
    auto frame = renderer.render(lines, style, std::nullopt);
    // A frame that was not rendered counts as a failure before save() is reached, so the empty
    // result is never dereferenced.
    if (!frame ||
        !save(frameImage(*frame),
              QDir(dir).filePath(QStringLiteral("frame-%1.png").arg(QString::fromLatin1(name))))) {
      ++failures;
    }
  }
  return failures;
}

// Returns the exit code. A failed section is counted and the loop goes on, so one bad section does
// not cost the others their pictures. The window must already be shown.
int screenshots(QQuickWindow* window, QQmlEngine& engine, const QString& dir) {
  if (!QDir().mkpath(dir)) return 1;
  int failures = 0;
  for (const QString& name : window->property("sectionNames").toStringList()) {
    // The property has to change before settle(), which gives the QML time to react; the lookup
    // and the grab below depend on the result.
    window->setProperty("only", name);
    settle(window);
    auto* section = window->findChild<QQuickItem*>(QStringLiteral("section.") + name);
    if (!section) {
      ++failures;
      continue;
    }
    const QImage shot = window->grabWindow();
    const QRectF area = section->mapRectToScene(QRectF(0, 0, section->width(), section->height()));
    // The rectangle is rounded outwards to whole pixels: a top edge at 10.4 and a bottom edge at
    // 110.2 become 10 and 111. It is then clipped to the shot, because QImage::copy would pad
    // anything outside with blank pixels.
    if (!save(shot.copy(area.toAlignedRect().intersected(shot.rect())),
              QDir(dir).filePath(name + QStringLiteral(".png")))) {
      ++failures;
    }
  }
  failures += frames(engine, dir);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The subtitle frames are drawn by the software scene graph; the window uses it too.
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Shows the phone layout's screens and pieces.");
  parser.addHelpOption();
  const QCommandLineOption shots("screenshot", "Write one PNG per section into <dir>.", "dir");
  parser.addOption(shots);
  parser.process(app);

  // The QML context stores plain pointers to these objects and does not own them. They are
  // declared before the engine so that they are destroyed after it.
  quor::Localizer strings(QStringLiteral("en"));
  quor::InMemoryDefaults defaults;
  quor::PlatformCapabilities mac(QStringLiteral("macos"), quor::SubtitleSurface::panel, {}, {});
  // Completes at once without asking the system for anything.
  mac.requestSystemAudioPermission = []() -> QCoro::Task<void> { co_return; };
  quor::OnboardingModel desktop(defaults, mac);
  quor::OnboardingModel phone(
      defaults,
      quor::PlatformCapabilities(QStringLiteral("ios"), quor::SubtitleSurface::panel, {}, {}));

  QQmlApplicationEngine engine;
  engine.rootContext()->setContextProperty(QStringLiteral("galleryLocalizer"), &strings);
  engine.rootContext()->setContextProperty(QStringLiteral("desktopOnboarding"), &desktop);
  engine.rootContext()->setContextProperty(QStringLiteral("phoneOnboarding"), &phone);
  engine.load(
      QUrl(QStringLiteral("qrc:/qt-project.org/imports/QuorPhoneGallery/PhoneGallery.qml")));
  // load() returns nothing; a QML file that fails to load shows only as an empty list of root
  // objects.
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  if (!window) return 1;
  if (parser.isSet(shots)) {
    window->setProperty("screenshotMode", true);
    window->show();
    // No app.exec() on this path: the nested loops in settle() process the events.
    return screenshots(window, engine, parser.value(shots));
  }
  window->show();
  return app.exec();
}
