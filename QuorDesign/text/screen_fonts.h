#pragma once

// The fonts a screen's text is set in, kept from one start to the next. A start that waits for
// its first screen's types makes those fonts' engines meanwhile (a font match, a face and its
// size each), rather than one by one while it builds the screen.

#include <QByteArray>
#include <QFont>
#include <QList>

class QQuickItem;

namespace quor::design::ScreenFonts {

// Every distinct font the text items under `root` (it included) are set in or measure, by
// family, pixel size, weight and slant: what picks a font engine. Fonts sized in points are left
// out.
QList<QFont> fontsUnder(const QQuickItem* root);

// One font a line: family, pixel size, weight and italic (0 or 1), tab-separated.
QByteArray toText(const QList<QFont>& fonts);
// The fonts of the lines that read as such, at most kMaxFonts; the rest is skipped.
QList<QFont> fromText(const QByteArray& text);
inline constexpr qsizetype kMaxFonts = 64;

// Makes each font's engine for the scripts Latin text uses. The engines stay in the thread's
// font cache while the caller keeps the fonts.
void prepare(const QList<QFont>& fonts);

}  // namespace quor::design::ScreenFonts
