#include "QuorFeatures/share/share_qr_code.h"

#include "core/share/share_values.h"

#include <gtest/gtest.h>

#include <zbar.h>

#include <QSet>

namespace quor {
namespace {

// What a real decoder reads from the image: the texts of every QR symbol it finds.
QStringList decode(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  QByteArray pixels;
  for (int y = 0; y < gray.height(); ++y) {
    pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
  }
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image frame(static_cast<unsigned>(gray.width()), static_cast<unsigned>(gray.height()),
                    "Y800", pixels.constData(), static_cast<unsigned long>(pixels.size()));
  scanner.scan(frame);
  QStringList out;
  for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol) {
    out.append(QString::fromStdString(symbol->get_data()));
  }
  frame.set_data(nullptr, 0);
  return out;
}

TEST(ShareQRCode, DecodesBackToTheJoinLinkAtEveryScaleTheSheetDraws) {
  const auto code = *SharingCode::make("K7M2QX");
  for (const char* base : {"https://join.example.org", "https://join.example.org/app/?ref=qr"}) {
    const QUrl link = code.joinURL(QUrl(QString::fromLatin1(base)));
    const auto image = makeShareQRCode(link, 672);
    ASSERT_TRUE(image);
    const QString expected = link.toString(QUrl::FullyEncoded);
    EXPECT_EQ(decode(*image), QStringList{expected}) << base;
    // The tile shows it 126 points wide: 126 px on a plain screen and 252 on a doubled one,
    // scaled without smoothing as the sheet draws it; and at one pixel per module.
    for (const int shown : {126, 252}) {
      EXPECT_EQ(decode(image->scaled(shown, shown, Qt::KeepAspectRatio, Qt::FastTransformation)),
                QStringList{expected})
          << base << " at " << shown;
    }
    const auto smallest = makeShareQRCode(link, 0);
    ASSERT_TRUE(smallest);
    EXPECT_EQ(decode(smallest->scaled(smallest->width() * 3, smallest->height() * 3,
                                      Qt::KeepAspectRatio, Qt::FastTransformation)),
              QStringList{expected});
  }
}

TEST(ShareQRCode, WholeModulesTwoColoursAndAFourModuleMargin) {
  const QUrl link("https://join.example.org/join?code=K7M2QX");
  const auto image = makeShareQRCode(link, 672);
  ASSERT_TRUE(image);
  const auto one = makeShareQRCode(link, 0);
  ASSERT_TRUE(one);
  const int total = one->width();  // one pixel per module, margin included
  const int n = total - 8;
  ASSERT_GE(n, 21);
  const int scale = 672 / total;
  EXPECT_EQ(image->width(), total * scale);
  EXPECT_EQ(image->height(), image->width());
  EXPECT_LE(image->width(), 672);
  QSet<QRgb> colours;
  for (int y = 0; y < image->height(); ++y) {
    for (int x = 0; x < image->width(); ++x) {
      const QRgb pixel = image->pixel(x, y);
      colours.insert(pixel);
      // Every pixel is its module's colour: hard edges.
      ASSERT_EQ(pixel, one->pixel(x / scale, y / scale)) << x << "," << y;
    }
  }
  EXPECT_EQ(colours, (QSet<QRgb>{0xFF20374D, 0xFFFFFFFF}));
  for (int i = 0; i < total; ++i) {
    for (int m = 0; m < 4; ++m) {
      EXPECT_EQ(one->pixel(i, m), 0xFFFFFFFF);
      EXPECT_EQ(one->pixel(m, i), 0xFFFFFFFF);
      EXPECT_EQ(one->pixel(i, total - 1 - m), 0xFFFFFFFF);
      EXPECT_EQ(one->pixel(total - 1 - m, i), 0xFFFFFFFF);
    }
  }
  // A request below twice the side gives one pixel per module.
  EXPECT_EQ(makeShareQRCode(link, 2 * total - 1)->width(), total);
}

}  // namespace
}  // namespace quor
