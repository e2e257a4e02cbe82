// The viewer's "Create report…": the dialog's choices reach the PDF or the ODT.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/viewer/qumaform.h"
#include "gui/viewer/reportform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kav::TQUMAForm;

// Runs the report action three times on one viewer: a PDF, an ODT and a failure. The dialog is
// modal, so trigger() returns only after it has closed; each callback that fills it in must be
// registered before the trigger.
TEST(Report, DialogChoicesWriteThePdf) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 200);
    v.Recording().DocumentFileName = dir.filePath(QStringLiteral("walk.txt"));
    v.Recording().Comments.Add(QStringLiteral("CLamp on the desk"), 100);
    v.View().ViewFrom = 20;
    v.View().ViewTo = 180;
    // The recording was filled directly rather than by loading a file, so the channel tree has to
    // be rebuilt by hand.
    v.RebuildChannelTree();
    ASSERT_TRUE(kavtest::W(v).M_Datei->actions().contains(kavtest::W(v).A_Report));

    const QString out = dir.filePath(QStringLiteral("survey"));
    QImage logoImage(300, 100, QImage::Format_RGB32);
    logoImage.fill(Qt::darkBlue);
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logoImage.save(logo));
    // The names are handed out in the order the dialog's buttons are clicked below: the GPX track,
    // the multi-point file, then the logo.
    prompts.openNames = {QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx"), QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM"), logo};
    prompts.saveNames = {out};
    prompts.confirmAnswers = {false, false};  // "Report written: …  Open it now?" twice: No
    kav::TReportOptions chosen;
    kavtest::AnswerNextModal([&chosen, &dir](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        // The cast gives null if some other window came up. ASSERT then leaves just this callback,
        // not the test.
        ASSERT_NE(form, nullptr);
        // The defaults have to be checked before any field is changed.
        EXPECT_DOUBLE_EQ(form->DelaySpin->value(), -3);
        EXPECT_EQ(form->OutputEdit->text(), dir.filePath(QStringLiteral("walk.pdf"))) << "beside the log";
        EXPECT_TRUE(form->GpxEdit->text().isEmpty());
        EXPECT_DOUBLE_EQ(form->DurationSpin->value(), 2.9);
        form->GpxButton->click();
        form->MultiPointAddButton->click();
        EXPECT_TRUE(form->LogoEdit->text().isEmpty());
        form->LogoButton->click();
        form->OutputButton->click();
        // One section is switched off and the graph left alone, to show later that the boxes reach
        // the options independently.
        form->StatisticsBox->setChecked(false);
        EXPECT_TRUE(form->PlaceWindowRadio->isChecked());
        EXPECT_TRUE(form->ConsultantEdit->text().isEmpty());
        form->FixedWindowRadio->setChecked(true);
        form->DelaySpin->setValue(-1);
        form->ClientEdit->setText(QStringLiteral("Familie Muster"));
        form->ConsultantEdit->setText(QStringLiteral("A. Berater"));
        form->RemarksEdit->setPlainText(QStringLiteral("Windows closed"));
        // The instrument: a due date before the recording (5 March 2012) is named at once.
        EXPECT_TRUE(form->CalibrationWarningLabel->isHidden());
        form->DeviceEdit->setText(QStringLiteral("NFA 1000"));
        form->SerialEdit->setText(QStringLiteral("A-123"));
        form->CalibratedEdit->setDate(QDate(2011, 3, 1));
        form->CalibrationDueEdit->setDate(QDate(2012, 3, 4));
        // isHidden() tells whether the label itself was hidden, while isVisible() would also
        // depend on its parents being shown.
        EXPECT_FALSE(form->CalibrationWarningLabel->isHidden());
        EXPECT_TRUE(form->CalibrationWarningLabel->text().startsWith(QStringLiteral("walk.txt: recorded on ")))
            << form->CalibrationWarningLabel->text().toStdString();
        // The limit is exact: due on 4 March, a day before the recording, warns; due on 5 March,
        // the same day, does not.
        form->CalibrationDueEdit->setDate(QDate(2012, 3, 5));
        EXPECT_TRUE(form->CalibrationWarningLabel->isHidden()) << "due on the recording's day";
        // Index 2 must stay the Icnirp2010 entry, which is checked below; reordering the combo box
        // breaks this test.
        form->ReferenceCombo->setCurrentIndex(2);
        // Copied before the dialog is accepted, so the checks after the trigger do not need the
        // form any more.
        chosen = form->Options();
        form->accept();
    });
    kavtest::W(v).A_Report->trigger();

    // Checked first because a failed report would show up here, and its text explains the failures
    // that follow.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    ASSERT_EQ(prompts.confirmTexts.size(), 1);
    EXPECT_TRUE(prompts.confirmTexts[0].startsWith(QStringLiteral("Report written: ") +
                                                   QDir::toNativeSeparators(out + QStringLiteral(".pdf"))));
    EXPECT_FALSE(chosen.Sections.Statistics);
    EXPECT_TRUE(chosen.Sections.Graph);
    EXPECT_DOUBLE_EQ(chosen.Delay, -1);
    EXPECT_TRUE(chosen.FixedWindow);
    EXPECT_EQ(chosen.Client, QStringLiteral("Familie Muster"));
    EXPECT_EQ(chosen.Remarks, QStringLiteral("Windows closed"));
    EXPECT_EQ(chosen.GpxFile, QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx"));
    EXPECT_EQ(chosen.MultiPointFiles, QStringList{QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM")});
    EXPECT_EQ(chosen.LogoFile, logo);
    EXPECT_EQ(chosen.Instrument.Device, QStringLiteral("NFA 1000"));
    EXPECT_EQ(chosen.Instrument.Calibrated, QDate(2011, 3, 1));
    EXPECT_EQ(chosen.Instrument.CalibrationDue, QDate(2012, 3, 5));
    // This field was never filled in, so it has to arrive empty rather than with some default
    // text.
    EXPECT_TRUE(chosen.Instrument.Uncertainty.isEmpty());
    EXPECT_EQ(chosen.Reference, kav::TReportReference::Icnirp2010);
    QFile pdf(out + QStringLiteral(".pdf"));  // the suffix is added
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF begins with this signature; the rest of the content is not examined here.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(kavtest::W(v).StatusBar1->currentMessage(), QStringLiteral("written: ") + out + QStringLiteral(".pdf"));
    // A null pointer means that no override cursor, such as a wait cursor, is left on the
    // application's stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Choosing a fixed window for the report must not move the range that the viewer itself shows.
    EXPECT_EQ(v.View().ViewFrom, 20);
    EXPECT_EQ(v.View().ViewTo, 180);

    // The consultant, the logo, the instrument and the reference come back in the next report's
    // dialog; an .odt name writes
    // OpenDocument text.
    const QString odt = dir.filePath(QStringLiteral("survey.odt"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ConsultantEdit->text(), QStringLiteral("A. Berater"));
        EXPECT_EQ(form->LogoEdit->text(), logo);
        EXPECT_EQ(form->Options().Instrument.Serial, QStringLiteral("A-123"));
        EXPECT_EQ(form->Options().Instrument.CalibrationDue, QDate(2012, 3, 5));
        EXPECT_EQ(form->ReferenceCombo->currentIndex(), 2);
        // The client is not carried over to the next report, unlike the consultant, while the
        // track is kept for the log it was chosen for.
        EXPECT_TRUE(form->ClientEdit->text().isEmpty());
        EXPECT_EQ(form->GpxEdit->text(), QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx")) << "this log's track";
        // Typed straight into the field, so no save dialog opens and no further save name is
        // needed. The .odt suffix must stay as typed, without .pdf being added.
        form->OutputEdit->setText(odt);
        EXPECT_EQ(form->OutputFile(), odt);
        form->accept();
    });
    kavtest::W(v).A_Report->trigger();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    QFile odtFile(odt);
    ASSERT_TRUE(odtFile.open(QIODevice::ReadOnly));
    // An ODT file is a ZIP archive, and those start with the letters PK.
    EXPECT_TRUE(odtFile.readAll().startsWith("PK"));

    // One question for each report written so far, which uses up both queued answers.
    EXPECT_EQ(prompts.confirmTexts.size(), 2);

    // A file that cannot be read is named in a message and nothing is written (and nothing offered).
    const QString second = dir.filePath(QStringLiteral("second.pdf"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        // This track was never created, so reading it has to fail.
        form->GpxEdit->setText(dir.filePath(QStringLiteral("gone.gpx")));
        form->OutputEdit->setText(second);
        form->accept();
    });
    kavtest::W(v).A_Report->trigger();
    // The first message of the whole test, since both earlier reports left the list empty.
    ASSERT_EQ(prompts.messages.size(), 1);
    // Unchanged from before: a failed report does not offer to open anything.
    EXPECT_EQ(prompts.confirmTexts.size(), 2);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("gone.gpx"))) << prompts.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(second));
}
