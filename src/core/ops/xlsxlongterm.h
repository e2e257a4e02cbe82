#pragma once
// The workbook's sheet of long-term figures: for a recording over more than a day, per exported
// channel the figures of every night of the sleep window and over all nights.

#include "core/model/recording.h"

#include <string>
#include <vector>

namespace kav {

// The worksheet's XML, empty when the recording has no night to show (a day or less, or no
// sample in the window). Texts in the current language.
std::string LongTermSheetXml(const TRecording& rec, const std::vector<int>& channels);

}  // namespace kav
