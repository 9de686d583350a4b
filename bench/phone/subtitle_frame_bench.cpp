// The subtitle frame renderer: one frame of a two-line subtitle at 4x on the software scene
// graph, interleaved with a bare render control repainting a frame of the same pixel size. The
// target is one 60 Hz frame (16.7 ms) per subtitle frame with no buffer allocated after the first.
//
//   QT_QPA_PLATFORM=offscreen build/bench/phone/phone_subtitle_frame_bench

#include "QuorFeatures/phone/render/subtitle_frame_renderer.h"
#include "bench/support/qml_warnings.h"
#include "bench/support/side_by_side.h"

#include <benchmark/benchmark.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_PhonePlugin)

namespace {

using quor::SubtitleFrameRenderer;
using quor::design::SubtitleLine;

QList<SubtitleLine> twoLines(int n) {
  const QString count = QString::number(n);
  return {
      SubtitleLine{QStringLiteral("a"),
                   {QStringLiteral("Xin chào mọi người"), quor::LanguageCode("vi")},
                   {QStringLiteral("Good morning, everyone ") + count, quor::LanguageCode("en")},
                   false},
      SubtitleLine{QStringLiteral("b"),
                   {QStringLiteral("Chúng ta bắt đầu"), quor::LanguageCode("vi")},
                   {QStringLiteral("Let us begin the meeting ") + count, quor::LanguageCode("en")},
                   true}};
}

// A bare render control that repaints its whole frame each time (an empty window whose colour
// changes): the software scene graph repaints only what changed, so an unchanged bare frame
// would cost next to nothing and flatter the ratio.
struct BareFullRepaint {
  BareFullRepaint() : image(size, QImage::Format_ARGB32_Premultiplied), window(&control) {
    window.setGeometry(0, 0, size.width(), size.height());
    holder.setParentItem(window.contentItem());
    window.setRenderTarget(QQuickRenderTarget::fromPaintDevice(&image));
  }
  void frame() {
    window.setColor((++n % 2) ? QColor(0x17, 0x3D, 0x51) : QColor(0x18, 0x3D, 0x51));
    control.polishItems();
    control.beginFrame();
    control.sync();
    control.render();
    control.endFrame();
    benchmark::DoNotOptimize(image.constBits());
  }
  const QSize size{1200, 176};
  QImage image;
  QQuickRenderControl control;
  QQuickWindow window;
  QQuickItem holder;
  int n = 0;
};

// New text every frame, interleaved with the bare full repaint of the same pixel size.
void SubtitleFrame(benchmark::State& state) {
  SubtitleFrameRenderer renderer(SubtitleFrameRenderer::referenceSize);
  BareFullRepaint bare;
  int n = 0;
  (void)renderer.render(twoLines(n), {}, std::nullopt);  // builds the scene and the first buffer
  bool failed = false;
  quor::bench::interleave(
      state, "a bare render control repainting 1200x176 in full", 20,
      [&] {
        auto frame = renderer.render(twoLines(++n), {}, std::nullopt);
        benchmark::DoNotOptimize(frame);
        failed = failed || !frame;
      },
      [&] { bare.frame(); });
  if (failed) state.SkipWithError("no frame");
  state.counters["buffers"] = renderer.pool()->allocations();
  state.counters["budget_us"] = 1e6 / 60.0;
}
BENCHMARK(SubtitleFrame)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QUICK_BACKEND", "software");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  const quor::bench::QmlWarningsEndTheRun warnings("phone_subtitle_frame_bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
