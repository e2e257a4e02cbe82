#pragma once
// The message table and the program's current language.

#include <QString>
#include <QStringList>

#include "core/text/msgid.h"

#include <functional>

namespace kav {

enum Language { LangGerman = 0, LangEnglish = 1, LangFrench = 2, LangSpanish = 3, LangItalian = 4 };

constexpr int kMessageCount = 310;
constexpr int kLanguageColumns = 5;

// The raw cell (row, column) as stored, placeholders included.
QString MessageCell(int row, int column);

// The text of a row in the current language; a placeholder cell ("it", "fr", "es") gives the
// English text instead. Rows outside 0..309 are a programming error (asserted; empty text).
QString Msg(int row);
// The same for a row that code names; Msg(int) stays for rows computed from tables.
inline QString Msg(MsgId id) { return Msg(static_cast<int>(id)); }

int CurrentLanguage();
void SetCurrentLanguage(int language);

// Two-letter code of a language index ("de", "en", "fr", "es"); empty for any other index.
QString LanguageCode(int language);

// Reads the environment through a getter so that tests need not touch the real one.
using EnvGetter = std::function<QString(const char* name)>;
QString SystemEnv(const char* name);

// Picks the language from LC_ALL / LC_MESSAGES / LANG and the "SL xx" arguments (args without
// the program name) and makes it the current language. Returns the chosen index.
int ChooseLanguage(const QStringList& args, const EnvGetter& env = SystemEnv);

}  // namespace kav
