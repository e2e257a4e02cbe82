#include "core/model/datetime.h"
#include "core/view/timerange.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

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
    EXPECT_EQ(FullDateText(t), QStringLiteral("05.03.2012"));
    // The zone goes, and with it the brackets a locale puts it in.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(LongTimeText(t), QStringLiteral("14:22:51"));
    EXPECT_EQ(FullDateText(t), QStringLiteral("5/3/2012"));
    QLocale::setDefault(QLocale::c());
}

namespace {

// Pins the machine's zone for one test; the old zone comes back afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard() {
        if (m_had) qputenv("TZ", m_old);
        else qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

}  // namespace

// The log's times are the analyser's wall clock: Berlin's spring-forward hour (02:00-03:00 does
// not exist locally) and the autumn hour that occurs twice print and convert as stored.
TEST(DateTime, WallClockIgnoresDaylightSaving) {
    const ZoneGuard zone("Europe/Berlin");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        DateTimeParts parts;
        const char* iso;
        const char* text;
    } cases[] = {
        {{2012, 3, 25, 2, 0, 0, 0}, "2012-03-25T02:00:00.000", "25.03.12 02:00:00"},
        {{2012, 3, 25, 2, 30, 0, 0}, "2012-03-25T02:30:00.000", "25.03.12 02:30:00"},
        {{2012, 3, 25, 2, 59, 59, 900}, "2012-03-25T02:59:59.900", "25.03.12 02:59:59"},
        {{2012, 10, 28, 2, 30, 0, 500}, "2012-10-28T02:30:00.500", "28.10.12 02:30:00"},
        {{2012, 10, 28, 0, 0, 0, 0}, "2012-10-28T00:00:00.000", "28.10.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        const TDateTime t = EncodeDateTime(c.parts);
        EXPECT_EQ(IsoDateTimeText(t), QString::fromLatin1(c.iso));
        EXPECT_EQ(DefaultDateTimeText(t), QString::fromLatin1(c.text));
        const QDateTime q = ToQDateTime(t);
        ASSERT_TRUE(q.isValid());
        EXPECT_EQ(q.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), QString::fromLatin1(c.iso));
        EXPECT_EQ(FromQDateTime(q), t);
        // The time-range dialog's fields hold whole seconds and must give the same second back.
        EXPECT_EQ(FormatMaskDateTime(ParseMaskDateTime(FormatMaskDateTime(t))), FormatMaskDateTime(t));
        EXPECT_EQ(ParseMaskDateTime(FormatMaskDateTime(t)), std::floor(t * 86400.0) / 86400.0);
    }
    // Ten seconds across the autumn change stay ten seconds apart and in order.
    const TDateTime a = EncodeDateTime({2012, 10, 28, 2, 59, 55, 0});
    const TDateTime b = EncodeDateTime({2012, 10, 28, 3, 0, 5, 0});
    EXPECT_LT(IsoDateTimeText(a), IsoDateTimeText(b));
    EXPECT_NEAR((b - a) * 86400.0, 10.0, 1e-6);
    QLocale::setDefault(QLocale::c());
}

// "Now" is the local wall clock, not UTC.
TEST(DateTime, NowIsLocalWallClock) {
    const ZoneGuard zone("Asia/Tokyo");  // UTC+9 all year: no change of hour during the test
    auto encode = [](const QDateTime& local) {
        return EncodeDateTime({local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
                               local.time().minute(), local.time().second(), local.time().msec()});
    };
    // Between the local clock read before and after, however long the call took.
    const TDateTime before = encode(QDateTime::currentDateTime());
    const TDateTime now = NowDateTime();
    const TDateTime after = encode(QDateTime::currentDateTime());
    const double ms = 1.0 / 86400000.0;
    EXPECT_GE(now, before - ms);
    EXPECT_LE(now, after + ms);
}
