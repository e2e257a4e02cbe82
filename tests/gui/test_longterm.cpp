// The viewer's long-term windows: the figures over a daily window per shown channel, following
// the recording; the week picture of a channel, copied as a picture.
#include "tests/gui/guitest.h"

#include "core/model/datetime.h"
#include "gui/viewer/heatmapform.h"
#include "gui/viewer/longtermform.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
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
void ThreeDays(TQUMAForm& v) {
    TRecording& rec = v.Recording();
    kavtest::FillRecording(rec, v.View(), 2, 3 * 1440, QStringLiteral("Bf"));
    const TDateTime start = EncodeDateTime({2024, 1, 15, 12, 0, 0, 0});
    auto w = rec.Channels[0]->WriteSamples();
    for (int i = 0; i < 3 * 1440; ++i) {
        rec.TimeAxis[std::size_t(i)] = start + i / 1440.0;
        const int hour = (12 + i / 60) % 24;
        w.Values()[std::size_t(i)] = hour >= 23 || hour < 6 ? 300 : 15;
    }
}

}  // namespace

TEST(LongTermForm, FiguresPerNightFollowTheSettingsAndTheShownChannels) {
    TQUMAForm v;
    ThreeDays(v);
    v.RebuildChannelTree();
    v.A_LongTerm->trigger();
    TLongTermForm* f = v.LongTermForm;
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

    // Wrong settings say why and show no figures.
    f->LevelsEdit->setText(QStringLiteral("200; x"));
    f->Compute();
    EXPECT_FALSE(f->Figures());
    EXPECT_TRUE(f->NoteLabel->text().contains(QStringLiteral("\"x\""))) << f->NoteLabel->text().toStdString();
    f->LevelsEdit->setText(QStringLiteral("200"));
    f->ToEdit->setTime(QTime(9, 0));
    f->Compute();
    EXPECT_FALSE(f->Figures());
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
    v.A_HeatMap->trigger();
    THeatMapForm* f = v.HeatMapForm;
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
