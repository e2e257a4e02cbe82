// The table of texts beyond the message table: four languages per row, placeholders kept.
#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// Sorted, so a translation may reorder its placeholders: "%2 von %1" and "%1 of %2" both give
// {"%1", "%2"}. Repeats are kept, so a placeholder used twice in one text and once in the other
// still counts as a difference.
QStringList Placeholders(const QString& s) {
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QStringList found;
    for (const auto& m : placeholder.globalMatch(s)) found << m.captured();
    found.sort();
    return found;
}

}  // namespace

TEST(Texts, EveryRowHasItsTranslationsWithTheSamePlaceholders) {
    for (int i = 0; i < TextCount(); ++i) {
        // The cast relies on the ids running without gaps from 0 to TextCount() - 1.
        const auto id = static_cast<TextId>(i);
        const QString en = Tr(id, LangEnglish);
        EXPECT_FALSE(en.isEmpty()) << TextName(id);
        for (int lang : {LangGerman, LangFrench, LangSpanish}) {
            const QString text = Tr(id, lang);
            EXPECT_FALSE(text.isEmpty()) << TextName(id) << " in " << lang;
            EXPECT_EQ(Placeholders(text), Placeholders(en)) << TextName(id) << " in " << lang;
        }
        EXPECT_EQ(Tr(id, LangItalian), en) << "Italian reads English";
    }
}

TEST(Texts, FollowTheCurrentLanguage) {
    // The language is shared state that outlives the test, so it is put back at the end. The
    // checks are EXPECT, not ASSERT, because a failed ASSERT would return before the restoring
    // call.
    const int saved = CurrentLanguage();
    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(Tr(TextId::ExportGraph), QStringLiteral("Grafik exportieren…"));
    SetCurrentLanguage(LangSpanish);
    EXPECT_EQ(Tr(TextId::ExportGraph), QStringLiteral("Exportar gráfico…"));
    SetCurrentLanguage(saved);
}

TEST(Texts, LanguageLocaleGivesTheLanguagesDecimals) {
    EXPECT_EQ(LanguageLocale(LangGerman).decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(LanguageLocale(LangFrench).decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(LanguageLocale(LangSpanish).decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(LanguageLocale(LangEnglish).decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(LanguageLocale(LangItalian).language(), QLocale::English);
}

// A document of a language takes its dates (year in four digits) and decimals while it is made;
// the program's own format comes back afterwards.
TEST(Texts, DocumentsTakeTheirLanguagesDatesAndDecimals) {
    // Taken at run time instead of written as a literal, since the decimal sign depends on the
    // format in force when the test starts.
    const QString before = FormatFixed(1.5, 1);
    {
        // The inner block ends this object's life, which brings the earlier format back before the
        // last check.
        const TLanguageLocaleScope german(LangGerman);
        EXPECT_EQ(FullDateText(QDate(2012, 10, 17)), QStringLiteral("17.10.2012"));
        EXPECT_EQ(FormatFixed(1.5, 1), QStringLiteral("1,5"));
    }
    EXPECT_EQ(FormatFixed(1.5, 1), before);
}
