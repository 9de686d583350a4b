#pragma once

// Turns a photo's encoded bytes into the JPEG the assistant uploads and keeps: upright (the
// recorded orientation applied), longest side at most 1568 pixels, no APP1 (Exif, XMP) or APP13
// (IPTC) segment, at most 1,000,000 bytes. Stateless; calls may run at the same time.
//
//   auto jpeg = co_await AssistantImagePreparer::prepare(bytes);
//   if (!jpeg) showFailure(jpeg.error()); else keep(jpeg->jpeg);

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace quor {

// In this order; comparable for equality.
enum class AssistantImagePrepareError {
  unreadable,      // not decodable, no positive size, or no scaled image
  tooLarge,        // more than maxPixels pixels in the source
  cannotCompress,  // no quality gave a walkable JPEG within the byte limit
};

const char* toString(AssistantImagePrepareError error);

namespace AssistantImagePreparer {

inline constexpr int maxLongEdge = 1568;
inline constexpr qsizetype maxBytes = 1'000'000;
inline constexpr std::int64_t maxPixels = 50'000'000;
inline constexpr std::array<double, 5> qualities{0.85, 0.75, 0.65, 0.55, 0.45};
// APP1 and APP13.
inline constexpr std::array<unsigned char, 2> strippedMarkers{0xE1, 0xED};

// The JPEG in a struct of its own: a QCoro task cannot carry an expected of QByteArray with
// g++ 12 (core/async/task.h).
struct Prepared {
  QByteArray jpeg;
};
using Result = std::expected<Prepared, AssistantImagePrepareError>;

// Runs on the shared background thread pool; the awaiting coroutine resumes on its own thread,
// which must run an event loop. Logs one line on success only.
QCoro::Task<Result> prepare(QByteArray bytes);

// The same work on the calling thread.
Result prepareNow(const QByteArray& bytes);

// Accepts exactly width × height ≤ maxPixels for positive sizes, without forming the product.
std::optional<AssistantImagePrepareError> checkPixels(std::int64_t width, std::int64_t height);

// The first quality whose stripped JPEG has at most `limit` bytes.
std::expected<QByteArray, AssistantImagePrepareError> encodeJPEG(const QImage& image,
                                                                 qsizetype limit);

// The JPEG without its APP1 and APP13 segments before the scan; nothing when the bytes are not
// a JPEG whose segments can be walked up to a scan or end of image.
std::optional<QByteArray> stripMetadata(const QByteArray& bytes);

}  // namespace AssistantImagePreparer
}  // namespace quor
