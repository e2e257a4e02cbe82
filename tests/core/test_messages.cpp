/*
 * Checks the text table in two ways: by raw cell through MessageCell, and through Msg, which
 * depends on the language currently set. The table tests walk the rows and hold the translations
 * against the English column. The language tests drive ChooseLanguage with made-up arguments and
 * environments and read the result back. The current language is process-wide state, so a test
 * that changes it first creates a LanguageGuard. The last test covers where the language file lies
 * and how it is written.
 */
#include "core/base/languagefile.h"
#include "core/text/messages.h"
#include "core/text/messages_table.h"
#include "core/base/kavtypes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace kav;

namespace {

// The initializer of `saved` runs when the guard is created, so create it before the first
// SetCurrentLanguage. The destructor puts the old language back even when a test is left early.
struct LanguageGuard {
    int saved = CurrentLanguage();
    ~LanguageGuard() { SetCurrentLanguage(saved); }
};

// The lambda holds its own copy of the map, so the getter stays valid after the argument is gone.
// A variable that is not in the map gives a null QString, while one set to "" is found and gives
// an empty text.
EnvGetter Env(std::map<std::string, QString> vars) {
    return [vars](const char* name) {
        auto it = vars.find(name);
        return it == vars.end() ? QString() : it->second;
    };
}

// An untranslated cell holds a bare language code in place of a text.
bool IsPlaceholder(const QString& cell) { return cell == u"fr" || cell == u"es" || cell == u"it"; }

// The only cells of the German, French and Spanish columns that stay untranslated on purpose.
bool KeptPlaceholder(int row, int column) {
    // German has no exceptions. Row 237 is one in Spanish only: (237, LangSpanish) gives true,
    // (237, LangFrench) false.
    if (column == LangGerman) return false;
    if (row == 132 || row == 181 || row == 274 || (row >= 306 && row <= 309)) return true;
    return row == 237 && column == LangSpanish;
}

// What a translation must carry over from the English text, as readable text: format markers
// (%0, %s, %0:...), accelerator ampersands, line breaks and blanks at both ends.
std::string ShapeOf(const QString& text) {
    // The optional ":..." part belongs to the marker, so "%0:x" is captured whole and a changed
    // format shows up. A percent sign followed by a blank is ordinary text and is not counted.
    static const QRegularExpression marker(QStringLiteral("%(\\d+(:[\\w.]*)?|[A-Za-z%])"));
    static const QRegularExpression lead(QStringLiteral("^\\s*"));
    static const QRegularExpression trail(QStringLiteral("\\s*$"));
    QStringList markers;
    for (const auto& m : marker.globalMatch(text)) markers << m.captured();
    // Sorting lets a translation put the markers in another order: "%1 %0" and "%0 %1" give the
    // same shape, but a lost or doubled marker does not.
    markers.sort();
    // One multi-argument arg(): a marker such as "%0" must not be substituted by a later call.
    return QStringLiteral("markers [%1] &x%2 breaks %3 lead '%4' trail '%5'")
        .arg(markers.join(u' '), QString::number(text.count(u'&')), QString::number(text.count(u'\n')),
             lead.match(text).captured(), trail.match(text).captured())
        .toStdString();
}

}  // namespace

// Cells are compared character for character, so doubled blanks, blanks at the end, typographic
// quotes and units such as µW/m² must stay exactly as stored.
TEST(Messages, EnglishColumnAsStored) {
    EXPECT_EQ(MessageCell(0, LangEnglish), QStringLiteral("File"));
    EXPECT_EQ(MessageCell(131, LangEnglish), QStringLiteral("Audo signal"));
    EXPECT_EQ(MessageCell(282, LangEnglish), QStringLiteral("Field Seperator"));
    EXPECT_EQ(MessageCell(285, LangEnglish), QStringLiteral("Semi-Collon"));
    EXPECT_EQ(MessageCell(309, LangEnglish), QStringLiteral("decimal deparator"));
    EXPECT_TRUE(MessageCell(247, LangEnglish).endsWith(QStringLiteral("LEDs. ")));
    EXPECT_EQ(MessageCell(55, LangEnglish), QStringLiteral("Relative increment  X[t+a]/X[t]"));
    EXPECT_EQ(MessageCell(202, LangEnglish), QStringLiteral("HF 2.000 µW/m²"));
    EXPECT_EQ(MessageCell(241, LangEnglish), QStringLiteral("Normal mode: Recording activated with “Log”"));
    EXPECT_EQ(MessageCell(75, LangFrench), QStringLiteral("Ouvrir fichier existant "));
}

TEST(Messages, EmptyRowsAndCompleteGermanColumn) {
    for (int row = 0; row < kMessageCount; ++row) {
        // Row 132 is empty in German and English only. Its other columns hold their codes, which
        // is why it is missing from this condition and is checked after the loop.
        const bool emptyEverywhere = (row >= 120 && row <= 125) || row == 140;
        const bool emptyDeEn = emptyEverywhere || row == 132;
        for (int col : {LangGerman, LangEnglish}) {
            const QString cell = MessageCell(row, col);
            EXPECT_EQ(cell.isEmpty(), emptyDeEn) << "row " << row << " column " << col;
            EXPECT_NE(cell, QStringLiteral("fr"));
            EXPECT_NE(cell, QStringLiteral("es"));
            EXPECT_NE(cell, QStringLiteral("it"));
        }
        if (emptyEverywhere) {
            for (int col = 0; col < kLanguageColumns; ++col) {
                EXPECT_TRUE(MessageCell(row, col).isEmpty());
            }
        }
    }
    EXPECT_EQ(MessageCell(132, LangFrench), QStringLiteral("fr"));
    EXPECT_EQ(MessageCell(132, LangItalian), QStringLiteral("it"));
}

TEST(Messages, TranslationsCompleteWithTheEnglishMarkers) {
    for (int row = 0; row < kMessageCount; ++row) {
        const QString english = MessageCell(row, LangEnglish);
        for (int col : {LangGerman, LangFrench, LangSpanish}) {
            const QString cell = MessageCell(row, col);
            const std::string where = "row " + std::to_string(row) + " column " + std::to_string(col);
            // This works in both directions: a forgotten translation fails, and so does a row that
            // has been translated but is still listed in KeptPlaceholder.
            EXPECT_EQ(IsPlaceholder(cell), KeptPlaceholder(row, col)) << where << ": " << cell.toStdString();
            // A bare code has no markers or blanks to compare with the English text.
            if (IsPlaceholder(cell)) continue;
            EXPECT_EQ(cell.isEmpty(), english.isEmpty()) << where;
            // Row 75's French text is stored with a trailing blank the English one lacks.
            const QString reference = (row == 75 && col == LangFrench) ? english + u' ' : english;
            EXPECT_EQ(ShapeOf(cell), ShapeOf(reference)) << where << ": " << cell.toStdString();
        }
    }
}

// Row 181 holds a code in French, so Msg gives the English text. For row 132 the English text is
// itself empty, and so is the result. Row 237 falls back in Spanish but not in French.
TEST(Messages, PlaceholderFallsBackToEnglish) {
    LanguageGuard guard;
    SetCurrentLanguage(LangFrench);
    EXPECT_EQ(Msg(181), QStringLiteral("Average/Maximum"));
    EXPECT_EQ(Msg(132), QString());
    EXPECT_EQ(Msg(237), QStringLiteral("Haute fréquence"));
    EXPECT_EQ(Msg(MsgId::InvalidFile), QStringLiteral("Fichier invalide"));
    SetCurrentLanguage(LangSpanish);
    EXPECT_EQ(Msg(237), QStringLiteral("High frequency"));
    EXPECT_EQ(Msg(MsgId::SaveChangesQuestion), QStringLiteral("¿Quisiera Ud. guardar sus cambios en el archivo presente?"));
    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(Msg(MsgId::InvalidFile), QStringLiteral("Ungültige Datei"));
    EXPECT_EQ(Msg(MsgId::Total78), QStringLiteral("Summe"));
    EXPECT_EQ(Msg(181), QStringLiteral("Aufgezeichnet wird..."));
    SetCurrentLanguage(LangItalian);  // allowed by the table, never chosen: always English
    EXPECT_EQ(Msg(MsgId::Loading), QStringLiteral("Loading"));
}

// The argument after "SL" wins over the environment, and LC_ALL and LC_MESSAGES each win over
// LANG; an empty LC_ALL is passed over. "SL" is matched with its case. A code that is not
// recognised, such as "Deutsch", gives English and does not go back to LANG.
TEST(Messages, ChooseLanguage) {
    LanguageGuard guard;
    const struct {
        std::map<std::string, QString> env;
        QStringList args;
        int lang;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {}, LangGerman},
        {{{"LANG", "en_US.UTF-8"}}, {}, LangEnglish},
        {{{"LANG", "fr_FR"}}, {}, LangFrench},
        {{{"LANG", "es_ES"}}, {}, LangSpanish},
        {{{"LANG", "it_IT"}}, {}, LangEnglish},
        {{{"LANG", "C"}}, {}, LangEnglish},
        {{}, {}, LangEnglish},
        {{{"LANG", "de_DE"}}, {"SL", "es"}, LangSpanish},
        {{{"LANG", "fr_FR"}}, {"SL", "Deutsch"}, LangEnglish},
        {{{"LC_ALL", "fr_FR"}, {"LANG", "de_DE"}}, {}, LangFrench},
        {{{"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, {}, LangSpanish},
        {{{"LC_ALL", ""}, {"LANG", "de_DE"}}, {}, LangGerman},
        {{{"LANG", "de_DE"}}, {"sl", "fr"}, LangGerman},
        {{{"LANG", "de_DE"}}, {"SL"}, LangEnglish},          // the missing code is the empty code
        {{{"LANG", "nl_BE"}}, {"SL", "xfrde"}, LangGerman},  // "de" is searched before "fr"
    };
    for (const auto& c : cases) {
        // No case expects Italian, so the check of CurrentLanguage below passes only if
        // ChooseLanguage has really set the language.
        SetCurrentLanguage(LangItalian);
        EXPECT_EQ(ChooseLanguage(c.args, Env(c.env)), c.lang) << c.args.join(u' ').toStdString();
        EXPECT_EQ(CurrentLanguage(), c.lang);
    }
}

// A program inside an application bundle gets the Resources folder beside its MacOS folder; any
// other program path gives a relative path.
TEST(Messages, LanguageFile) {
    EXPECT_EQ(LanguageFilePath(QStringLiteral("/Apps/KAVsoft.app/Contents/MacOS/KAVsoft")),
              QStringLiteral("/Apps/KAVsoft.app/Contents/Resources/sprache.txt"));
    EXPECT_EQ(LanguageFilePath(QStringLiteral("/usr/bin/kavsoft")), QStringLiteral("Resources/sprache.txt"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sprache.txt"));
    WriteLanguageFile(path, QStringLiteral("fr"));
    WriteLanguageFile(path, QStringLiteral("de"));  // emptied, not appended
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("de\n"));
    // The folder is not created on the way: a path that cannot be opened throws.
    EXPECT_THROW(WriteLanguageFile(dir.filePath(QStringLiteral("missing/sprache.txt")), QStringLiteral("de")), KavError);
}
