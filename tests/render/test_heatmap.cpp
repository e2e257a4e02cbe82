// The week picture: a periodic source shows at its hours, days without samples stay blank rows,
// hours without samples blank cells.
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "render/graphpainter.h"
#include "render/heatmap.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace kav;

namespace {

// Four days at one sample a minute, the third missing: 15 nT, a heater of 300 nT from 23:00 to
// 06:00, a pulse of 800 nT at 12:30 on the first day only; the last day ends at 09:59.
void Week(TRecording& rec) {
    auto ch = std::make_unique<TKanal>(QStringLiteral("3D"), 'B');
    const TDateTime start = EncodeDateTime({2024, 1, 15, 0, 0, 0, 0});
    auto w = ch->WriteSamples();
    for (int m = 0; m < 4 * 1440; ++m) {
        const int day = m / 1440, minute = m % 1440;
        if (day == 2 || (day == 3 && minute >= 600)) continue;
        const int hour = minute / 60;
        double v = 15;
        if (hour >= 23 || hour < 6) v += 300;
        if (day == 0 && minute == 12 * 60 + 30) v = 800;
        rec.TimeAxis.push_back(start + m / 1440.0);
        w.Values().push_back(float(v));
        w.EventMarks().push_back(0);
    }
    rec.Channels.push_back(std::move(ch));
}

}  // namespace

TEST(HeatMap, PeriodicSourceShowsAtItsHoursInItsBandColour) {
    TRecording rec;
    Week(rec);
    const HeatMapGrid grid = *ComputeHeatMap(rec, 0);
    ASSERT_EQ(grid.Days.size(), 4u);  // the empty third day keeps its row
    EXPECT_EQ(grid.Days[0], qint64(EncodeDateTime({2024, 1, 15, 0, 0, 0, 0})));
    EXPECT_EQ(grid.Rows[0][12].Maximum, 800);
    EXPECT_DOUBLE_EQ(grid.Rows[0][12].Value(HeatMapValue::Mean), (59 * 15 + 800) / 60.0);
    EXPECT_EQ(grid.Rows[1][3].Count, 60);
    EXPECT_EQ(grid.Rows[2][3].Count, 0);
    EXPECT_EQ(grid.Rows[3][10].Count, 0);

    const QSize size = HeatMapDefaultSize(grid);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    PaintHeatMap(p, QRect(QPoint(0, 0), size), grid, *rec.Channels[0], HeatMapValue::Maximum);
    const HeatMapLayout layout(QRect(QPoint(0, 0), size), grid, p.fontMetrics());
    p.end();
    // A pixel of each cell near its corner, clear of the value text.
    const auto colour = [&](int row, int hour) { return img.pixelColor(layout.Cell(row, hour).topLeft() + QPoint(2, 2)); };
    for (int hour = 0; hour < 24; ++hour) {
        const bool heater = hour >= 23 || hour < 6;
        EXPECT_EQ(colour(1, hour), EvaluationBandColor(heater ? 2 : 0)) << hour;
        EXPECT_EQ(colour(2, hour), QColor(Qt::white)) << hour;  // no samples that day
    }
    EXPECT_EQ(colour(0, 12), EvaluationBandColor(3));
    EXPECT_EQ(colour(3, 9), EvaluationBandColor(0));
    EXPECT_EQ(colour(3, 10), QColor(Qt::white));
    EXPECT_EQ(layout.CellAt(layout.Cell(3, 7).center()), std::make_pair(3, 7));
    EXPECT_EQ(layout.CellAt(QPoint(0, 0)), std::make_pair(-1, -1));
}

// A clock that jumped years does not give thousands of empty rows.
TEST(HeatMap, FarApartDaysGiveOnlyTheDaysWithSamples) {
    TRecording rec;
    auto ch = std::make_unique<TKanal>(QStringLiteral("X"), 'f');
    {
        auto w = ch->WriteSamples();
        for (TDateTime t : {EncodeDateTime({2020, 1, 1, 10, 0, 0, 0}), EncodeDateTime({2024, 1, 1, 10, 0, 0, 0})}) {
            rec.TimeAxis.push_back(t);
            w.Values().push_back(50);
            w.EventMarks().push_back(0);
        }
    }
    rec.Channels.push_back(std::move(ch));
    const HeatMapGrid grid = *ComputeHeatMap(rec, 0);
    EXPECT_EQ(grid.Days.size(), 2u);
    EXPECT_TRUE(SpansSeveralDays(rec));
    EXPECT_FALSE(ComputeHeatMap(rec, 0, [](double) { return false; }));
}
