// A value exactly on an evaluation level gets the same class in every output that classes values:
// the summary, the long-term figures, the comparison, the heat map and the report.
#include "tests/render/graphfixture.h"

#include "core/ops/comparison.h"
#include "core/ops/summary.h"
#include "core/report/surveyreport.h"
#include "core/view/dailywindow.h"
#include "core/view/heatmapgrid.h"
#include "render/heatmap.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace rt;

// Each channel holds one constant, so every output has to put it wholly into a single class, and
// the loop at the end checks them all against the same expected number.
TEST(LevelClasses, AValueOnALevelBelongsToTheClassAboveInEveryOutput) {
    // Ten minutes at 10:00 of constant channels: below level 0, and on each of the three levels.
    struct Case {
        const char* name;
        char code;
        float value;
        // The expected class counts the levels reached, a value equal to a level included: with nT
        // levels 20, 100 and 500, 10 gives 0, 20 gives 1 and 500 gives 3. The sign does not
        // matter, so -100 gives 2.
        int cls;
    } cases[] = {{"below", 'B', 10, 0},   {"level0", 'B', 20, 1}, {"level1", 'B', 100, 2},
                 {"level2", 'B', 500, 3}, {"E", 'E', 1.5, 2},     {"negative", 'B', -100, 2}};
    // Eleven samples a minute apart span the ten minutes, all within the hour from 10:00.
    auto rec = Recording(11, 60);
    for (const Case& c : cases) AddChannel(*rec, c.name, c.code, RGB(0, 0, 0), [&](int) { return c.value; });
    rec->Comments = {{QStringLiteral("Cplace"), 5}};
    std::vector<int> all;
    for (int i = 0; i < rec->ChannelCount(); ++i) all.push_back(i);

    TReportModel model;
    // An empty string means success; the chapter is indexed below, so a failure has to stop the
    // test here.
    ASSERT_EQ(BuildReportModel(*rec, rec->view, TReportInput(), model), QString());
    ASSERT_EQ(model.Chapters.size(), 1u);
    ASSERT_EQ(model.Chapters[0].Summary.size(), 1u);
    const TReportSummaryRow& reportRow = model.Chapters[0].Summary[0];
    ASSERT_EQ(reportRow.Classes.size(), std::size(cases));

    DailyWindowOptions window;
    window.Window = *ParseDailyWindow(u"00:00-24:00");
    const auto longTerm = ComputeDailyWindowFigures(*rec, all, window);
    ASSERT_TRUE(longTerm);
    // Compared with itself, the recording must show the same class before and after.
    const auto comparison = CompareRecordings(*rec, *rec, all, CompareOptions());
    ASSERT_TRUE(comparison);
    ASSERT_EQ(comparison->Channels.size(), std::size(cases));
    const FileSummary summary = SummariseRecording(*rec, 1000);

    // Channels were added in table order, so k finds the same case in every result.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        std::array<double, 4> only{};
        // The whole share lies in one class: level1 expects {0, 0, 1, 0}.
        only[std::size_t(c.cls)] = 1;
        EXPECT_EQ(EvaluationLevel(c.code, c.value), c.cls) << c.name;
        EXPECT_EQ(summary.Channels[k].BandShare, only) << c.name;
        EXPECT_EQ(longTerm->Channels[k].All.ShareByLevel, only) << c.name;
        EXPECT_EQ(comparison->Channels[k].ClassBefore, c.cls) << c.name;
        EXPECT_EQ(comparison->Channels[k].ClassAfter, c.cls) << c.name;
        EXPECT_EQ(reportRow.Classes[k], c.cls) << c.name;

        const HeatMapGrid grid = *ComputeHeatMap(*rec, int(k));
        const QSize size = HeatMapDefaultSize(grid);
        QImage img(size, QImage::Format_RGB32);
        QPainter p(&img);
        PaintHeatMap(p, QRect(QPoint(0, 0), size), grid, *rec->Channels[k], HeatMapValue::Maximum);
        // Font metrics need an active painter, so the layout is made before the painter ends.
        const HeatMapLayout layout(QRect(QPoint(0, 0), size), grid, p.fontMetrics());
        p.end();
        EXPECT_EQ(img.pixelColor(layout.Cell(0, 10).topLeft() + QPoint(2, 2)), EvaluationBandColor(c.cls)) << c.name;
    }
}
