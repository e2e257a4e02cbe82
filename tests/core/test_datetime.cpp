#include "model/datetime.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kav;

TEST(DateTime, EncodeDecode) {
    TDateTime t = 0;
    ASSERT_TRUE(TryEncodeDateTime({2012, 3, 5, 14, 22, 51, 300}, t));
    EXPECT_EQ(std::floor(t), 40973.0);  // days since 1899-12-30
    const DateTimeParts p = DecodeDateTime(t);
    EXPECT_EQ(p.year, 2012);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 14);
    EXPECT_EQ(p.minute, 22);
    EXPECT_EQ(p.second, 51);
    EXPECT_EQ(p.msec, 300);
    EXPECT_FALSE(TryEncodeDateTime({2012, 13, 1, 0, 0, 0, 0}, t));
    EXPECT_FALSE(TryEncodeDateTime({2012, 2, 30, 0, 0, 0, 0}, t));
    EXPECT_FALSE(TryEncodeDateTime({2012, 2, 3, 25, 0, 0, 0}, t));
    EXPECT_THROW(EncodeDateTime({2012, 2, 3, 0, 60, 0, 0}), KavError);
    // 23:59:59.9996 rounds into the next day rather than to a 24th hour
    const DateTimeParts q = DecodeDateTime(40973.0 + (86399.9996 / 86400.0));
    EXPECT_EQ(q.day, 6);
    EXPECT_EQ(q.hour, 0);
}

TEST(DateTime, Texts) {
    TDateTime t = 0;
    ASSERT_TRUE(TryEncodeDateTime({2012, 3, 5, 14, 22, 51, 300}, t));
    EXPECT_EQ(IsoDateTimeText(t), QStringLiteral("2012-03-05T14:22:51.300"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DefaultDateTimeText(t), QStringLiteral("05.03.12 14:22:51"));
    EXPECT_EQ(DefaultDateTimeText(std::floor(t)), QStringLiteral("05.03.12"));
    QLocale::setDefault(QLocale::c());
}
