// The viewer's "Create report…": the dialog's choices reach the PDF.
#include "guitest.h"
#include "testutil.h"

#include "viewer/qumaform.h"
#include "viewer/reportform.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kav::TQUMAForm;

TEST(Report, DialogChoicesWriteThePdf) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), 2, 200);
    v.Recording().Comments.push_back({QStringLiteral("CLamp on the desk"), kav::TRect::None(), 100});
    v.Recording().ViewFrom = 20;
    v.Recording().ViewTo = 180;
    v.RebuildChannelTree();
    ASSERT_TRUE(v.M_Datei->actions().contains(v.A_Report));

    const QString out = dir.filePath(QStringLiteral("survey"));
    prompts.openNames = {QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx"), QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM")};
    prompts.saveNames = {out};
    kav::TReportOptions chosen;
    kavtest::AnswerNextModal([&chosen](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_DOUBLE_EQ(form->DelaySpin->value(), -3);
        EXPECT_DOUBLE_EQ(form->DurationSpin->value(), 2.9);
        form->GpxButton->click();
        form->MultiPointAddButton->click();
        form->OutputButton->click();
        form->StatisticsBox->setChecked(false);
        form->DelaySpin->setValue(-1);
        chosen = form->Options();
        form->accept();
    });
    v.A_Report->trigger();

    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_FALSE(chosen.Sections.Statistics);
    EXPECT_TRUE(chosen.Sections.Graph);
    EXPECT_DOUBLE_EQ(chosen.Delay, -1);
    EXPECT_EQ(chosen.GpxFile, QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx"));
    EXPECT_EQ(chosen.MultiPointFiles, QStringList{QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM")});
    QFile pdf(out + QStringLiteral(".pdf"));  // the suffix is added
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(v.StatusBar1->currentMessage(), QStringLiteral("written: ") + out + QStringLiteral(".pdf"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(v.Recording().ViewFrom, 20);
    EXPECT_EQ(v.Recording().ViewTo, 180);

    // A file that cannot be read is named in a message and nothing is written.
    const QString second = dir.filePath(QStringLiteral("second.pdf"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        form->GpxEdit->setText(dir.filePath(QStringLiteral("gone.gpx")));
        form->OutputEdit->setText(second);
        form->accept();
    });
    v.A_Report->trigger();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("gone.gpx"))) << prompts.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(second));
}
