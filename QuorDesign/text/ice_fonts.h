#pragma once

// The bundled fonts: Inter for all text, Material Icons for symbols. Both are loaded once into
// the application's font database on first use.

#include <QString>

namespace quor::design::IceFonts {

// Loads the bundled fonts (idempotent, main thread); false when a font could not be loaded.
bool ensureLoaded();
QString uiFamily();
QString symbolFamily();

}  // namespace quor::design::IceFonts
