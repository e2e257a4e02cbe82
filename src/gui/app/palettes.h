#pragma once
// Colour schemes to try the windows under: the desktop's own, a dark one and a high-contrast
// one. KAVSOFT_PALETTE=dark or =high-contrast at start (with the Fusion style) picks them.

#include <QPalette>
#include <QString>

namespace kav {

QPalette DarkPalette();
QPalette HighContrastPalette();

// Applies the scheme named by `name` ("dark", "high-contrast"; anything else keeps the desktop's)
// to the application. Returns whether it changed the palette.
bool ApplyNamedPalette(const QString& name);

}  // namespace kav
