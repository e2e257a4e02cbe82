// The viewer's surveys: File ▸ Open survey…, the recent surveys, and a survey in a log's folder
// offered when the log is opened.
#include "gui/viewer/qumaform.h"

#include "core/base/filename.h"
#include "core/report/surveyrun.h"
#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "gui/viewer/qumawidgets.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

namespace kav {

namespace {

// A folder of a card or a share can hold many files: only so many surveys are read there.
constexpr int kMaxSurveysLookedAt = 30;

QString SurveyCaption(const QString& file) { return DisplayFileName(QFileInfo(file).fileName()); }

// The survey of `folder` that names `log` among its recordings; empty when none does.
QString SurveyNaming(const QString& log) {
    const QFileInfo info(log);
    const QString path = info.absoluteFilePath();
    const QStringList surveys = info.dir().entryList({QStringLiteral("*.kavsurvey")}, QDir::Files | QDir::Readable,
                                                     QDir::Name);
    for (qsizetype i = 0; i < surveys.size() && i < kMaxSurveysLookedAt; ++i) {
        const QString file = info.dir().filePath(surveys[i]);
        try {
            for (const TSurveyRecording& r : ReadSurveyFile(file).Recordings)
                if (r.LogFile == path) return file;
        } catch (const KavError&) {
            // Not a survey this program reads: it offers nothing.
        }
    }
    return {};
}

}  // namespace

void TQUMAForm::CreateSurveyMenu() {
    A_OpenSurvey = MakeAction("A_OpenSurvey", QStringLiteral("Datei"), Tr(TextId::OpenSurveyCommand));
    M_RecentSurveys = new QMenu(Tr(TextId::RecentSurveys), this);
    M_RecentSurveys->setObjectName(QStringLiteral("M_RecentSurveys"));
    // Below the recent files, before Save.
    M_Datei->insertAction(A_Save, A_OpenSurvey);
    M_Datei->insertMenu(A_Save, M_RecentSurveys);
    connect(A_OpenSurvey, &QAction::triggered, this, &TQUMAForm::A_OpenSurveyExecute);
    connect(M_Datei, &QMenu::aboutToShow, this, &TQUMAForm::RebuildRecentSurveys);
    RebuildRecentSurveys();

    SurveyOfferButton = new QToolButton(StatusBar1);
    SurveyOfferButton->setObjectName(QStringLiteral("SurveyOfferButton"));
    SurveyOfferButton->setAutoRaise(true);
    SurveyOfferButton->setText(Tr(TextId::OpenSurveyButton));
    SurveyOfferButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SurveyOfferButton->hide();
    StatusBar1->addPermanentWidget(SurveyOfferButton);
    // The bar shows for its messages only; an offer stays until it is taken or another log comes.
    connect(StatusBar1, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (!message.isEmpty() || m_surveyOffered.isEmpty()) return;
        StatusBar1->show();
        SurveyOfferButton->show();
        StatusBar1->showMessage(Tr(TextId::SurveyBesideTheLog).arg(SurveyCaption(m_surveyOffered)));
    });
    connect(SurveyOfferButton, &QToolButton::clicked, this, [this] {
        if (m_surveyOffered.isEmpty()) return;
        SetSurveyFile(m_surveyOffered);
        A_ReportExecute();
    });
}

void TQUMAForm::RebuildRecentSurveys() {
    M_RecentSurveys->clear();
    const QStringList entries = LoadRecentSurveys().Entries();
    int number = 0;
    for (const QString& name : entries) {
        QString caption = QDir::toNativeSeparators(name);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (++number < 10) caption = QStringLiteral("&%1 %2").arg(number).arg(caption);
        QAction* a = M_RecentSurveys->addAction(caption);
        a->setData(name);
        connect(a, &QAction::triggered, this, [this, name] {
            TRecentFiles list = LoadRecentSurveys();
            if (list.DropIfMissing(name) || !QFileInfo::exists(name)) {
                SaveRecentSurveys(list);
                Prompts().ShowMessage(this, Tr(TextId::RecentFileMissing).arg(QDir::toNativeSeparators(name)));
                return;
            }
            OpenSurvey(name);
        });
    }
    M_RecentSurveys->setEnabled(!entries.isEmpty());
}

void TQUMAForm::A_OpenSurveyExecute() {
    if (m_busy) return;
    const QString start = !m_surveyFile.isEmpty() ? m_surveyFile : RememberedDirectory(kDirViewerOpen);
    const QString name = Prompts().OpenFileName(this, Tr(TextId::OpenSurveyCommand), {Tr(TextId::SurveyFileFilter)}, start);
    if (name.isEmpty()) return;
    OpenSurvey(name);
}

bool TQUMAForm::OpenSurvey(const QString& file, bool askSave) {
    if (m_busy) return false;
    TSurvey survey;
    try {
        survey = ReadSurveyFile(file);
    } catch (const KavError& e) {
        Prompts().ShowMessage(this, e.message());
        return false;
    }
    if (survey.Recordings.empty()) {
        Prompts().ShowMessage(this, Tr(TextId::SurveyHasNoRecording).arg(SurveyCaption(file)));
        return false;
    }
    const QString log = survey.Recordings.front().LogFile;
    // The log already in the window is not read again (its changes stay).
    if (QFileInfo(m_rec.DocumentFileName).absoluteFilePath() != log || m_rec.SampleCount() < 2) {
        if (!FileNameExists(log)) {
            Prompts().ShowMessage(this, Tr(TextId::SurveyLogMissing).arg(SurveyCaption(file), QDir::toNativeSeparators(log)));
            return false;
        }
        if (!OpenLogFile(log, askSave) || QFileInfo(m_rec.DocumentFileName).absoluteFilePath() != log ||
            m_rec.SampleCount() < 2)
            return false;
    }
    // The window shows the part of the log the survey reports on.
    try {
        ApplySurveyView(survey.Recordings.front(), m_rec, m_view);
    } catch (const KavError& e) {
        Prompts().ShowMessage(this, e.message());
    }
    RebuildChannelTree();
    UpdateScrollbar();
    RepaintGraph();
    SetSurveyFile(QFileInfo(file).absoluteFilePath());
    A_ReportExecute();
    return true;
}

void TQUMAForm::SetSurveyFile(const QString& file) {
    m_surveyFile = file;
    m_surveyOffered.clear();
    SurveyOfferButton->hide();
    StatusBar1->clearMessage();
    if (file.isEmpty()) return;
    AddRecentSurvey(file);
    StatusBar1->show();
    StatusBar1->showMessage(Tr(TextId::SurveyInTheWindow).arg(SurveyCaption(file)));
}

void TQUMAForm::OfferSurveyBeside(const QString& log) {
    const QString path = QFileInfo(log).absoluteFilePath();
    // The window's survey stays for a log of it, and goes for any other.
    if (!m_surveyFile.isEmpty()) {
        bool names = false;
        try {
            for (const TSurveyRecording& r : ReadSurveyFile(m_surveyFile).Recordings) names = names || r.LogFile == path;
        } catch (const KavError&) {
        }
        if (!names) m_surveyFile.clear();
    }
    if (!m_surveyOffered.isEmpty()) StatusBar1->clearMessage();
    m_surveyOffered.clear();
    SurveyOfferButton->hide();
    if (!m_surveyFile.isEmpty()) return;
    const QString survey = SurveyNaming(path);
    if (survey.isEmpty()) return;
    m_surveyOffered = survey;
    StatusBar1->show();
    StatusBar1->showMessage(Tr(TextId::SurveyBesideTheLog).arg(SurveyCaption(survey)));
    SurveyOfferButton->show();
}

}  // namespace kav
