#pragma once

// The QR image of a join link: level M, dark slate (#20374D) modules on white, a white margin of
// four modules, enlarged by a whole number of pixels per module so no edge is ever smoothed.

#include <QImage>
#include <QUrl>

#include <optional>

namespace quor {

inline constexpr QRgb kShareQRDark = 0xFF20374D;
inline constexpr int kShareQRMargin = 4;

// `size` is the wanted side in pixels; the side is the largest multiple of (modules + 8) not
// above it, but never below (modules + 8). None when the link cannot be encoded.
std::optional<QImage> makeShareQRCode(const QUrl& url, int size);

}  // namespace quor
