// The viewer's exports: the value table, the KML export and the GSM placeholder.
#include "gui/viewer/qumaform.h"

#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "core/gps/kmlexport.h"
#include "gui/multipoint/qumampform.h"
#include "core/text/messages.h"
#include "gui/viewer/gpsexportform.h"
#include "gui/viewer/werttabform.h"
#include "gui/app/outputprompt.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>

namespace kav {

void TQUMAForm::CreateExports() {
    connect(A_Wertetabelle, &QAction::triggered, this, &TQUMAForm::A_WertetabelleExecute);
    connect(A_KMLerzeugen2, &QAction::triggered, this, &TQUMAForm::A_KMLerzeugen2Execute);
    connect(A_GSMeinlesen, &QAction::triggered, this, &TQUMAForm::A_GSMeinlesenExecute);
}

void TQUMAForm::A_WertetabelleExecute() {
    // The table window is created on first use and then reused, so the callback is set only once.
    if (!ValueTableForm) {
        ValueTableForm = new TWerttabF(this, this);
        // The multi-point button: a new window of its own, filled with one data set per shown
        // channel; it lives until the user closes it, independent of the table.
        ValueTableForm->OpenMultiPoint = [](const std::vector<TTablePointSet>& sets) {
            // Has no parent, so closing the viewer's table does not take it along; the attribute
            // below frees it when the user closes it.
            auto* form = new TQumaMPForm();
            form->setAttribute(Qt::WA_DeleteOnClose);
            // The returned list lives until the loop ends, so its sets can be moved out instead of
            // copied.
            for (auto& ds : MultiPointDataSets(sets)) form->AddDataSet(std::move(ds));
            form->Arrange();
            form->show();
        };
    }
    ValueTableForm->Viewer = this;
    // Rebuilt on each call, so a table window left open also follows the present recording.
    ValueTableForm->BuildTable();
    ValueTableForm->show();
    // show() does nothing for a window already visible, so it is also brought to the front and
    // given the focus.
    ValueTableForm->raise();
    ValueTableForm->activateWindow();
}

// Goes from track to dialog to file, and leaving at any step before the end writes nothing.
void TQUMAForm::A_KMLerzeugen2Execute() {
    const QFileInfo document(m_rec.DocumentFileName);
    TPosDaten pos(document.fileName());
    // The track last used with this log is offered first (selected in its folder), else the log's folder.
    const QString lastGpx = RememberedGpxOf(m_rec.DocumentFileName);
    const QString gpx = Prompts().OpenFileName(this, Msg(MsgId::CreateKML), {QStringLiteral("GPX (*.GPX *.gpx)")},
                                               !lastGpx.isEmpty()                 ? lastGpx
                                               : m_rec.DocumentFileName.isEmpty() ? QString()
                                                                                  : document.absolutePath());
    if (gpx.isEmpty()) return;
    try {
        pos.LoadGPX(gpx);
    } catch (const KavError& e) {
        Prompts().ShowMessage(this, e.message());
        return;
    }
    // With fewer than two points there is no stretch of track to export, and the command ends
    // without a message.
    if (pos.TrackPoints.size() < 2) return;

    TGPS_ExportF dialog(this);
    dialog.AudioTimes = AudioStartTimes(m_rec);
    // The dialog keeps only a pointer; pos is declared before it and so outlives it.
    dialog.PosDaten = &pos;
    // Swaps the last three characters and keeps the dot: "walk.gpx" becomes "walk.kml".
    dialog.FileNameEdit->setText(gpx.left(gpx.size() - 3) + QStringLiteral("kml"));
    // front() and back() are undefined on an empty time axis, so without samples the dialog keeps
    // its own start and end.
    if (m_rec.SampleCount() > 0) {
        dialog.StartTime = m_rec.TimeAxis.front();
        dialog.EndTime = m_rec.TimeAxis.back();
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // Remembered only after the dialog is accepted, so cancelling keeps the earlier track as the
    // next offer.
    RememberGpxOf(m_rec.DocumentFileName, gpx);

    TKmlSettings s;
    s.AllChannels = dialog.getAlleKanaele();
    s.Scaling = dialog.GetSkalierung();
    s.ValueChoice = dialog.GetWertauswahl();
    s.TimeStep = dialog.GetZeitschritt();
    s.TimeDifference = dialog.GetZeitverschiebung();
    // Trimmed, as blanks around a typed name would become part of the file name.
    const QString target = dialog.FileNameEdit->text().trimmed();
    if (!OutputAllowed(this, target, {m_rec.DocumentFileName, gpx})) return;
    try {
        SaveKml(pos, m_rec, m_view, s, target);
        // Reached only when SaveKml did not throw, so a failed export shows just the error.
        ShowWritten(target);
    } catch (const KavError& e) {
        Prompts().ShowMessage(this, e.message());
    }
}

// Only asks for a name and shows it in a message; no file is read and the recording stays
// unchanged.
void TQUMAForm::A_GSMeinlesenExecute() {
    const QString name = Prompts().OpenFileName(this, QString(), {});
    if (name.isEmpty()) return;
    const QString dir = m_rec.DocumentFileName.isEmpty() ? QString() : QFileInfo(m_rec.DocumentFileName).path() + u'/';
    Prompts().ShowMessage(this, dir + u'/' + name);
}

}  // namespace kav
