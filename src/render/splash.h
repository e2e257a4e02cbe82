#pragma once
// The launcher's splash picture and the program icon, drawn at start instead of shipped as files.

#include "core/base/kavtypes.h"

#include <QImage>

namespace kav {

constexpr int kSplashWidth = 1208;
constexpr int kSplashHeight = 743;
// The two clickable buttons, in picture pixels (left, top, right, bottom; edges belong to them).
constexpr TRect kSplashViewerArea{830, 110, 1052, 330};
constexpr TRect kSplashEditorArea{830, 393, 1052, 615};

// The splash picture, kSplashWidth x kSplashHeight.
QImage DrawSplash();
// The program icon (a small graph on a rounded square), size x size pixels.
QImage DrawAppIcon(int size);

}  // namespace kav
