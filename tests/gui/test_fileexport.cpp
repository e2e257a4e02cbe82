// The windows' exports to files: the viewer's pictures and values, the multi-point charts.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/multipoint/qumampform.h"
#include "gui/viewer/exportvaluesform.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kav::TQUMAForm;

namespace {

using kavtest::ReadAll;

}  // namespace

TEST(FileExport, ViewerPicturesInEachFormatAndTheScaleOfThePng) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 200);
    v.RebuildChannelTree();
    EXPECT_TRUE(kavtest::W(v).M_Datei->actions().contains(kavtest::W(v).A_ExportValues));

    const QString svg = dir.filePath(QStringLiteral("graph.svg")), pdf = dir.filePath(QStringLiteral("histo.pdf")),
                  png = dir.filePath(QStringLiteral("all.png"));
    // One name per export, in the order of the four triggers below. The last has an ending that is
    // not supported and must lead to a message.
    prompts.saveNames = {svg, pdf, png, dir.filePath(QStringLiteral("all.gif"))};
    // Only one answer is queued because only the PNG asks for a scale; the SVG and the PDF are
    // written without a question.
    prompts.inputs.push_back([](QString& t) {
        t = QStringLiteral("2");
        return true;
    });
    kavtest::W(v).A_ExportGraph->trigger();
    EXPECT_EQ(kavtest::W(v).StatusBar1->currentMessage(), QStringLiteral("written: ") + svg);
    kavtest::W(v).A_ExportHisto->trigger();
    EXPECT_EQ(kavtest::W(v).StatusBar1->currentMessage(), QStringLiteral("written: ") + pdf);
    kavtest::W(v).A_ExportAll->trigger();
    kavtest::W(v).A_ExportAll->trigger();
    EXPECT_EQ(kavtest::W(v).StatusBar1->currentMessage(), QStringLiteral("written: ") + png);  // the failure wrote nothing
    EXPECT_TRUE(ReadAll(svg).contains("<svg"));
    EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF-"));
    // With the scale 2 entered above, this corresponds to a picture of 1500 x 1000 at scale 1.
    EXPECT_EQ(QImage(png).size(), QSize(3000, 2000));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral(".png, .svg or .pdf")));
    // Counts the files so that an empty all.gif left behind by the failed export would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(FileExport, ViewerValuesOfTheWholeRecordingWithTheChosenSeparators) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 3, 100);
    v.View().ChannelShown[2] = true;
    // The view is narrowed to a few samples so that the line count below can tell the whole
    // recording from the visible part.
    v.View().ViewFrom = 10;
    v.View().ViewTo = 20;
    v.RebuildChannelTree();
    const QString out = dir.filePath(QStringLiteral("values.csv"));
    prompts.saveNames = {out};
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* form = qobject_cast<kav::TExportValuesForm*>(w);
        ASSERT_NE(form, nullptr);
        form->AllRadio->setChecked(true);
        form->SeparatorBox->setCurrentIndex(1);  // tab
        form->DecimalBox->setCurrentIndex(1);    // point
        form->accept();
    });
    // The status bar and its button report themselves as visible only inside a window that is
    // shown, so the later checks need this.
    v.show();
    kavtest::W(v).A_ExportValues->trigger();
    // The status bar names the file, and its button hands the folder to the desktop.
    EXPECT_EQ(kavtest::W(v).StatusBar1->currentMessage(), QStringLiteral("written: ") + out);
    ASSERT_TRUE(kavtest::W(v).StatusBar1->isVisible());
    ASSERT_TRUE(kavtest::W(v).OpenFolderButton->isVisible());
    EXPECT_EQ(kavtest::W(v).OpenFolderButton->text(), QStringLiteral("Open folder"));
    kavtest::W(v).OpenFolderButton->click();
    // The folder is recorded by the prompts instead of being opened on the desktop. Both sides
    // have to be absolute paths to compare equal.
    EXPECT_EQ(prompts.openedFolders, QStringList{QDir(dir.path()).absolutePath()});
    kavtest::W(v).StatusBar1->clearMessage();
    // The bar shows only while it has a message, so clearing the text takes it away again.
    EXPECT_FALSE(kavtest::W(v).StatusBar1->isVisible());
    // The file's lines end in CR LF. Splitting at the pair also checks this, because bare line
    // feeds would leave a single piece.
    const QStringList lines = QString::fromUtf8(ReadAll(out)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 102);  // header, 100 samples, the empty rest after the last line break
    // Splitting at the tab confirms the separator chosen in the dialog; with another one the
    // header would stay in one piece.
    const QStringList header = lines[0].split(u'\t');
    ASSERT_EQ(header.size(), 4) << lines[0].toStdString();  // time, the two shown channels, comments
    EXPECT_EQ(header[0], QStringLiteral("Time"));
    EXPECT_EQ(header[3], QStringLiteral("Comment"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST(FileExport, MultiPointChartsAsFiles) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    kav::TMPDataSetList sets;
    // The last value differs per set, from 9 for K0 to 12 for K3, so the charts are not all alike.
    // It is written as 9.0 + k because an int that is not a constant may not be narrowed to double
    // inside braces.
    for (int k = 0; k < 4; ++k)
        sets.push_back(kav::MakeMPDataSet(QStringLiteral("K%1 [nT]").arg(k), 'B', {1, 2, 3, 4, 5, 6, 7, 8, 9.0 + k}));
    kav::TQumaMPForm f(QStringLiteral("Wertetabelle"), std::move(sets));
    EXPECT_TRUE(f.MDatei->actions().contains(f.GraphenExportierenA));
    EXPECT_TRUE(f.GraphPopup->actions().contains(f.einzGrExportierenPU));
    const QString all = dir.filePath(QStringLiteral("all.svg")), one = dir.filePath(QStringLiteral("one.png"));
    prompts.saveNames = {all, one};
    // Returns true without touching the text, which accepts the proposed scale. Only the PNG uses
    // this answer, so it is still there after the SVG.
    prompts.inputs.push_back([](QString&) { return true; });
    f.GraphenExportierenA->trigger();
    EXPECT_EQ(f.statusBar()->currentMessage(), QStringLiteral("written: ") + all);
    // Charts are counted from 0, so this exports the fourth one, K3.
    f.einzgrexportierenClick(3);
    EXPECT_EQ(f.statusBar()->currentMessage(), QStringLiteral("written: ") + one);
    const QByteArray svg = ReadAll(all);
    // Accepts the name either right before the closing tag or right after an opening one, so the
    // check doesn't depend on how the SVG writer arranges the text element.
    EXPECT_TRUE(svg.contains("K3 [nT]</text>") || svg.contains(">K3 [nT]")) << "names as text";
    EXPECT_EQ(QImage(one).size(), QSize(500, 500));
}

// A row per period chosen in the dialog: the period's start and each shown channel's minimum,
// mean and maximum.
TEST(FileExport, ViewerValuesByPeriods) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 100);
    v.RebuildChannelTree();
    const QString out = dir.filePath(QStringLiteral("periods.csv"));
    prompts.saveNames = {out};
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* form = qobject_cast<kav::TExportValuesForm*>(w);
        ASSERT_NE(form, nullptr);
        form->AllRadio->setChecked(true);
        // Makes sure that index 5 used below exists and is the last entry.
        ASSERT_EQ(form->PeriodBox->count(), 6);
        // With its row of periods the dialog still fits a screen of 800 x 600 with a frame.
        EXPECT_LE(form->sizeHint().width(), 780);
        EXPECT_LE(form->sizeHint().height(), 540);
        form->PeriodBox->setCurrentIndex(5);  // an hour
        form->accept();
    });
    v.show();
    kavtest::W(v).A_ExportValues->trigger();
    // Empty parts are skipped here, so the line break at the end of the file adds no extra line,
    // unlike in the test of the single values.
    const QStringList lines = QString::fromUtf8(ReadAll(out)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // One row per sample would give 101 lines with the header. Fewer means that samples were
    // really combined into periods.
    EXPECT_LT(lines.size(), 101);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" min")) && lines[0].contains(QStringLiteral(" mean")) &&
                lines[0].contains(QStringLiteral(" max")))
        << lines[0].toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}
