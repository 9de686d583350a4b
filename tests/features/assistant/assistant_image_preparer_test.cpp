/*
 * Feeds images built in memory through the photo preparer and checks the JPEG that comes out: its
 * size, orientation, byte cap and freedom from metadata, plus the log line written on success.
 * Small helpers assemble JPEG and PNG bytes by hand where a test needs exact headers. prepared()
 * runs the coroutine on the event loop until it finishes and turns it into a plain value or error.
 * checkPixels, encodeJPEG and stripMetadata are also called directly where an exact edge matters.
 * LogCapture replaces the process-wide Qt message handler, so only one may be alive at a time.
 */
#include "QuorFeatures/assistant/photos/assistant_image_preparer.h"

#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <mutex>
#include <vector>

namespace quor {
namespace {

namespace prep = AssistantImagePreparer;
using Error = AssistantImagePrepareError;

// The quality affects the pixels only for JPEG; PNG stays lossless whatever its value.
QByteArray encoded(const QImage& image, const char* format, int quality = 90) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format, quality));
  return bytes;
}

// A failed load is recorded and leaves a null image, so later checks of size or colour fail as
// well instead of crashing.
QImage decoded(const QByteArray& bytes) {
  QImage image;
  EXPECT_TRUE(image.loadFromData(bytes, "JPEG"));
  return image;
}

QByteArray segment(unsigned char marker, const QByteArray& payload) {
  QByteArray out;
  out.append(char(0xFF)).append(char(marker));
  // A JPEG segment length counts its own two bytes but not the marker. It is stored high byte
  // first: a payload of 6 bytes gives 8, written as 00 08.
  const int length = int(payload.size()) + 2;
  out.append(char(length >> 8)).append(char(length & 0xFF));
  return out + payload;
}

// An Exif APP1 holding only the orientation tag (little-endian TIFF).
QByteArray exifOrientation(int orientation) {
  QByteArray tiff("Exif\0\0", 6);
  tiff.append("II*\0", 4);
  tiff.append("\x08\0\0\0", 4);                             // first IFD at offset 8
  tiff.append("\x01\0", 2);                                 // one entry
  tiff.append("\x12\x01\x03\0\x01\0\0\0", 8);               // 0x0112, SHORT, count 1
  tiff.append(char(orientation)).append(QByteArray(3, 0));  // value
  tiff.append(QByteArray(4, 0));                            // no next IFD
  return segment(0xE1, tiff);
}

// The image's JPEG with `extra` segments inserted right after the start of image.
QByteArray jpegWith(const QImage& image, const QByteArray& extra) {
  const QByteArray plain = encoded(image, "JPEG");
  // The start of image is exactly two bytes, so the cut falls between it and the encoder's first
  // segment.
  return plain.left(2) + extra + plain.mid(2);
}

// The markers of the segments before the scan.
std::vector<int> headerMarkers(const QByteArray& jpeg) {
  std::vector<int> markers;
  // The walk starts behind the two-byte start of image and jumps from one length field to the
  // next. It expects every marker before the scan to carry a length, with no fill bytes between
  // segments. It stops at the scan (0xDA) or the end of image (0xD9), which is still included,
  // because entropy-coded data has no segment structure.
  qsizetype i = 2;
  while (i + 3 < jpeg.size() && uchar(jpeg[i]) == 0xFF) {
    const int m = uchar(jpeg[i + 1]);
    markers.push_back(m);
    if (m == 0xDA || m == 0xD9) break;
    i += 2 + ((uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]));
  }
  return markers;
}

// The bitwise CRC-32 that PNG chunks use. The inner mask is all ones when the lowest bit is set
// and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : data) {
    crc ^= uchar(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray bigEndian(quint32 v) {
  QByteArray out;
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
  return out;
}

// A PNG with a header and no pixel data: its size is readable, its pixels are not.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
  QByteArray body = QByteArray("IHDR") + bigEndian(width) + bigEndian(height);
  body.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  // libpng reads the header up to the first data chunk, which here holds nothing.
  const QByteArray data("IDAT");
  const QByteArray end("IEND");
  // A PNG chunk's length counts only its data, 4 + 4 + 5 = 13 for the header, while its checksum
  // also covers the type name. That is why body begins with IHDR. Wrong checksums could get the
  // file refused for a reason other than its size.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + body + bigEndian(crc32(body)) +
         bigEndian(0) + data + bigEndian(crc32(data)) + bigEndian(0) + end + bigEndian(crc32(end));
}

// Random pixels hardly compress, which makes JPEG sizes large and clearly dependent on quality.
// The content differs on each run, so tests have to measure sizes rather than expect fixed ones.
QImage noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  auto* random = QRandomGenerator::global();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random->generate() & 0xFFFFFFu);
  }
  return image;
}

// JPEG is lossy, so colours are compared with a tolerance of less than 40 per channel. That is
// still far too tight to confuse red with blue.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
         std::abs(a.blue() - b.blue()) < 40;
}

// Collects the "assistant" category's lines while alive.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    // Qt takes a plain function pointer without user data, which is why the lines live in static
    // storage. While the capture is alive, messages are not passed on to the previous handler, so
    // those of other categories are dropped.
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QStringList taken() {
    std::lock_guard lock(mutex());
    return lines();
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category).endsWith(".assistant")) {
      // Qt may call the handler from whichever thread logs, so appending and reading share this
      // mutex.
      std::lock_guard lock(mutex());
      lines() << message;
    }
  }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  QtMessageHandler previous_;
};

// The result stays empty only if pumping gave up, which the expectation has already recorded as a
// failure. The unreadable returned then is a filler.
std::expected<QByteArray, Error> prepared(const QByteArray& bytes) {
  std::optional<prep::Result> result;
  // The lambda captures nothing on purpose: a coroutine keeps its parameters in its frame, but
  // captures would stay behind in the lambda object. The output pointer must remain valid until
  // the task ends.
  auto run = [](QByteArray input, std::optional<prep::Result>* out) -> QCoro::Task<> {
    auto preparing = prep::prepare(std::move(input));
    *out = co_await std::move(preparing);
  };
  auto task = run(bytes, &result);
  EXPECT_TRUE(testing::pumpUntil([&] { return result.has_value(); }));
  if (!result) return std::unexpected(Error::unreadable);
  if (!*result) return std::unexpected(result->error());
  return (*result)->jpeg;
}

// The longer side is limited to 1568. For 4032 x 3024 the factor is 1568 / 4032, which takes 3024
// to 1176. A side of exactly 1568 is left alone, and 1569 is the first to shrink.
TEST(AssistantImagePreparer, ScalesTheLongerSideDownAndNeverUp) {
  struct Case {
    QSize source;
    QSize expected;
  } const cases[] = {
      {{4032, 3024}, {1568, 1176}}, {{3024, 4032}, {1176, 1568}}, {{1000, 800}, {1000, 800}},
      {{1568, 10}, {1568, 10}},     {{1569, 1569}, {1568, 1568}},
  };
  for (const auto& c : cases) {
    QImage source(c.source, QImage::Format_RGB32);
    source.fill(QColor(30, 120, 200));
    const auto jpeg = prepared(encoded(source, "PNG"));
    ASSERT_TRUE(jpeg.has_value()) << c.source.width();
    EXPECT_EQ(decoded(*jpeg).size(), c.expected) << c.source.width() << "x" << c.source.height();
  }
}

TEST(AssistantImagePreparer, AppliesTheOrientationAndDropsTheExifSegment) {
  // Stored sideways: red on the left, blue on the right. Orientation 6 turns it a quarter
  // clockwise for display, so red ends up on top; 8 turns it the other way.
  QImage stored(60, 30, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));
  }
  struct Case {
    int orientation;
    QColor top;
  } const cases[] = {{6, Qt::red}, {8, Qt::blue}};
  for (const auto& c : cases) {
    const QByteArray source = jpegWith(stored, exifOrientation(c.orientation));
    ASSERT_TRUE(source.contains(QByteArray("Exif\0\0", 6)));
    const auto jpeg = prepared(source);
    ASSERT_TRUE(jpeg.has_value());
    const QImage upright = decoded(*jpeg);
    ASSERT_EQ(upright.size(), QSize(30, 60));
    // Both samples lie five pixels from an end of the 60-pixel height, well away from the colour
    // border in the middle, where JPEG blurs the two.
    EXPECT_TRUE(near(upright.pixelColor(15, 5), c.top)) << c.orientation;
    EXPECT_FALSE(near(upright.pixelColor(15, 55), c.top)) << c.orientation;
    for (const int marker : headerMarkers(*jpeg)) {
      EXPECT_NE(marker, 0xE1);
      EXPECT_NE(marker, 0xED);
    }
    EXPECT_FALSE(jpeg->contains("Exif"));
  }
}

TEST(AssistantImagePreparer, ScalesASidewaysPhotoByItsUprightSides) {
  QImage stored(2000, 1000, QImage::Format_RGB32);
  stored.fill(Qt::gray);
  const auto jpeg = prepared(jpegWith(stored, exifOrientation(6)));
  ASSERT_TRUE(jpeg.has_value());
  // The sides are swapped before the limit applies: 2000 x 1000 stands upright as 1000 x 2000, and
  // 1568 / 2000 turns that into 784 x 1568.
  EXPECT_EQ(decoded(*jpeg).size(), QSize(784, 1568));
}

TEST(AssistantImagePreparer, LeavesNoMetadataOrCommentsInTheOutput) {
  QImage source(64, 48, QImage::Format_RGB32);
  source.fill(Qt::darkGreen);
  // Qt's writers turn an image's texts into PNG text chunks and JPEG comments.
  source.setText(QStringLiteral("Author"), QStringLiteral("Secret Person"));
  source.setText(QStringLiteral("Description"), QStringLiteral("GPS 10.77,106.70"));
  const QByteArray iptc = segment(0xED, QByteArray("Photoshop 3.0\0IPTC-caption-here", 31));
  const QByteArray xmp =
      segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42));
  for (const QByteArray& input : {encoded(source, "PNG"), jpegWith(source, iptc + xmp),
                                  jpegWith(source, exifOrientation(1))}) {
    const auto jpeg = prepared(input);
    ASSERT_TRUE(jpeg.has_value());
    // The text search covers the whole output, and the marker check below also catches a segment
    // whose content is none of these words. 0xFE is the comment segment.
    for (const char* leak : {"Secret Person", "GPS", "IPTC", "xmpmeta", "Exif", "Photoshop"}) {
      EXPECT_FALSE(jpeg->contains(leak)) << leak;
    }
    for (const int marker : headerMarkers(*jpeg)) {
      EXPECT_NE(marker, 0xE1);
      EXPECT_NE(marker, 0xED);
      EXPECT_NE(marker, 0xFE);
    }
  }
}

// The limit is inclusive: 10,000 x 5,000 is exactly 50,000,000 and passes, while one more column
// makes 50,005,000. Each side must be positive on its own, since -5 times -5 gives a
// harmless-looking 25.
TEST(AssistantImagePreparer, ChecksPixelsAtTheFiftyMegapixelEdge) {
  EXPECT_EQ(prep::checkPixels(10'000, 5'000), std::nullopt);
  EXPECT_EQ(prep::checkPixels(10'001, 5'000), Error::tooLarge);
  EXPECT_EQ(prep::checkPixels(1, 50'000'000), std::nullopt);
  EXPECT_EQ(prep::checkPixels(1, 50'000'001), Error::tooLarge);
  EXPECT_EQ(prep::checkPixels(50'000'001, 1), Error::tooLarge);
  EXPECT_EQ(prep::checkPixels(0, 100), Error::unreadable);
  EXPECT_EQ(prep::checkPixels(100, 0), Error::unreadable);
  EXPECT_EQ(prep::checkPixels(-5, -5), Error::unreadable);
}

TEST(AssistantImagePreparer, RefusesHugeSourcesFromTheHeaderAlone) {
  LogCapture log;
  // Header-only files: refusing them proves nothing was decoded (there are no pixels).
  EXPECT_EQ(prepared(pngHeaderOnly(10'001, 5'000)).error(), Error::tooLarge);
  // 3,600,000,000 pixels do not fit in a signed 32-bit integer, so this also requires the product
  // to be computed in a wider type.
  EXPECT_EQ(prepared(pngHeaderOnly(60'000, 60'000)).error(), Error::tooLarge);
  // At the limit the size passes, and the missing pixels make it unreadable.
  EXPECT_EQ(prepared(pngHeaderOnly(10'000, 5'000)).error(), Error::unreadable);
  EXPECT_EQ(prepared(QByteArray("not an image at all")).error(), Error::unreadable);
  EXPECT_EQ(prepared(QByteArray()).error(), Error::unreadable);
  // A readable format outside the allow-list.
  const QByteArray svg(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
  EXPECT_EQ(prepared(svg).error(), Error::unreadable);
  // Refusals write nothing to the assistant category; only a success logs.
  EXPECT_TRUE(LogCapture::taken().isEmpty());
}

TEST(AssistantImagePreparer, LogsOneLineOnSuccess) {
  LogCapture log;
  QImage source(200, 100, QImage::Format_RGB32);
  source.fill(Qt::yellow);
  ASSERT_TRUE(prepared(encoded(source, "PNG")).has_value());
  const QStringList lines = LogCapture::taken();
  ASSERT_EQ(lines.size(), 1);
  // The anchors allow nothing around the duration, so the line cannot carry details of the photo.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\Aassistant\.image_prepared ms=\d+\z)"))
                  .match(lines.first())
                  .hasMatch())
      << lines.first().toStdString();
}

TEST(AssistantImagePreparer, LadderTakesTheFirstQualityThatFits) {
  const QImage image = noise(400, 300);
  // The stripped size at each rung, in order.
  std::vector<qsizetype> sizes;
  for (const double q : prep::qualities) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Rounding matters because a fraction times 100 can land just below the whole number: 0.29 *
    // 100 cut to an int would be 28.
    ASSERT_TRUE(image.save(&buffer, "JPEG", int(std::lround(q * 100))));
    sizes.push_back(prep::stripMetadata(bytes).value().size());
  }
  // The edge checks below need strictly falling sizes. With two equal rungs, one byte less would
  // skip both.
  for (size_t k = 1; k < sizes.size(); ++k) ASSERT_LT(sizes[k], sizes[k - 1]);

  // A limit of exactly a rung's size takes that rung; one byte less moves to the next.
  for (size_t k = 0; k + 1 < sizes.size(); ++k) {
    EXPECT_EQ(prep::encodeJPEG(image, sizes[k]).value().size(), sizes[k]);
    EXPECT_EQ(prep::encodeJPEG(image, sizes[k] - 1).value().size(), sizes[k + 1]);
  }
  EXPECT_EQ(prep::encodeJPEG(image, sizes.back() - 1).error(), Error::cannotCompress);
}

TEST(AssistantImagePreparer, NoisyFullSizePhotoFitsTheByteCap) {
  const QImage image = noise(1568, 1568);
  const QByteArray source = encoded(image, "PNG");
  // The first rung alone would be too big: the ladder has to step down.
  ASSERT_GT(encoded(image, "JPEG", 85).size(), prep::maxBytes);
  const auto jpeg = prepared(source);
  // Random content may defeat even the lowest quality, so running out of rungs is accepted too;
  // what must not happen is an output above the cap.
  if (!jpeg) {
    EXPECT_EQ(jpeg.error(), Error::cannotCompress);
    return;
  }
  EXPECT_LE(jpeg->size(), prep::maxBytes);
  EXPECT_EQ(decoded(*jpeg).size(), QSize(1568, 1568));
}

TEST(AssistantImagePreparerStrip, CopiesEverythingButAppOneAndThirteen) {
  const QByteArray app0 = segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  const QByteArray app1 = segment(0xE1, QByteArray("Exif\0\0xyz", 9));
  const QByteArray app13 = segment(0xED, QByteArray("Photoshop", 9));
  const QByteArray dqt = segment(0xDB, QByteArray(65, '\x07'));
  const QByteArray com = segment(0xFE, QByteArray("hello"));
  // The scan data holds a stuffed FF 00 followed by E1. Everything from the scan on has to be
  // copied untouched, or such bytes could be taken for a marker.
  const QByteArray scan = segment(0xDA, QByteArray("\1\1\0\0\x3F\0", 6)) +
                          QByteArray("\x12\xFF\x00\xE1\x34\xFF\xD9", 7);
  const QByteArray soi("\xFF\xD8", 2);
  // The two extra FF bytes are fill before a marker and disappear from the output. FF D0 is a
  // marker without a length field, so it must be copied as it is and not used to compute a jump.
  const QByteArray input = soi + app0 + app1 + QByteArray("\xFF\xFF", 2) + dqt + app13 +
                           QByteArray("\xFF\xD0", 2) + com + scan;
  EXPECT_EQ(prep::stripMetadata(input).value(),
            soi + app0 + dqt + QByteArray("\xFF\xD0", 2) + com + scan);

  // Nothing to walk, or a walk that cannot reach the scan.
  struct Case {
    const char* name;
    QByteArray bytes;
  } const broken[] = {
      {"short", soi + QByteArray("\xFF", 1)},
      {"no start of image", QByteArray("\xFF\xD9\xFF\xD9", 4)},
      {"ends before scan", soi + app0},
      {"length below two", soi + QByteArray("\xFF\xE0\x00\x01", 4) + scan},
      {"runs past the end", soi + QByteArray("\xFF\xE0\x01\x00", 4) + QByteArray(20, 'a')},
      {"not a marker", soi + QByteArray("\x12\x34", 2) + scan},
      {"length cut off", soi + QByteArray("\xFF\xE0\x00", 3)},
  };
  for (const auto& c : broken) EXPECT_EQ(prep::stripMetadata(c.bytes), std::nullopt) << c.name;
  // An end of image without a scan also finishes the walk and is returned unchanged, unlike input
  // that simply stops.
  EXPECT_EQ(prep::stripMetadata(soi + QByteArray("\xFF\xD9", 2)).value(),
            soi + QByteArray("\xFF\xD9", 2));
}

TEST(AssistantImagePreparer, PreparesSeveralPhotosAtOnce) {
  QImage source(300, 200, QImage::Format_RGB32);
  source.fill(Qt::magenta);
  const QByteArray bytes = encoded(source, "PNG");
  // The vector gets its full size before any task starts, because each task keeps a pointer to its
  // element and growth would move them.
  std::vector<std::optional<prep::Result>> results(6);
  std::vector<QCoro::Task<>> tasks;
  auto run = [](QByteArray input, std::optional<prep::Result>* out) -> QCoro::Task<> {
    auto preparing = prep::prepare(std::move(input));
    *out = co_await std::move(preparing);
  };
  // All six are started before the event loop is pumped, so their work can overlap. The tasks
  // vector holds on to them until every result has arrived.
  for (auto& result : results) tasks.push_back(run(bytes, &result));
  ASSERT_TRUE(testing::pumpUntil([&] {
    return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
  }));
  for (const auto& result : results) {
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(decoded((*result)->jpeg).size(), QSize(300, 200));
  }
}

}  // namespace
}  // namespace quor
