#pragma once
// Every text a person reads that the message table has no row for — window captions, report
// words, chart notes, undo steps, the CLI's sentences — in German, English, French and Spanish.
// A text is named by its TextId; its four translations are one row of texts.inc, so a new text is
// one line there and a misspelt name does not compile.

#include <QLocale>
#include <QString>

namespace kav {

enum class TextId : int {
#define KAV_TEXT(name, en, de, fr, es) name,
#include "core/text/texts.inc"
#undef KAV_TEXT
};

// Number of rows in the table.
int TextCount();

// The text in the current language (CurrentLanguage()); English for English, Italian and any
// language the table has no column for.
QString Tr(TextId id);
// The same in a given language (LangGerman, LangEnglish, …).
QString Tr(TextId id, int language);

// The row's name as written in texts.inc ("ExportGraph"), for test messages.
const char* TextName(TextId id);

// The locale whose dates and numbers go with a language's texts in documents (reports, charts,
// workbooks): the system's own when it speaks that language (de_CH stays Swiss), else the
// language's usual one (de_DE, en_GB, fr_FR, es_ES).
QLocale LanguageLocale(int language);

// Makes LanguageLocale(language) the default locale (QLocale()) while it lives, so that every
// date and number drawn or written for a document of that language follows it; the previous
// default comes back at its end. Held on the thread that draws, for one document at a time.
class TLanguageLocaleScope {
public:
    explicit TLanguageLocaleScope(int language);
    ~TLanguageLocaleScope();
    TLanguageLocaleScope(const TLanguageLocaleScope&) = delete;
    TLanguageLocaleScope& operator=(const TLanguageLocaleScope&) = delete;

private:
    QLocale m_saved;
};

}  // namespace kav
