/*
 * Keeps the program's current language and gives the text of a numbered row in it. Msg reads the
 * cell through MessageCell, which returns it as stored, and falls back to the English column where
 * the cell is only a placeholder. ChooseLanguage sets the language from the arguments or the
 * environment; until it or SetCurrentLanguage runs, the language is English.
 */
#include "core/text/messages.h"

#include "core/text/messages_table.h"

#include <QFile>

#include <atomic>
#include <cstdlib>

namespace kav {
namespace {

std::atomic<int> g_language{LangEnglish};

const char* const* Column(int column) {
    switch (column) {
    case LangGerman: return detail::kGerman;
    case LangEnglish: return detail::kEnglish;
    case LangFrench: return detail::kFrench;
    case LangSpanish: return detail::kSpanish;
    default: return nullptr;
    }
}

}  // namespace

QString MessageCell(int row, int column) {
    Q_ASSERT(row >= 0 && row < kMessageCount);
    // Q_ASSERT vanishes in a release build, so this check is what keeps a bad row from reading
    // outside the columns.
    if (row < 0 || row >= kMessageCount) return {};
    if (column == LangItalian) {
        // The Italian column was never translated; the rows that are empty everywhere stay empty.
        const bool emptyEverywhere = (row >= 120 && row <= 125) || row == 140;
        return emptyEverywhere ? QString() : QStringLiteral("it");
    }
    const char* const* col = Column(column);
    return col ? QString::fromUtf8(col[row]) : QString();
}

QString Msg(int row) {
    QString cell = MessageCell(row, g_language.load());
    if (cell == u"it" || cell == u"fr" || cell == u"es") cell = MessageCell(row, LangEnglish);
    return cell;
}

int CurrentLanguage() { return g_language.load(); }

// An index outside 0..4 is ignored and the language stays as it was.
void SetCurrentLanguage(int language) {
    if (language >= 0 && language < kLanguageColumns) g_language.store(language);
}

QString LanguageCode(int language) {
    switch (language) {
    case LangGerman: return QStringLiteral("de");
    case LangEnglish: return QStringLiteral("en");
    case LangFrench: return QStringLiteral("fr");
    case LangSpanish: return QStringLiteral("es");
    default: return {};
    }
}

QString SystemEnv(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

int ChooseLanguage(const QStringList& args, const EnvGetter& env) {
    QString locale;
    // The first variable that is not empty decides: with LC_ALL=it_IT the result is English even
    // if LANG is de_DE.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = env(var);
        if (!locale.isEmpty()) break;
    }
    QString s = locale + u' ' + locale.left(2);
    // Blanks and control characters at both ends go.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32) ++b;
    while (e > b && s.at(e - 1).unicode() <= 32) --e;
    s = s.mid(b, e - b);
    // "SL" without a code gives the empty code, and so English.
    if (!args.isEmpty() && args.at(0) == u"SL") s = args.size() >= 2 ? args.at(1) : QString();

    int lang = LangEnglish;
    // The search is case-sensitive, so "fr_DE fr" gives French; "C" or an empty text matches
    // nothing and stays English.
    if (s.contains(u"en")) lang = LangEnglish;
    else if (s.contains(u"de")) lang = LangGerman;
    else if (s.contains(u"fr")) lang = LangFrench;
    else if (s.contains(u"es")) lang = LangSpanish;
    SetCurrentLanguage(lang);
    return lang;
}

}  // namespace kav
