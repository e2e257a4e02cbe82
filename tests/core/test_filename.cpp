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
        {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80.txt", false, QString::fromUtf8("M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80.txt")},
        {"bad\xff\xfe.txt", true, QStringLiteral("bad\\xff\\xfe.txt")},
        {"latin1 M\xfcller", true, QStringLiteral("latin1 M\\xfcller")},
        {"cut \xc3", true, QStringLiteral("cut \\xc3")},
        {"overlong \xc0\xaf", true, QStringLiteral("overlong \\xc0\\xaf")},
        {"surrogate \xed\xa0\x80", true, QStringLiteral("surrogate \\xed\\xa0\\x80")},
    };
    for (const auto& c : cases) {
        const QString name = kav::FileNameFromBytes(c.bytes);
        EXPECT_EQ(kav::FileNameBytes(name), c.bytes) << c.bytes.constData();
        EXPECT_EQ(kav::HasRawBytes(name), c.raw) << c.bytes.constData();
        EXPECT_EQ(kav::DisplayFileName(name), c.shown);
    }
}

}  // namespace
