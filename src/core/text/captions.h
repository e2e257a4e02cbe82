#pragma once
// Texts of windows, reports and messages that the message table has no row for, in the current
// language; core, drawing, windows and the CLI take them from here.
// Keyed by the English text, so a caption reads the same in the code as on an English screen.

#include <QString>

namespace kav {

// The text in the current language; English (the key itself) for English, Italian and any key
// the table does not know.
QString Caption(const char* english);

// Every English key of the table (tests check that each one has all its translations).
QStringList CaptionKeys();

}  // namespace kav
