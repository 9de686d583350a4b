/*
 * Renders caption lines to pixel buffers and inspects the bytes: size, opacity, background colour
 * and whether text was drawn. Buffers come from a pool owned by the renderer and return to it when
 * the last holder lets go, which the allocation count shows. A size with no area gives a renderer
 * without a pool, and rendering then returns null.
 */
#include "QuorFeatures/phone/render/subtitle_frame_renderer.h"

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules are left out of the program unless something refers to them. The
// macros stand outside the namespace because they name global symbols.
Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_PhonePlugin)

namespace quor {
namespace {

using design::SubtitleLine;
using design::SubtitleStyle;

QList<SubtitleLine> twoLines() {
  SubtitleLine first{
      QStringLiteral("a"), CaptionText{QStringLiteral("Xin chào"), LanguageCode("vi")},
      CaptionText{QStringLiteral("Good morning, everyone"), LanguageCode("en")}, false};
  SubtitleLine second{
      QStringLiteral("b"), CaptionText{QStringLiteral("Bắt đầu"), LanguageCode("vi")},
      CaptionText{QStringLiteral("Let us begin the meeting"), LanguageCode("en")}, true};
  return {first, second};
}

struct Pixels {
  int background = 0;
  int other = 0;
  bool allOpaque = true;
};

// Counts pixels by colour in BGRA byte order, so 81, 61, 23 is blue, green, red. Alpha is checked
// apart and does not affect the match. The address is read only between lock and unlock.
Pixels scan(PixelBuffer& buffer) {
  Pixels p;
  buffer.lock();
  const std::uint8_t* base = buffer.baseAddress();
  for (int y = 0; y < buffer.height(); ++y) {
    // Rows are stepped by bytesPerRow, not width times 4, as a row may end in padding.
    const std::uint8_t* row = base + static_cast<std::size_t>(y) * buffer.bytesPerRow();
    for (int x = 0; x < buffer.width(); ++x) {
      const std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
      if (px[3] != 255) p.allOpaque = false;
      if (px[0] == 81 && px[1] == 61 && px[2] == 23) {
        ++p.background;
      } else {
        ++p.other;
      }
    }
  }
  buffer.unlock();
  return p;
}

TEST(SubtitleFrameRendererTest, FramesAreFullSizeOpaqueBGRAOnTheSceneColour) {
  SubtitleFrameRenderer renderer(SubtitleFrameRenderer::referenceSize);
  ASSERT_TRUE(renderer.hasPool());
  auto frame = renderer.render(twoLines(), SubtitleStyle{}, std::nullopt);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width(), 1200);
  EXPECT_EQ(frame->height(), 176);
  EXPECT_EQ(frame->pixelFormat(), 1111970369u);
  // 1200 pixels of 4 bytes make 4800; padding may add to that, hence "at least".
  EXPECT_GE(frame->bytesPerRow(), 4800u);
  EXPECT_FALSE(frame->isLocked());
  const Pixels pixels = scan(*frame);
  EXPECT_TRUE(pixels.allOpaque);
  EXPECT_GT(pixels.background, 0);
  EXPECT_GT(pixels.other, 1000);  // the captions were drawn

  frame->lock();
  const std::uint8_t* corner = frame->baseAddress();
  EXPECT_EQ((std::array<int, 4>{corner[0], corner[1], corner[2], corner[3]}),
            (std::array<int, 4>{81, 61, 23, 255}));
  frame->unlock();

  // With no captions there is still a full-size opaque frame, not null.
  auto empty = renderer.render({}, SubtitleStyle{}, std::nullopt);
  ASSERT_TRUE(empty);
  const Pixels blank = scan(*empty);
  EXPECT_EQ(empty->width(), 1200);
  EXPECT_TRUE(blank.allOpaque);
}

TEST(SubtitleFrameRendererTest, BuffersComeBackToThePool) {
  SubtitleFrameRenderer renderer(SubtitleFrameRenderer::landscapeReferenceSize);
  for (int i = 0; i < 5; ++i) {
    auto frame = renderer.render(twoLines(), SubtitleStyle{}, std::nullopt);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 1584);
    EXPECT_EQ(frame->height(), 176);
  }
  // Each frame is dropped at the end of its pass, so five renders share one buffer.
  EXPECT_EQ(renderer.pool()->allocations(), 1);
  // held takes the returned buffer and keeps it, so the next render has to allocate the second
  // one.
  auto held = renderer.render(twoLines(), SubtitleStyle{}, std::nullopt);
  auto second = renderer.render(twoLines(), SubtitleStyle{}, QStringLiteral("Reconnecting…"));
  EXPECT_NE(held.get(), second.get());
  EXPECT_EQ(renderer.pool()->allocations(), 2);
}

TEST(SubtitleFrameRendererTest, NoPoolNoFrame) {
  // A zero width is enough to leave the renderer without a pool; below, a zero height does the
  // same for the pool itself.
  SubtitleFrameRenderer renderer(QSizeF(0, 44));
  EXPECT_FALSE(renderer.hasPool());
  EXPECT_EQ(renderer.render(twoLines(), SubtitleStyle{}, std::nullopt), nullptr);
  EXPECT_EQ(PixelBufferPool::create(1, 0), nullptr);
}

}  // namespace
}  // namespace quor
