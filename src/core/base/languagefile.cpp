/*
 * Derives the language file's place from the executable's path, falling back to a relative path,
 * and writes the language code there.
 */
#include "core/base/languagefile.h"

#include "core/base/atomicfile.h"

namespace kav {

QString LanguageFilePath(const QString& exePath) {
    const qsizetype pos = exePath.indexOf(QStringLiteral("MacOS/KAVsoft"));
    if (pos < 0) return QStringLiteral("Resources/sprache.txt");
    // "X/MacOS/KAVsoft" gives "X/Resources/sprache.txt".
    return exePath.left(pos) + QStringLiteral("Resources/sprache.txt");
}

void WriteLanguageFile(const QString& path, const QString& code) { WriteFileAtomically(path, code.toUtf8() + '\n'); }

}  // namespace kav
