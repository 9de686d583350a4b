#pragma once

// The bundled fonts: Inter for all text, Material Icons for symbols. Both are loaded once into
// the application's font database on first use.

#include <QString>

namespace quor::design::IceFonts {

// Loads the bundled fonts (idempotent, main thread); false when a font could not be loaded.
bool ensureLoaded();
QString uiFamily();
QString symbolFamily();
// Makes Inter at the body size the application's default font (idempotent, main thread), so
// text without a font of its own is set in it; the fonts are loaded first.
void installApplicationFont();

}  // namespace quor::design::IceFonts
