/*
 * Returns a text by its TextId from a constant table. The enum in the header and the table here
 * expand the same texts.inc, so an id's value is its row index and a row added there extends both.
 * The code also picks the locale that goes with a document's language and makes it the default
 * while a scope object lives.
 */
#include "core/text/texts.h"

#include "core/text/messages.h"

namespace kav {
namespace {

struct TextRow {
    const char* name;
    const char* en;
    const char* de;
    const char* fr;
    const char* es;
};

constexpr TextRow kTexts[] = {
#define KAV_TEXT(name, en, de, fr, es) {#name, en, de, fr, es},
#include "core/text/texts.inc"
#undef KAV_TEXT
};

const TextRow& Row(TextId id) {
    const int i = static_cast<int>(id);
    Q_ASSERT(i >= 0 && i < TextCount());
    return kTexts[i];
}

}  // namespace

int TextCount() { return int(std::size(kTexts)); }

QString Tr(TextId id) { return Tr(id, CurrentLanguage()); }

QString Tr(TextId id, int language) {
    const TextRow& row = Row(id);
    switch (language) {
    case LangGerman: return QString::fromUtf8(row.de);
    case LangFrench: return QString::fromUtf8(row.fr);
    case LangSpanish: return QString::fromUtf8(row.es);
    default: return QString::fromUtf8(row.en);
    }
}

const char* TextName(TextId id) { return Row(id).name; }

QLocale LanguageLocale(int language) {
    QLocale::Language lang = QLocale::English;
    QLocale::Territory territory = QLocale::UnitedKingdom;
    switch (language) {
    case LangGerman: lang = QLocale::German, territory = QLocale::Germany; break;
    case LangFrench: lang = QLocale::French, territory = QLocale::France; break;
    case LangSpanish: lang = QLocale::Spanish, territory = QLocale::Spain; break;
    default: break;
    }
    const QLocale system = QLocale::system();
    if (system.language() == lang) return system;
    return QLocale(lang, territory);
}

// m_saved is default-constructed before this body runs and so holds the previous default locale.
// Nested scopes must end in reverse order, or an outer one's locale is put back too late.
TLanguageLocaleScope::TLanguageLocaleScope(int language) { QLocale::setDefault(LanguageLocale(language)); }

TLanguageLocaleScope::~TLanguageLocaleScope() { QLocale::setDefault(m_saved); }

}  // namespace kav
