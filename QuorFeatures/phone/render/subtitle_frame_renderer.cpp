/*
 * Draws subtitle lines with a QML item in an offscreen Qt Quick window and hands back a copy of
 * the result as a pixel buffer. The constructor only sizes the buffer pool; the first render()
 * that has a pool builds the engine, item, window and canvas through ensureScene(), and later
 * calls reuse them. Each render() then sets the item's properties, drives the render control
 * through one frame into canvas_, and copies canvas_ row by row into a buffer from the pool. The
 * canvas takes its size from the pool, so both agree on width and height.
 */
#include "subtitle_frame_renderer.h"

#include "core/log/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>

#include <cmath>
#include <cstring>

namespace quor {

namespace {

// The keys are the names the QML item reads from its subtitleStyle property, so they must change
// together with it.
QVariantMap styleMap(const design::SubtitleStyle& style) {
  return {{QStringLiteral("fontSize"), design::toString(style.fontSize)},
          {QStringLiteral("showOriginal"), style.showOriginal},
          {QStringLiteral("backgroundOpacity"), style.backgroundOpacity}};
}

}  // namespace

SubtitleFrameRenderer::SubtitleFrameRenderer(QSizeF reference, QQmlEngine* engine)
    : reference_(reference),
      pixelSize_(reference.width() * scale, reference.height() * scale),
      engine_(engine) {
  const double w = std::floor(pixelSize_.width());
  const double h = std::floor(pixelSize_.height());
  // Rejects sizes that are not finite, are under one pixel or reach 32768, before the casts to
  // int. A 300 x 44 reference gives 1200 x 176 and passes. Otherwise pool_ stays null and every
  // render() returns none.
  if (std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w < 1 << 15 && h < 1 << 15) {
    pool_ = PixelBufferPool::create(static_cast<int>(w), static_cast<int>(h));
  }
}

SubtitleFrameRenderer::~SubtitleFrameRenderer() {
  // The item goes before the window that shows it, the window before its render control.
  frame_.reset();
  window_.reset();
  control_.reset();
}

bool SubtitleFrameRenderer::ensureScene() {
  if (window_) return true;
  if (sceneFailed_) return false;
  // Set before the first step that can fail and cleared only at the end, so a failed build is
  // never tried again and later calls return at once.
  sceneFailed_ = true;
  // Asking the scene graph which API it uses would fix it there and then; read the request.
  if (qEnvironmentVariable("QT_QUICK_BACKEND") != u"software" &&
      qEnvironmentVariable("QSG_RHI_BACKEND") != u"software") {
    log::info(Log::pip(), "subtitle frames need the software scene graph");
    return false;
  }
  // The render control picks its API from this setting; it may be given once per process.
  static const bool selected = [] {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
  }();
  (void)selected;
  // An engine made here is owned by ownEngine_, while engine_ merely points to it; one given by
  // the caller is not owned and must outlive this object.
  if (!engine_) {
    ownEngine_ = std::make_unique<QQmlEngine>();
    engine_ = ownEngine_.get();
  }
  QQmlComponent component(engine_);
  component.setData("import QuorFeatures.Phone\nSubtitleFrame {}\n", QUrl());
  std::unique_ptr<QObject> created(component.create());
  // The type is checked before release(), so an object that is not a QQuickItem is still deleted
  // by `created`. A null result from create() fails the same test.
  if (!qobject_cast<QQuickItem*>(created.get())) {
    log::info(Log::pip(), "the subtitle frame could not be built: %1",
              pub(component.errorString()));
    return false;
  }
  frame_.reset(qobject_cast<QQuickItem*>(created.release()));
  control_ = std::make_unique<QQuickRenderControl>();
  window_ = std::make_unique<QQuickWindow>(control_.get());
  const QSize size = pool_->width() > 0 ? QSize(pool_->width(), pool_->height()) : QSize();
  window_->setGeometry(0, 0, size.width(), size.height());
  window_->setColor(QColor(0x17, 0x3D, 0x51));
  frame_->setProperty("referenceWidth", reference_.width());
  frame_->setProperty("referenceHeight", reference_.height());
  frame_->setProperty("scaleFactor", scale);
  // This sets the visual parent only; frame_ keeps ownership of the item.
  frame_->setParentItem(window_->contentItem());
  // The software adaptation needs no initialize() (and must not get one).
  if (!window_->rendererInterface() ||
      window_->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
    // Same order as in the destructor: item, window, render control.
    frame_.reset();
    window_.reset();
    control_.reset();
    return false;
  }
  canvas_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  canvas_.fill(QColor(0x17, 0x3D, 0x51));
  // The render target keeps a pointer to canvas_, so the image must stay at this address and must
  // not be replaced while the window lives.
  window_->setRenderTarget(QQuickRenderTarget::fromPaintDevice(&canvas_));
  sceneFailed_ = false;
  return true;
}

std::shared_ptr<PixelBuffer> SubtitleFrameRenderer::render(const QList<design::SubtitleLine>& lines,
                                                           const design::SubtitleStyle& style,
                                                           const std::optional<QString>& notice) {
  if (!pool_) return nullptr;
  if (!ensureScene()) return nullptr;

  QVariantList items;
  items.reserve(lines.size());
  for (const auto& line : lines) items.append(design::SubtitleRules::toVariant(line));
  // All three properties are written on each call, so no lines, style or notice from an earlier
  // frame carry over.
  frame_->setProperty("lines", items);
  frame_->setProperty("subtitleStyle", styleMap(style));
  frame_->setProperty("notice", notice ? QVariant(*notice) : QVariant());

  // The order is fixed by Qt: polishing settles layout, sync() copies item state into the scene
  // graph, and render() then draws it into canvas_. Property changes made after sync() would miss
  // this frame.
  control_->polishItems();
  control_->beginFrame();
  control_->sync();
  control_->render();
  control_->endFrame();

  auto buffer = pool_->acquire();
  if (!buffer) return nullptr;
  buffer->lock();
  std::uint8_t* base = buffer->baseAddress();
  if (!base || canvas_.isNull()) {
    buffer->unlock();
    return nullptr;
  }
  // Only the visible pixels are copied, four bytes each: 4800 bytes for a width of 1200. The
  // destination advances by bytesPerRow(), which may be larger when rows are padded.
  const auto rowBytes = static_cast<std::size_t>(buffer->width()) * 4;
  for (int y = 0; y < buffer->height(); ++y) {
    std::memcpy(base + static_cast<std::size_t>(y) * buffer->bytesPerRow(),
                canvas_.constScanLine(y), rowBytes);
  }
  buffer->unlock();
  return buffer;
}

}  // namespace quor
