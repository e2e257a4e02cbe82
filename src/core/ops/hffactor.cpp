/*
 * Divides a range's full scale by the output voltage in millivolts: range 3 with voltage 0 gives
 * 2000 / (1000 * 2.0) = 1.
 */
#include "core/ops/hffactor.h"

namespace kav {

const double kHFRangeFullScale[kHFRangeCount] = {2, 20, 200, 2000, 20000, 200000, 2000000};
const double kHFOutputVolts[kHFVoltageCount] = {2.0, 1.0};

double GetFactor(int rangeIndex, int voltageIndex) {
    if (rangeIndex < 0 || rangeIndex >= kHFRangeCount || voltageIndex < 0 || voltageIndex >= kHFVoltageCount) return 0.0;
    return kHFRangeFullScale[rangeIndex] / (1000.0 * kHFOutputVolts[voltageIndex]);
}

}  // namespace kav
