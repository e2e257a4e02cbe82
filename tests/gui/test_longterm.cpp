// The viewer's long-term windows: the figures over a daily window per shown channel, following
// the recording; the week picture of a channel, copied as a picture.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/model/datetime.h"
#include "gui/multipoint/mpcompareform.h"
#include "gui/multipoint/qumampform.h"
#include "gui/viewer/compareform.h"
#include "gui/viewer/heatmapform.h"
#include "gui/viewer/longtermform.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// Three days from Monday noon at one sample a minute: K0 in nT (300 from 23:00 to 06:00, else 15),
// K1 in Hz.
void ThreeDaysInto(TRecording& rec, TViewState& view, double factor) {
    kavtest::FillRecording(rec, view, 2, 3 * 1440, QStringLiteral("Bf"));
    const TDateTime start = EncodeDateTime({2024, 1, 15, 12, 0, 0, 0});
    for (int c = 0; c < 2; ++c) {
        auto w = rec.Channels[std::size_t(c)]->WriteSamples();
        for (int i = 0; i < 3 * 1440; ++i) {
            rec.TimeAxis[std::size_t(i)] = start + i / 1440.0;
            const int hour = (12 + i / 60) % 24;
            if (c == 0) w.Values()[std::size_t(i)] = float(factor * (hour >= 23 || hour < 6 ? 300 : 15));
            else w.Values()[std::size_t(i)] = float(factor * w.Values()[std::size_t(i)]);
        }
    }
}

void ThreeDays(TQUMAForm& v) { ThreeDaysInto(v.Recording(), v.View(), 1.0); }

}  // namespace

TEST(LongTermForm, FiguresPerNightFollowTheSettingsAndTheShownChannels) {
    TQUMAForm v;
    ThreeDays(v);
    v.RebuildChannelTree();
    kavtest::W(v).A_LongTerm->trigger();
    TLongTermForm* f = kavtest::W(v).LongTermForm;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    ASSERT_TRUE(f->Figures());
    ASSERT_EQ(f->Tabs->count(), 1);  // only K0 is shown
    auto* table = f->Tabs->widget(0)->findChild<QTableWidget*>(QStringLiteral("Table"));
    ASSERT_NE(table, nullptr);
    // Monday and Tuesday nights in full, Wednesday's until the end at 11:59 the next morning.
    EXPECT_EQ(table->rowCount(), 3 + 1);
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("8.00"));
    EXPECT_EQ(f->Figures()->Channels[0].All.Maximum, 300);
    EXPECT_DOUBLE_EQ(f->Figures()->Channels[0].All.ShareByLevel[2], 7.0 / 8);  // 300 nT from 23:00
    const QString text = f->TablesText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("K0\t22:00-06:00\r\nNight\t"))) << text.toStdString();
    f->CopyTableClick();
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // The working day holds only the 15 nT; the preset box follows times typed in.
    f->PresetBox->setCurrentIndex(1);
    Q_EMIT f->PresetBox->activated(1);
    EXPECT_EQ(f->Figures()->Window.FromMinute, 8 * 60);
    EXPECT_EQ(f->Figures()->Channels[0].All.Maximum, 15);
    f->FromEdit->setTime(QTime(9, 0));
    EXPECT_EQ(f->PresetBox->currentIndex(), 3);
    f->Compute();
    EXPECT_EQ(f->Figures()->Window.FromMinute, 9 * 60);

    // A wrong level says why and shows no figures.
    f->LevelsEdit->setText(QStringLiteral("200; x"));
    f->Compute();
    EXPECT_FALSE(f->Figures());
    EXPECT_TRUE(f->NoteLabel->text().contains(QStringLiteral("\"x\""))) << f->NoteLabel->text().toStdString();
    // The same time twice is a whole day from it; every sample is in one of its days.
    f->LevelsEdit->setText(QStringLiteral("200"));
    f->ToEdit->setTime(QTime(9, 0));
    f->Compute();
    ASSERT_TRUE(f->Figures());
    EXPECT_EQ(f->Figures()->Channels[0].All.Samples, 3 * 1440);
    f->FromEdit->setTime(QTime(0, 0));
    f->ToEdit->setTime(QTime(0, 0));  // the whole day
    f->Compute();
    ASSERT_TRUE(f->Figures());
    EXPECT_EQ(f->Figures()->Window.ToMinute, 24 * 60);
    EXPECT_EQ(f->Figures()->Channels[0].All.Levels, (std::vector<double>{20, 100, 200, 500}));

    // Showing K1 adds its tab with the repaint; a channel without levels has no class columns.
    v.View().ChannelShown[1] = true;
    v.RepaintGraph_();
    ASSERT_EQ(f->Tabs->count(), 2);
    auto* second = f->Tabs->widget(1)->findChild<QTableWidget*>(QStringLiteral("Table"));
    auto* first = f->Tabs->widget(0)->findChild<QTableWidget*>(QStringLiteral("Table"));
    EXPECT_EQ(first->columnCount() - second->columnCount(), 4 + 3);  // four shares, three levels of nT
    v.View().HideAll();
    v.RepaintGraph_();
    EXPECT_EQ(f->Tabs->count(), 0);
    EXPECT_FALSE(f->NoteLabel->text().isEmpty());
}

TEST(HeatMapForm, ShowsTheChosenChannelsDaysAndCopiesThePicture) {
    TQUMAForm v;
    ThreeDays(v);
    v.RebuildChannelTree();
    kavtest::W(v).A_HeatMap->trigger();
    THeatMapForm* f = kavtest::W(v).HeatMapForm;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Grid());
    EXPECT_EQ(f->Channel(), 0);
    EXPECT_EQ(f->Grid()->Days.size(), 4u);  // Monday noon to Thursday noon
    EXPECT_EQ(f->Grid()->Rows[0][11].Count, 0);
    EXPECT_EQ(f->Grid()->Rows[1][3].Maximum, 300);
    f->CopyClick();
    const QImage img = QApplication::clipboard()->image();
    EXPECT_EQ(img.size(), f->PictureBox->size());
    f->ChannelBox->setCurrentIndex(1);
    Q_EMIT f->ChannelBox->activated(1);
    EXPECT_EQ(f->Grid()->Rows[1][3].Maximum, 18);  // K1 as filled: 2 * (j % 10)
}

// The other recording is the open one at twice its values: the reduction of every figure is 50 %.
TEST(CompareForm, ASecondRecordingOverTheFirstWithItsTableAndBoxes) {
    TQUMAForm v;
    ThreeDays(v);
    v.RebuildChannelTree();
    v.Loader = [](TRecording& rec, const QString& name, const LoadProgress&) {
        TViewState readerView;  // a reader holds no view
        ThreeDaysInto(rec, readerView, 2.0);
        rec.DocumentFileName = name;
        return LoadResult{LoadOutcome::Loaded, {}};
    };
    ASSERT_TRUE(v.CompareWith(QStringLiteral("/tmp/before.txt")));
    ASSERT_TRUE(v.Comparison && v.Comparison->Result);
    const RecordingComparison& r = *v.Comparison->Result;
    ASSERT_EQ(r.Channels.size(), 2u);
    EXPECT_DOUBLE_EQ(r.Channels[0].Reduction[CmpMaximum], 50);
    EXPECT_DOUBLE_EQ(r.Channels[0].Reduction[CmpMedian], 50);
    ASSERT_NE(kavtest::W(v).CompareForm, nullptr);
    EXPECT_TRUE(kavtest::W(v).CompareForm->isVisible());
    EXPECT_EQ(kavtest::W(v).CompareForm->Table->rowCount(), 2);
    EXPECT_TRUE(kavtest::W(v).CompareForm->TableText().contains(QStringLiteral("50.0 %")));

    // The graph draws the other recording over the view; the box of a paired channel compares.
    v.RepaintGraph_();
    EXPECT_EQ(v.Comparison->Overlay.Pairs.size(), 2u);
    EXPECT_TRUE(v.Comparison->ViewStats[0].Valid);
    EXPECT_DOUBLE_EQ(v.Comparison->ViewStats[0].Stats.Maximum, 600);

    // The nights' window: only the heater's hours, 600 against 300.
    kavtest::W(v).CompareForm->AlignBox->setCurrentIndex(2);
    Q_EMIT kavtest::W(v).CompareForm->AlignBox->activated(2);
    EXPECT_EQ(v.Comparison->Result->Options.Align, CompareAlign::Window);
    EXPECT_DOUBLE_EQ(v.Comparison->Result->Channels[0].BeforeFigures.Minimum, 30);

    // The other one as after: the values rose, the reduction is negative.
    kavtest::W(v).CompareForm->RoleBox->setCurrentIndex(1);
    Q_EMIT kavtest::W(v).CompareForm->RoleBox->activated(1);
    EXPECT_DOUBLE_EQ(v.Comparison->Result->Channels[0].Reduction[CmpMaximum], -100);

    kavtest::W(v).CompareForm->EndButton->click();
    EXPECT_EQ(v.Comparison, nullptr);
    EXPECT_FALSE(kavtest::W(v).CompareForm->isVisible());
}

TEST(MPCompareForm, TwoMeasurementsOfAPlacePerQuantityAndPoint) {
    QTemporaryDir dir;
    const QString demo = QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM");
    QFile in(demo);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray halved;
    const QList<QByteArray> lines = in.readAll().split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QList<QByteArray> f = lines[n].split(';');
        for (qsizetype i = 2; n > 0 && i < f.size(); ++i) {
            bool ok = false;
            const double v = QByteArray(f[i]).replace(',', '.').toDouble(&ok);
            if (ok) f[i] = QByteArray::number(v / 2, 'g', 9).replace('.', ',');
        }
        halved += f.join(';') + (n + 1 < lines.size() ? "\n" : "");
    }
    const QString after = kavtest::WriteFile(dir, QStringLiteral("after.4PM"), halved);
    TQumaMPForm* window = TQumaMPForm::OpenFileWindow(after);
    ASSERT_NE(window, nullptr);
    TMPCompareForm* form = window->CompareWithFile(demo);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Comparison().Quantities.size(), 6u);
    for (const QuantityComparison& q : form->Comparison().Quantities) {
        ASSERT_EQ(q.Points.size(), 4u);
        for (const PointComparison& p : q.Points) EXPECT_NEAR(p.Reduction, 50, 1e-6) << q.Name.toStdString();
    }
    EXPECT_EQ(form->Table->rowCount(), 6 * 4);
    EXPECT_EQ(form->Table->item(0, 0)->text(), QStringLiteral("X [nT]"));  // the unit once
    form->RoleBox->setCurrentIndex(1);
    Q_EMIT form->RoleBox->activated(1);
    EXPECT_NEAR(form->Comparison().Quantities[0].Points[0].Reduction, -100, 1e-6);
    kavtest::ScriptedPrompts prompts;
    EXPECT_FALSE(window->CompareWithFile(dir.filePath(QStringLiteral("missing.4PM"))));
    EXPECT_EQ(prompts.messages.size(), 1);
    window->close();
}
