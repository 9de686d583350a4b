#include "QuorFeatures/share/share_qr_code.h"

#include "core/library/late_library.h"
#include "core/log/log.h"

#include <qrencode.h>

#include <memory>

namespace quor {

namespace {

// libqrencode's calls, resolved when a code is first drawn rather than linked: loading the
// library with the program would lengthen every start, also of those that never share.
struct QREncode {
  decltype(QRcode_encodeData)* encodeData = nullptr;
  decltype(QRcode_free)* free = nullptr;
};

// Null when the library or one of its calls is missing; the log says which, once.
const QREncode* qrencode() {
  const auto& loaded =
      lateCalls<QREncode>("libqrencode.so.4", [](LateLibrary& library, QREncode& calls) {
        const bool resolved = library.resolve(calls.encodeData, "QRcode_encodeData") &&
                              library.resolve(calls.free, "QRcode_free");
        if (!resolved) log::error(Log::share(), "qr_library_missing %1", pub(library.missing()));
        return resolved;
      });
  return loaded.calls;
}

}  // namespace

std::optional<QImage> makeShareQRCode(const QUrl& url, int size) {
  const QREncode* api = qrencode();
  if (api == nullptr) return std::nullopt;
  const QByteArray message = url.toString(QUrl::FullyEncoded).toUtf8();
  // Eight-bit mode over the whole message: the link's bytes exactly as the URL prints them.
  std::unique_ptr<QRcode, decltype(api->free)> code(
      api->encodeData(static_cast<int>(message.size()),
                      reinterpret_cast<const unsigned char*>(message.constData()), 0, QR_ECLEVEL_M),
      api->free);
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
