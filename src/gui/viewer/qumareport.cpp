// The viewer's survey report: the dialog's choices, then the PDF or ODT written with a progress window.
#include "gui/viewer/qumaform.h"

#include "core/report/surveyrun.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/mnemonics.h"
#include "gui/app/progressform.h"
#include "gui/app/prompts.h"
#include "render/report.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/reportform.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

namespace kav {

void TQUMAForm::CreateReport() {
    A_Report = MakeAction("A_Report", QStringLiteral("Datei"), Tr(TextId::CreateReportCommand));
    // After the file exports, before the separator above Quit.
    const QList<QAction*> actions = M_Datei->actions();
    const qsizetype i = actions.indexOf(A_ExportValues);
    M_Datei->insertAction(i >= 0 && i + 1 < actions.size() ? actions[i + 1] : A_Quit, A_Report);
    connect(A_Report, &QAction::triggered, this, &TQUMAForm::A_ReportExecute);
}

void TQUMAForm::A_ReportExecute() {
    if (m_rec.SampleCount() < 2 || m_busy) return;
    TSurvey survey;
    QString surveyFile = m_surveyFile;
    if (!surveyFile.isEmpty()) {
        try {
            survey = ReadSurveyFile(surveyFile);
        } catch (const KavError& e) {
            // The dialog starts as for a new survey; the file stays as it was until saved.
            Prompts().ShowMessage(this, e.message());
            surveyFile.clear();
        }
    }
    TReportForm form(this, m_rec, m_view, survey, surveyFile);
    form.SetRecordingEnd(m_rec.TimeAxis.back());
    if (form.exec() != QDialog::Accepted) return;
    form.RememberFields();
    TSurvey chosen = form.Survey();
    TReportOptions o;
    SurveyReportInput(chosen, o);
    o.Graph.showEdges = A_Edge->isChecked();
    o.Graph.whiteBackground = A_schraffierung->isChecked();
    o.Graph.buttonFace = palette().color(QPalette::Button);
    o.Graph.windowText = palette().color(QPalette::WindowText);
    chosen.Edges = o.Graph.showEdges;
    chosen.White = o.Graph.whiteBackground;
    AddComparisonToReport(o);
    const QString path = form.OutputFile();

    m_busy = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TProgressForm progress(this);
    progress.setWindowTitle(WithoutMnemonic(A_Report->text()));
    progress.SetTask(path);
    progress.show();
    progress.Update(0);
    o.Progress = [&progress](int done, int total) {
        progress.Update(double(done) / std::max(1, total));
        return true;
    };
    QString error;
    {
        // The report in the client's language; the window keeps the user's.
        const int language = CurrentLanguage();
        SetCurrentLanguage(form.ReportLanguage());
        error = WriteSurveyReport(SurveyReportRecordings(chosen, form.RecordingViews()), o, path);
        SetCurrentLanguage(language);
    }
    progress.hide();
    QGuiApplication::restoreOverrideCursor();
    m_busy = false;
    if (!error.isEmpty()) {
        Prompts().ShowMessage(this, error);
        return;
    }
    ShowWritten(path);
    if (const QString file = form.SurveyFile(); !file.isEmpty()) {
        chosen.Outputs = QStringList{QFileInfo(path).absoluteFilePath()};
        try {
            WriteSurveyFile(chosen, file);
            SetSurveyFile(QFileInfo(file).absoluteFilePath());
        } catch (const KavError& e) {
            Prompts().ShowMessage(this, e.message());
        }
    }
    // The consultant reads the report before it goes out: offer to open it where it was written.
    if (Prompts().Confirm(this, WithoutMnemonic(A_Report->text()),
                          Tr(TextId::ReportWrittenOpenIt).arg(QDir::toNativeSeparators(path))))
        Prompts().OpenFolder(this, path);
}

}  // namespace kav
