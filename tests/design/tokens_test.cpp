#include "QuorDesign/items/ice_shadow_box.h"
#include "QuorDesign/text/ice_fonts.h"
#include "QuorDesign/text/ice_symbols.h"
#include "QuorDesign/tokens/ice_color.h"
#include "QuorDesign/tokens/ice_metrics.h"
#include "QuorDesign/tokens/ice_text_style.h"
#include "QuorDesign/tokens/token_singletons.h"

#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <private/qfont_p.h>
#include <private/qfontengine_p.h>
#include <QFontInfo>
#include <QRawFont>
#include <QSet>

namespace quor::design {
namespace {

TEST(IceColorTest, ContrastRatiosMatchWcag) {
  struct Case {
    std::uint32_t a, b;
    double expected;
  };
  const Case cases[] = {
      {0xFFFFFF, 0x000000, 21.0},
      {0x000000, 0xFFFFFF, 21.0},
      {IceHex::accent, IceHex::accent, 1.0},
      {IceHex::ink, IceHex::surface, 12.2445},
      {IceHex::accent, IceHex::surface, 4.9167},
      {IceHex::muted, IceHex::canvas, 5.2411},
      {IceHex::danger, 0xFFFFFF, 6.5269},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(IceContrast::ratio(c.a, c.b), c.expected, 5e-4) << std::hex << c.a << " " << c.b;
  }
}

TEST(IceColorTest, ChannelOfTenTakesTheLinearBranch) {
  // 10/255 = 0.0392 is not above 0.03928, so it is divided by 12.92.
  const double linear = (10.0 / 255.0) / 12.92;
  const double expected = (1.0 + 0.05) / (0.0722 * linear + 0.05);
  EXPECT_NEAR(IceContrast::ratio(0xFFFFFF, 0x00000A), expected, 1e-9);
}

TEST(IceColorTest, PaletteColoursAreExactAndOpaqueExceptTheTwoTranslucentOnes) {
  const auto& colors = IceColor::all();
  QSet<QString> names;
  for (const auto& c : colors) {
    names.insert(c.name);
    const bool translucent = c.name == "lineSelection" || c.name == "scrim";
    if (!translucent) {
      EXPECT_EQ(c.color.alphaF(), 1.0f) << c.name.toStdString();
    }
  }
  EXPECT_EQ(names.size(), 49);
  EXPECT_FALSE(names.contains("shadowCard"));
  EXPECT_EQ(colors[7].name, "lineSelection");  // right after accentTint

  EXPECT_EQ(*IceColor::named(u"surface"), *IceColor::named(u"onAccent"));
  const QColor selection = *IceColor::named(u"lineSelection");
  const QColor accent = *IceColor::named(u"accent");
  EXPECT_EQ(selection.rgb(), accent.rgb());
  EXPECT_NEAR(selection.alphaF(), 0.12, 1e-3);
  EXPECT_NEAR(IceColor::named(u"scrim")->alphaF(), 0.44, 1e-3);
  const QColor ink = *IceColor::named(u"ink");
  EXPECT_EQ(ink.red(), 32);
  EXPECT_EQ(ink.green(), 55);
  EXPECT_EQ(ink.blue(), 77);
}

TEST(IceTextStyleTest, StylesCarryTheirTableValuesInOrder) {
  const auto& all = allTextStyles();
  EXPECT_EQ(all.front().style, IceTextStyle::largeTitle);
  EXPECT_EQ(all.back().style, IceTextStyle::assistantHeadline);

  const auto& body = specFor(IceTextStyle::body);
  const auto& emphasis = specFor(IceTextStyle::bodyEmphasis);
  EXPECT_EQ(body.size, emphasis.size);
  EXPECT_EQ(body.relativeTo, emphasis.relativeTo);
  EXPECT_NE(body.weight, emphasis.weight);

  int positive = 0;
  for (const auto& s : all) positive += s.tracking > 0;
  EXPECT_EQ(positive, 3);  // shareCode, welcomeKicker, railLabel
  EXPECT_EQ(specFor(IceTextStyle::shareCode).tracking, 5.4);
  EXPECT_EQ(textStyleFromString(u"languageValue"), IceTextStyle::languageValue);
  EXPECT_EQ(textStyleFromString(u"nope"), std::nullopt);
}

TEST(IceTextStyleTest, FontsUseBundledInterInPixels) {
  ASSERT_TRUE(IceFonts::ensureLoaded());
  const QFont small = iceFont(IceTextStyle::small);
  EXPECT_EQ(small.pixelSize(), 12);
  EXPECT_EQ(small.weight(), QFont::Normal);
  EXPECT_EQ(small.letterSpacing(), 0);
  EXPECT_EQ(QFontInfo(small).family(), IceFonts::uiFamily());

  const QFont sized = iceFont(IceTextStyle::small, 15, FontDesign::standard, false);
  EXPECT_EQ(sized.pixelSize(), 15);
  EXPECT_EQ(sized.weight(), QFont::Normal);

  const QFont title = iceFont(IceTextStyle::dialogTitle, 30, FontDesign::standard, true);
  EXPECT_EQ(title.weight(), QFont::Bold);
  EXPECT_TRUE(title.italic());
  EXPECT_NEAR(title.letterSpacing(), -0.6, 1.0 / 64);  // QFont keeps 1/64 px
  EXPECT_EQ(iceFont(IceTextStyle::body, 2.0).pixelSize(), 28);
}

// Every constant property of a singleton, by name.
QMap<QString, QVariant> constants(const QObject& tokens) {
  QMap<QString, QVariant> out;
  const QMetaObject* meta = tokens.metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    out.insert(QString::fromLatin1(p.name()), p.read(&tokens));
  }
  return out;
}

template <std::size_t N>
void expectLengths(const QObject& tokens, const std::array<NamedLength, N>& table,
                   qsizetype extra = 0) {
  const auto read = constants(tokens);
  EXPECT_EQ(read.size(), qsizetype(N) + extra) << tokens.metaObject()->className();
  for (const auto& entry : table) {
    const QString name = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
    ASSERT_TRUE(read.contains(name)) << name.toStdString();
    EXPECT_EQ(read.value(name).toDouble(), entry.value) << name.toStdString();
  }
}

// QML reads the tokens through typed properties; they and the tables must hold the same names
// and values, so that no token goes missing on either side.
TEST(TokenSingletonsTest, PropertiesAndTablesHoldTheSameTokens) {
  const IceColorTokens colors;
  const auto colorProps = constants(colors);
  EXPECT_EQ(colorProps.size(), qsizetype(IceColor::all().size()));
  for (const auto& c : IceColor::all()) {
    ASSERT_TRUE(colorProps.contains(c.name)) << c.name.toStdString();
    EXPECT_EQ(colorProps.value(c.name).value<QColor>(), c.color) << c.name.toStdString();
  }

  IceTextStyleTokens styles;
  auto styleProps = constants(styles);
  EXPECT_EQ(styleProps.size(), qsizetype(kTextStyleCount) + 1);  // and textScale
  for (const auto& s : allTextStyles()) {
    const QString name = QString::fromLatin1(s.name.data(), qsizetype(s.name.size()));
    ASSERT_TRUE(styleProps.contains(name)) << name.toStdString();
    EXPECT_EQ(styleProps.value(name).value<QFont>(), iceFont(s.style)) << name.toStdString();
  }
  styles.setTextScale(1.5);
  EXPECT_EQ(styles.body(), iceFont(IceTextStyle::body, 1.5));

  expectLengths(IceSpacingTokens(), IceSpacing::all);
  expectLengths(IceRadiusTokens(), IceRadius::all);
  expectLengths(IceMetricsTokens(), IceMetrics::all, 2);      // and the focus ring's two
  expectLengths(IceDesktopTokens(), IceDesktop::lengths, 5);  // and the sizes, insets, colour
  EXPECT_EQ(constants(IceShadowTokens()).size(), qsizetype(IceShadows::all.size()));
}

// The bundled copies are the ones drawn, also where the system has fonts of the same family and
// style: this machine's icon font package adds compressed web copies, which take milliseconds to
// unpack wherever a thread first draws an icon.
TEST(IceFontsTest, TheBundledCopiesAreTheOnesDrawn) {
  ASSERT_TRUE(IceFonts::ensureLoaded());
  for (const QString& family : {IceFonts::uiFamily(), IceFonts::symbolFamily()}) {
    QFont font(family);
    font.setPixelSize(17);
    QFontEngine* engine = QFontPrivate::get(font)->engineForScript(QChar::Script_Common);
    ASSERT_NE(engine, nullptr) << family.toStdString();
    if (engine->type() == QFontEngine::Multi) {
      engine = static_cast<QFontEngineMulti*>(engine)->engine(0);
    }
    EXPECT_TRUE(engine->faceId().filename.startsWith(":/QuorDesign/fonts/"))
        << family.toStdString() << ": " << engine->faceId().filename.toStdString();
  }
}

TEST(IceSymbolsTest, EverySymbolHasAGlyphInTheIconFont) {
  ASSERT_TRUE(IceFonts::ensureLoaded());
  QFont font(IceFonts::symbolFamily());
  font.setPixelSize(24);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  for (const auto& entry : IceSymbols::table()) {
    EXPECT_TRUE(raw.supportsCharacter(QChar(entry.codepoint))) << entry.symbol;
  }
  EXPECT_TRUE(IceSymbols::text(u"no.such.symbol").isEmpty());
}

// The table's ink boxes are the outlines the bundled font draws: a font of another release
// with other outlines fails here, not as icons off centre.
TEST(IceSymbolsTest, InkBoundsAreTheOutlinesTheFontDraws) {
  ASSERT_TRUE(IceFonts::ensureLoaded());
  constexpr int size = 240;
  QFont font(IceFonts::symbolFamily());
  font.setPixelSize(size);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  EXPECT_EQ(raw.unitsPerEm(), IceSymbols::unitsPerEm);
  for (const auto& entry : IceSymbols::table()) {
    const QList<quint32> indexes = raw.glyphIndexesForString(QString(QChar(entry.codepoint)));
    ASSERT_EQ(indexes.size(), 1) << entry.symbol;
    const QRectF drawn = raw.pathForGlyph(indexes.front()).boundingRect();
    const QRectF table = IceSymbols::inkBounds(
        QString::fromLatin1(entry.symbol.data(), qsizetype(entry.symbol.size())));
    // A millionth of the em: far under a pixel at any size an icon is drawn.
    constexpr double near = 1e-6;
    EXPECT_NEAR(table.x(), drawn.x() / size, near) << entry.symbol;
    EXPECT_NEAR(table.y(), drawn.y() / size, near) << entry.symbol;
    EXPECT_NEAR(table.width(), drawn.width() / size, near) << entry.symbol;
    EXPECT_NEAR(table.height(), drawn.height() / size, near) << entry.symbol;
  }
  EXPECT_TRUE(IceSymbols::inkBounds(u"no.such.symbol").isEmpty());
}

// The glyph drawn large: a ring (the corners of its ink box stay empty, the middles of its edges
// are inked) with a down arrow in its middle and clear space between the two.
TEST(IceSymbolsTest, ArrowDownCircleIsAnArrowInsideACircle) {
  ASSERT_TRUE(IceFonts::ensureLoaded());
  QFont font(IceFonts::symbolFamily());
  font.setPixelSize(200);
  const QString glyph = IceSymbols::text(u"arrow.down.circle");
  ASSERT_FALSE(glyph.isEmpty());
  QImage image(260, 260, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 260, 260), Qt::AlignCenter, glyph);
  }
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(double(ink.width()) / ink.height(), 1.0, 0.05);
  const auto inked = [&](double fx, double fy) {
    return qAlpha(image.pixel(ink.left() + int(fx * (ink.width() - 1)),
                              ink.top() + int(fy * (ink.height() - 1)))) > 128;
  };
  for (const auto& [fx, fy] : {std::pair{0.08, 0.08}, {0.92, 0.08}, {0.08, 0.92}, {0.92, 0.92}}) {
    EXPECT_FALSE(inked(fx, fy)) << fx << "," << fy;
  }
  for (const auto& [fx, fy] : {std::pair{0.5, 0.02}, {0.5, 0.98}, {0.02, 0.5}, {0.98, 0.5}}) {
    EXPECT_TRUE(inked(fx, fy)) << fx << "," << fy;
  }
  EXPECT_TRUE(inked(0.5, 0.5));    // the arrow
  EXPECT_FALSE(inked(0.5, 0.2));   // between the ring and the arrow's tail
  EXPECT_FALSE(inked(0.22, 0.5));  // beside the arrow
  EXPECT_FALSE(inked(0.78, 0.5));
}

TEST(IceDesktopTest, NarrowUpToAndIncludingTheBreakpoint) {
  EXPECT_EQ(IceDesktop::contentMarginFor(1150), 25);
  EXPECT_EQ(IceDesktop::assistantWidthFor(1150), 290);
  EXPECT_EQ(IceDesktop::contentMarginFor(1151), 38);
  EXPECT_EQ(IceDesktop::assistantWidthFor(1151), 332);
}

TEST(IceShadowTest, RenderedShadowFadesOutsideTheShape) {
  const auto& card = IceShadows::specFor(IceShadow::card);
  EXPECT_DOUBLE_EQ(card.opacity, 0.024);
  int margin = 0;
  const QImage image = renderShadow(QSizeF(100, 60), 24,
                                    IceShadows::specFor(IceShadow::dialog).color(), 35, &margin);
  ASSERT_GT(margin, 0);
  EXPECT_EQ(image.width(), 100 + 2 * margin);
  const int centre = qAlpha(image.pixel(margin + 50, margin + 30));
  const int edge = qAlpha(image.pixel(margin - 10, margin + 30));
  const int corner = qAlpha(image.pixel(0, 0));
  EXPECT_GT(centre, edge);
  EXPECT_GT(edge, corner);
  EXPECT_LE(centre, int(0.19 * 255) + 1);
}

// The pieces of a small box's shadow, its edges stretched, draw what the whole box's shadow draws:
// nine where both sides are long enough, three along the one long side of a wide or tall box, and
// a box too small for its corners whole.
TEST(IceShadowTest, PiecesOfASmallShadowDrawTheWholeOne) {
  struct Case {
    QSizeF size;
    double cornerRadius;
    double blur;
    qsizetype pieces;
    // A fractional size puts the far pieces between pixels, where the whole shadow's edge is
    // antialiased instead.
    int tolerance = 1;
  };
  const QColor color = IceShadows::specFor(IceShadow::dialog).color();
  for (const Case& c :
       {Case{{600, 300}, 24, 35, 9}, Case{{420.5, 121.5}, 18, 10, 9, 4}, Case{{900, 120}, 40, 6, 9},
        Case{{900, 64}, 40, 6, 3}, Case{{57, 515.5}, 24, 10, 3, 4}, Case{{100, 60}, 24, 35, 1}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    int margin = 0;
    const QImage whole = renderShadow(c.size, c.cornerRadius, color, c.blur, &margin);
    const ShadowPieces pieces = shadowPieces(c.size, c.cornerRadius, c.blur);
    ASSERT_EQ(pieces.pieces.size(), c.pieces);
    int pieceMargin = 0;
    const QImage image = renderShadow(pieces.image, c.cornerRadius, color, c.blur, &pieceMargin);
    EXPECT_EQ(pieceMargin, margin);
    if (c.pieces > 1) {
      EXPECT_LT(qint64(image.width()) * image.height(), qint64(whole.width()) * whole.height() / 4);
    }
    QImage drawn(whole.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
      QPainter painter(&drawn);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      for (const ShadowPieces::Piece& piece : pieces.pieces) {
        painter.drawImage(piece.target.translated(margin, margin), image, piece.source);
      }
    }
    int worst = 0;
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x) {
        worst = std::max(worst, std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(drawn.pixel(x, y))));
      }
    }
    EXPECT_LE(worst, c.tolerance);
  }
}

}  // namespace
}  // namespace quor::design
