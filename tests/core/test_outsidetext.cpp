// Outside text decoded once and fit for documents; XML that a writer could not make is found.
#include "core/base/filename.h"
#include "core/base/outsidetext.h"

#include <gtest/gtest.h>

namespace {

TEST(OutsideText, DecodedAsUtf8ElseLatin1AndArgumentsLikewise) {
    // The choice between UTF-8 and Latin-1 is made for the whole text. In the mixed row the byte
    // FC is never valid UTF-8, so the good pair C3 BC before it also becomes two Latin-1
    // characters instead of one ü. A sequence cut short at the end, a lone C3, has the same
    // effect.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("plain")},
        {"M\xc3\xbcller \xe2\x82\xac", QString::fromUtf8("M\xc3\xbcller \xe2\x82\xac")},
        {"M\xfcller GmbH", QString::fromUtf8("M\xc3\xbcller GmbH")},  // Latin-1
        {"K\xc3\xbc"
         "che \xfc",
         QString::fromUtf8("K\xc3\x83\xc2\xbc"
                           "che \xc3\xbc")},  // mixed: all Latin-1
        {"cut \xc3", QString::fromUtf8("cut \xc3\x83")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kav::TextFromBytes(c.bytes), c.text) << c.bytes.constData();
        // An argument arrives with its stray bytes kept (as main() keeps them) and leaves as text.
        const QString text = kav::TextFromArgument(kav::FileNameFromBytes(c.bytes));
        EXPECT_EQ(text, c.text) << c.bytes.constData();
        // A stray byte must not survive as half a surrogate pair, which XML cannot hold.
        EXPECT_EQ(kav::FirstNonXmlCharacter(text), -1) << c.bytes.constData();
    }
}

TEST(OutsideText, CharactersNoDocumentHoldsAreFoundOrTakenOut) {
    // A low surrogate with no high one before it, so it is no character by itself.
    const QChar lone(char16_t(0xDCFC));
    // One character but two UTF-16 units, so left(1) below cuts it in half.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    const struct {
        QString text;
        // Positions count UTF-16 units from 0, and -1 means that none was found.
        qsizetype firstBad;
        // Control characters and the noncharacters FFFE and FFFF are taken out, but a lone
        // surrogate stays in the text; the undecoded position is what reports it.
        QString document;
        qsizetype undecoded;
    } cases[] = {
        {QStringLiteral("tab\tline\ncr\r"), -1, QStringLiteral("tab\tline\ncr\r"), -1},
        {QString::fromLatin1("a\0b", 3), 1, QStringLiteral("ab"), -1},
        {QString::fromLatin1("esc\x1b[31m"), 3, QStringLiteral("esc[31m"), -1},
        {QString::fromLatin1("del\x7f"
                             "c1\x85"),
         -1, QStringLiteral("delc1"), -1},  // XML holds them, documents show nothing
        {QStringLiteral("x") + QChar(char16_t(0xFFFE)) + QChar(char16_t(0xFFFF)), 1, QStringLiteral("x"), -1},
        {QStringLiteral("M") + lone + QStringLiteral("ller"), 1, QStringLiteral("M") + lone + QStringLiteral("ller"), 1},
        {emoji + QStringLiteral(" pair"), -1, emoji + QStringLiteral(" pair"), -1},
        {emoji.left(1), 0, emoji.left(1), 0},  // a high surrogate at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kav::FirstNonXmlCharacter(c.text), c.firstBad) << c.text.toStdString();
        EXPECT_EQ(kav::DocumentText(c.text), c.document) << c.text.toStdString();
        EXPECT_EQ(kav::FirstUndecodedCharacter(c.text), c.undecoded) << c.text.toStdString();
    }
    // An empty result means well-formed; the four inputs after this one must each give some
    // message, whose wording is left open.
    EXPECT_EQ(kav::XmlWellFormedProblem("<?xml version=\"1.0\"?><a><b>x</b></a>"), QString());
    EXPECT_FALSE(kav::XmlWellFormedProblem("<a><b></a>").isEmpty());
    // XML 1.0 does not allow the character U+0001, even though the tags match.
    EXPECT_FALSE(kav::XmlWellFormedProblem("<a>\x01</a>").isEmpty());
    EXPECT_FALSE(kav::XmlWellFormedProblem("<a></><></>").isEmpty());
    // Empty input is a problem too, since a document needs a root element.
    EXPECT_FALSE(kav::XmlWellFormedProblem("").isEmpty());
}

}  // namespace
