#pragma once

// The bundled fonts: Inter for all text, Material Icons for symbols. Both are loaded once into
// the application's font database on first use.

#include <QFont>
#include <QString>

namespace quor::design::IceFonts {

// Loads the bundled fonts (idempotent, main thread); false when a font could not be loaded.
bool ensureLoaded();
QString uiFamily();
QString symbolFamily();
// Makes Inter at the body size the application's default font (idempotent, main thread), so
// text without a font of its own is set in it; the fonts are loaded first.
void installApplicationFont();

// `font` for setting `text`: when the text is written in a script that needs shaping the
// interface font has none for (the Indic scripts, Thai, Khmer, ...), the same font with a family
// of the system's for that script in front and the font's own families after it; else `font`.
// Asked to set such a script, the interface font would be refused with a warning each time.
QFont forText(const QFont& font, const QString& text);

}  // namespace quor::design::IceFonts
