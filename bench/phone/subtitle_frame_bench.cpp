// The subtitle frame renderer: one frame of a two-line subtitle at 4x on the software scene
// graph, against a bare render control drawing an empty item of the same pixel size. The target
// is one 60 Hz frame (16.7 ms) per subtitle frame with no buffer allocated after the first.
//
//   QT_QPA_PLATFORM=offscreen build/bench/phone/phone_subtitle_frame_bench

#include "QuorFeatures/phone/render/subtitle_frame_renderer.h"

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

void SubtitleFrame(benchmark::State& state) {
  SubtitleFrameRenderer renderer(SubtitleFrameRenderer::referenceSize);
  int n = 0;
  (void)renderer.render(twoLines(n), {}, std::nullopt);  // builds the scene and the first buffer
  for (auto _ : state) {
    auto frame = renderer.render(twoLines(++n), {}, std::nullopt);  // new text every frame
    benchmark::DoNotOptimize(frame);
    if (!frame) state.SkipWithError("no frame");
  }
  state.counters["buffers"] = renderer.pool()->allocations();
  state.counters["budget_ms"] = 1000.0 / 60.0;
}
BENCHMARK(SubtitleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BareRenderControl(benchmark::State& state) {
  const QSize size(1200, 176);
  QQuickRenderControl control;
  QQuickWindow window(&control);
  window.setGeometry(0, 0, size.width(), size.height());
  QQuickItem item;
  item.setSize(size);
  item.setParentItem(window.contentItem());
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  window.setRenderTarget(QQuickRenderTarget::fromPaintDevice(&image));
  for (auto _ : state) {
    control.polishItems();
    control.beginFrame();
    control.sync();
    control.render();
    control.endFrame();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BareRenderControl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The software scene graph repaints only what changed, so the bare render above costs next to
// nothing; this one repaints the whole frame each time (an empty rectangle changing colour).
void BareRenderControlFullRepaint(benchmark::State& state) {
  const QSize size(1200, 176);
  QQuickRenderControl control;
  QQuickWindow window(&control);
  window.setGeometry(0, 0, size.width(), size.height());
  QQuickItem holder;
  holder.setParentItem(window.contentItem());
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  window.setRenderTarget(QQuickRenderTarget::fromPaintDevice(&image));
  int n = 0;
  for (auto _ : state) {
    window.setColor((++n % 2) ? QColor(0x17, 0x3D, 0x51) : QColor(0x18, 0x3D, 0x51));
    control.polishItems();
    control.beginFrame();
    control.sync();
    control.render();
    control.endFrame();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BareRenderControlFullRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QUICK_BACKEND", "software");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
