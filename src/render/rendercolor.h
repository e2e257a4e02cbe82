#pragma once
// Conversions between the core's 24-bit colours and QColor.

#include "core/base/kavtypes.h"

#include <QColor>

namespace kav {

inline QColor ToQColor(TColorRGB c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline TColorRGB FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace kav
