#pragma once
// The program-wide expert switch: off at start, turned on by a click on the launcher's version
// label; the settings editor then offers its expert page.

namespace kav {

bool ExpertMode();
void SetExpertMode(bool on);

}  // namespace kav
