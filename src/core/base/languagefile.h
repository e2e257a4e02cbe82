#pragma once
// The language file of an installed program (Resources/sprache.txt): where it lies and how the
// launcher writes the chosen language into it.

#include <QString>

namespace kav {

// The language file's path for the executable at exePath.
QString LanguageFilePath(const QString& exePath);
// Creates or empties the file and writes the code as its only line. Throws KavError on failure.
void WriteLanguageFile(const QString& path, const QString& code);

}  // namespace kav
