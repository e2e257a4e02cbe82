#pragma once
// Qt's own texts (standard buttons, file and colour dialogs, context menus of edit fields) in the
// program's language, from the translations installed with Qt.

#include <QString>

namespace kav {

// Replaces the Qt translation installed by an earlier call with the one for `language` (a
// message-table language index). English and languages without a file leave Qt's English.
// Returns whether a translation is installed now.
bool InstallQtTranslations(int language);

// The folder Qt's translation files are read from.
QString QtTranslationsFolder();

}  // namespace kav
