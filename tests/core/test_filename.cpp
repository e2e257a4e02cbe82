// File names that are not UTF-8 survive the trip into a QString and back, byte for byte.
#include "core/base/filename.h"

#include <gtest/gtest.h>

namespace {

TEST(FileName, BytesRoundTripAndOnlyStrayBytesAreMarked) {
    const struct {
        QByteArray bytes;
        bool raw;
        QString shown;
    } cases[] = {
        {"plain.txt", false, QStringLiteral("plain.txt")},
        {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80.txt", false,
         QString::fromUtf8("M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80.txt")},
        {"bad\xff\xfe.txt", true, QStringLiteral("bad\\xff\\xfe.txt")},
        {"latin1 M\xfcller", true, QStringLiteral("latin1 M\\xfcller")},
        {"cut \xc3", true, QStringLiteral("cut \\xc3")},
        {"overlong \xc0\xaf", true, QStringLiteral("overlong \\xc0\\xaf")},
        {"surrogate \xed\xa0\x80", true, QStringLiteral("surrogate \\xed\\xa0\\x80")},
        // A playing card (U+1F0A1): the second half of its pair lies in the stray bytes' range.
        {"card \xf0\x9f\x82\xa1 \xff", true, QString::fromUtf8("card \xf0\x9f\x82\xa1 ") + QStringLiteral("\\xff")},
    };
    for (const auto& c : cases) {
        const QString name = kav::FileNameFromBytes(c.bytes);
        EXPECT_EQ(kav::FileNameBytes(name), c.bytes) << c.bytes.constData();
        EXPECT_EQ(kav::HasRawBytes(name), c.raw) << c.bytes.constData();
        EXPECT_EQ(kav::DisplayFileName(name), c.shown);
    }
}

}  // namespace
