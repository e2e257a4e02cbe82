#pragma once
// Factors of the HF analyser's DC output: the recorded millivolts times the factor give µW/m².
// Shared by the viewer's HF conversion and the multi-point window.

namespace kav {

constexpr int kHFRangeCount = 7;
constexpr int kHFVoltageCount = 2;

// Full scale of each measuring range of the HF analyser, in µW/m².
extern const double kHFRangeFullScale[kHFRangeCount];
// Full-scale output voltage of the HF analyser, in V.
extern const double kHFOutputVolts[kHFVoltageCount];

// Full scale of the range ÷ (1000 × output voltage): µW/m² per mV at the analyser's output.
// Indices outside the tables give 0 (no valid factor).
double GetFactor(int rangeIndex, int voltageIndex);

}  // namespace kav
