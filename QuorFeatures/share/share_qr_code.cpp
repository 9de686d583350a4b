#include "QuorFeatures/share/share_qr_code.h"

#include <qrencode.h>

#include <memory>

namespace quor {

std::optional<QImage> makeShareQRCode(const QUrl& url, int size) {
  const QByteArray message = url.toString(QUrl::FullyEncoded).toUtf8();
  // Eight-bit mode over the whole message: the link's bytes exactly as the URL prints them.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(message.size()),
                        reinterpret_cast<const unsigned char*>(message.constData()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code || code->width < 1) return std::nullopt;
  const int n = code->width;
  const int total = n + 2 * kShareQRMargin;
  int scale = size / total;
  if (scale < 2) scale = 1;
  const int side = total * scale;

  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::white);
  const QRgb dark = kShareQRDark;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Bit 0 of each byte is the module's colour (1 is dark).
      if ((code->data[static_cast<std::ptrdiff_t>(y) * n + x] & 1) == 0) continue;
      const int left = (kShareQRMargin + x) * scale;
      const int top = (kShareQRMargin + y) * scale;
      for (int row = top; row < top + scale; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = left; col < left + scale; ++col) line[col] = dark;
      }
    }
  }
  return image;
}

}  // namespace quor
