#pragma once

// Turns the current subtitle lines into video frames for a surface that can only show frames:
// each render() draws the design system's subtitle view at a fixed reference size, four pixels
// per point, on the opaque dark scene colour, into a BGRA buffer from the renderer's pool. The
// caller decides when frames are made. Main thread; the scene graph must be the software one
// (QT_QUICK_BACKEND=software), which renders without a GPU.
//
//   SubtitleFrameRenderer renderer(SubtitleFrameRenderer::referenceSize);
//   if (auto frame = renderer.render(lines, style, std::nullopt)) surface.show(frame);

#include "pixel_buffer_pool.h"

#include "QuorDesign/subtitle/subtitle_types.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QQuickRenderControl;
class QQuickWindow;

namespace quor {

class SubtitleFrameRenderer {
 public:
  static constexpr QSizeF referenceSize{300, 44};
  static constexpr QSizeF landscapeReferenceSize{396, 44};
  static constexpr double scale = 4.0;

  // `engine` must have the design and phone QML modules; one of its own is made when none is
  // given. The reference size must be finite.
  explicit SubtitleFrameRenderer(QSizeF reference, QQmlEngine* engine = nullptr);
  ~SubtitleFrameRenderer();
  SubtitleFrameRenderer(const SubtitleFrameRenderer&) = delete;
  SubtitleFrameRenderer& operator=(const SubtitleFrameRenderer&) = delete;

  QSizeF reference() const { return reference_; }
  QSizeF pixelSize() const { return pixelSize_; }
  bool hasPool() const { return pool_ != nullptr; }
  const PixelBufferPool* pool() const { return pool_.get(); }

  // A frame, or none when any step fails; the renderer stays usable either way.
  std::shared_ptr<PixelBuffer> render(const QList<design::SubtitleLine>& lines,
                                      const design::SubtitleStyle& style,
                                      const std::optional<QString>& notice);

 private:
  bool ensureScene();

  QSizeF reference_;
  QSizeF pixelSize_;
  std::shared_ptr<PixelBufferPool> pool_;
  std::unique_ptr<QQmlEngine> ownEngine_;
  QQmlEngine* engine_ = nullptr;
  std::unique_ptr<QQuickRenderControl> control_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQuickItem> frame_;
  // The scene is drawn here (the software renderer repaints only what changed) and copied into
  // each frame's buffer.
  QImage canvas_;
  bool sceneFailed_ = false;
};

}  // namespace quor
