/*
 * Turns encoded image bytes into a small upright JPEG, or into an error value that says which
 * stage failed. prepare moves the work to the global thread pool and brings the result back to the
 * awaiting coroutine, while prepareNow does it in place. The source is checked by its detected
 * format and header size before pixels are decoded, then scaled during the read, copied without
 * text and encoded at falling quality. Each encoding loses its metadata segments before its size
 * is measured.
 */
#include "QuorFeatures/assistant/photos/assistant_image_preparer.h"

#include "core/async/resume.h"
#include "core/log/log.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quor {

const char* toString(AssistantImagePrepareError error) {
  switch (error) {
    case AssistantImagePrepareError::unreadable:
      return "unreadable";
    case AssistantImagePrepareError::tooLarge:
      return "tooLarge";
    case AssistantImagePrepareError::cannotCompress:
      return "cannotCompress";
  }
  return "unreadable";
}

namespace AssistantImagePreparer {
namespace {

// Photos come from outside: only the common still formats, told by content, never by name
// (no SVG, TIFF or other plug-in formats that parse far more than pixels).
bool isAllowedFormat(const QByteArray& format) {
  static const std::array<QByteArray, 5> allowed{"jpeg", "png", "webp", "gif", "bmp"};
  return std::find(allowed.begin(), allowed.end(), format.toLower()) != allowed.end();
}

// A 50-megapixel RGBA image needs 200 MB; Qt's default cap of 128 MB would refuse it.
constexpr int kAllocationLimitMB = 256;

// The size to decode to in the source's own orientation: the longer side at most maxLongEdge,
// never enlarged, the proportions kept.
QSize scaledSize(QSize source) {
  // A 4000×3000 source has scale 0.392 and becomes 1568×1176. The lower bound of 1 matters for
  // thin strips: the short side of 10000×2 would round from 0.31 to 0 and leave an empty size.
  const int longer = std::max(source.width(), source.height());
  if (longer <= maxLongEdge) return source;
  const double scale = static_cast<double>(maxLongEdge) / longer;
  const auto side = [scale](int v) {
    return std::max(1, static_cast<int>(std::lround(v * scale)));
  };
  return source.width() >= source.height() ? QSize(maxLongEdge, side(source.height()))
                                           : QSize(side(source.width()), maxLongEdge);
}

// A copy of the pixels without the text entries (comments, author, XMP) a decoder attached:
// Qt's JPEG writer would put them back as COM segments, which the walker keeps.
QImage textFree(const QImage& decoded) {
  const QImage rgb =
      decoded.hasAlphaChannel() ? decoded.convertToFormat(QImage::Format_RGB32) : decoded;
  const QImage view(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), rgb.format());
  return view.copy();
}

}  // namespace

// Height is at least 1 by the time it divides. For height 3000 the quotient is 16666, so width
// 16666 passes with 49,998,000 pixels and 16667 is refused with 50,001,000.
std::optional<AssistantImagePrepareError> checkPixels(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return AssistantImagePrepareError::unreadable;
  if (width > maxPixels / height) return AssistantImagePrepareError::tooLarge;
  return std::nullopt;
}

std::optional<QByteArray> stripMetadata(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  if (n < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
  QByteArray out;
  out.reserve(n);
  out.append("\xFF\xD8", 2);
  qsizetype i = 2;
  while (i + 1 < n) {
    if (at(i) != 0xFF) return std::nullopt;
    const unsigned char m = at(i + 1);
    // These markers stand alone, with no length after them.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      out.append(bytes.constData() + i, 2);
      i += 2;
    } else if (m == 0xFF) {
      i += 1;
    } else if (m == 0xD9 || m == 0xDA) {
      // From the scan on, the bytes are compressed data rather than a plain run of segments, so
      // the rest is copied unread.
      out.append(bytes.constData() + i, n - i);
      return out;
    } else {
      if (i + 3 >= n) return std::nullopt;
      // The length is big-endian and counts its own two bytes but not the marker: 00 10 means 16,
      // so the whole segment takes 18 bytes. A length below 2 is impossible, and one past the end
      // means the data is cut short.
      const qsizetype length = (qsizetype{at(i + 2)} << 8) | at(i + 3);
      if (length < 2 || i + 2 + length > n) return std::nullopt;
      if (std::find(strippedMarkers.begin(), strippedMarkers.end(), m) == strippedMarkers.end()) {
        out.append(bytes.constData() + i, length + 2);
      }
      i += length + 2;
    }
  }
  return std::nullopt;
}

// The limit is inclusive and applies after stripping. An attempt that cannot be written or walked
// does not end the search; the next lower quality is tried with a fresh buffer.
std::expected<QByteArray, AssistantImagePrepareError> encodeJPEG(const QImage& image,
                                                                 qsizetype limit) {
  for (const double quality : qualities) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly)) continue;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(static_cast<int>(std::lround(quality * 100)));
    if (!writer.write(image)) continue;
    buffer.close();
    const auto stripped = stripMetadata(encoded);
    if (!stripped) continue;
    if (stripped->size() <= limit) return *stripped;
  }
  return std::unexpected(AssistantImagePrepareError::cannotCompress);
}

Result prepareNow(const QByteArray& bytes) {
  QElapsedTimer elapsed;
  elapsed.start();
  QBuffer source;
  source.setData(bytes);
  if (!source.open(QIODevice::ReadOnly)) {
    return std::unexpected(AssistantImagePrepareError::unreadable);
  }
  QImageReader reader(&source);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead() || !isAllowedFormat(reader.format())) {
    return std::unexpected(AssistantImagePrepareError::unreadable);
  }
  // The header's size, before any pixel is decoded.
  const QSize size = reader.size();
  if (!size.isValid()) return std::unexpected(AssistantImagePrepareError::unreadable);
  if (const auto refused = checkPixels(size.width(), size.height())) {
    return std::unexpected(*refused);
  }
  // A static Qt setting, so it holds for readers elsewhere in the process too.
  reader.setAllocationLimit(kAllocationLimitMB);
  reader.setAutoTransform(true);
  // read turns the image only after scaling, so the size is given as stored. A 4000×3000 photo
  // recorded with a quarter turn is decoded to 1568×1176 and comes out as 1176×1568, still within
  // the limit.
  reader.setScaledSize(scaledSize(size));
  const QImage decoded = reader.read();
  if (decoded.isNull()) return std::unexpected(AssistantImagePrepareError::unreadable);
  auto jpeg = encodeJPEG(textFree(decoded), maxBytes);
  if (!jpeg) return std::unexpected(jpeg.error());
  const qint64 ms = elapsed.elapsed();
  log::notice(Log::assistant(), "assistant.image_prepared ms=%1", pub(ms));
  return Prepared{std::move(*jpeg)};
}

QCoro::Task<Result> prepare(QByteArray bytes) {
  struct Awaiter {
    QByteArray bytes;
    std::shared_ptr<std::optional<Result>> result;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      // Taken on the awaiting thread, before the pool work starts, because the coroutine must
      // resume there.
      auto waker = detail::Waker::forCurrentThread(handle);
      QThreadPool::globalInstance()->start(
          [bytes = std::move(bytes), result = result, waker]() mutable {
            // The result must be in place before the wake, since the resumed coroutine
            // dereferences it unchecked.
            result->emplace(prepareNow(bytes));
            waker->wake(true);
          });
    }
    void await_resume() const noexcept {}
  };
  auto result = std::make_shared<std::optional<Result>>();
  // A named awaiter (the g++ 12 coroutine rule, core/async/task.h).
  Awaiter awaiter{std::move(bytes), result};
  co_await awaiter;
  co_return std::move(**result);
}

}  // namespace AssistantImagePreparer
}  // namespace quor
