/*
 * Holds one flag in memory only, so a restart clears it.
 */
#include "core/config/expertmode.h"

namespace kav {

namespace {
bool g_expertMode = false;
}

bool ExpertMode() { return g_expertMode; }
void SetExpertMode(bool on) { g_expertMode = on; }

}  // namespace kav
