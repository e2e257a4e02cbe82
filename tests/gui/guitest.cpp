/*
 * Lets GUI tests run without a user. Prompts that the windows raise are answered from queues
 * filled beforehand, and each call also leaves a trace that the test can check afterwards. Dialogs
 * that really open are handled by a timer that runs inside their own event loop. The remaining
 * helpers fill a recording with predictable values, stand in for the log loader, and read or plant
 * figures in the viewer's statistics cache under the key that belongs to its current view.
 */
#include "tests/gui/guitest.h"

#include "core/view/viewstats.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/qumaform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kavtest {

// m_previous is declared last, so the queues and counters already exist when this object is
// installed. Instances stack: one made inside a test covers the one installed for the whole run,
// and the destructor puts that one back. They must therefore be destroyed in reverse order of
// creation.
ScriptedPrompts::ScriptedPrompts() : m_previous(kav::SetPrompts(this)) {}
ScriptedPrompts::~ScriptedPrompts() { kav::SetPrompts(m_previous); }

int ScriptedPrompts::AskSaveChanges(QWidget*) {
    ++saveQuestions;
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "unexpected save prompt";
        return kav::kAnswerCancel;
    }
    const int a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

QString ScriptedPrompts::OpenFileName(QWidget*, const QString& title, const QStringList&, const QString& directory) {
    ++openDialogs;
    openTitles << title;
    openDirs << directory;
    // With nothing queued this acts like a cancelled dialog and adds no failure, unlike the save
    // and folder dialogs; openDialogs still counts the call.
    if (openNames.empty()) return {};
    const QString n = openNames.front();
    openNames.pop_front();
    return n;
}

QString ScriptedPrompts::SaveFileName(QWidget*, const QStringList&, const QString& directory, const QString& proposed) {
    saveDirs << directory;
    saveProposals << proposed;
    if (saveNames.empty()) {
        ADD_FAILURE() << "unexpected save dialog";
        return {};
    }
    const QString n = saveNames.front();
    saveNames.pop_front();
    return n;
}

QString ScriptedPrompts::FolderName(QWidget*, const QString&, const QString&) {
    if (folderNames.empty()) {
        ADD_FAILURE() << "unexpected folder dialog";
        return {};
    }
    const QString n = folderNames.front();
    folderNames.pop_front();
    return n;
}

bool ScriptedPrompts::InputText(const QString&, const QString&, QString& text) {
    if (inputs.empty()) {
        ADD_FAILURE() << "unexpected input dialog";
        return false;
    }
    // Taken off the queue before it runs, so the script may itself queue or trigger another input.
    // It edits the text in place, and its result tells whether the input was accepted.
    auto f = std::move(inputs.front());
    inputs.pop_front();
    return f(text);
}

void ScriptedPrompts::ShowMessage(QWidget*, const QString& text) { messages << text; }

bool ScriptedPrompts::Confirm(QWidget*, const QString&, const QString& text) {
    confirmTexts << text;
    if (confirmAnswers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

void ScriptedPrompts::OpenFolder(QWidget*, const QString& folder) { openedFolders << folder; }

// The time axis starts at noon and steps by 1/86400 day. Values are a sawtooth of ten samples
// scaled by channel number: channel 0 runs 0 to 9, channel 1 runs 0 to 18 in steps of 2. Codes
// repeat when there are more channels than letters, and the palette needs an entry for each
// channel.
void FillRecording(kav::TRecording& rec, kav::TViewState& view, int channels, int samples, const QString& codes) {
    rec.ClearChannels();
    view.HideAll();
    rec.TimeAxis.resize(std::size_t(samples));
    for (int j = 0; j < samples; ++j) rec.TimeAxis[std::size_t(j)] = 40973.5 + j / 86400.0;
    for (int c = 0; c < channels; ++c) {
        const char code = codes.isEmpty() ? 'B' : codes.at(c % codes.size()).toLatin1();
        auto ch = std::make_unique<kav::TKanal>(QStringLiteral("K%1").arg(c), code);
        ch->SetSampleCount(samples);
        for (int j = 0; j < samples; ++j) ch->SetValue(j, (c + 1) * (j % 10));
        ch->Color = view.ChannelPalette[std::size_t(c)];
        rec.Channels.push_back(std::move(ch));
    }
    rec.Comments = {{QString(), 0}};
    rec.SavedViewFrom = view.ViewFrom = 0;
    rec.SavedViewTo = view.ViewTo = samples - 1;
    view.SelectedChannel = channels > 0 ? 0 : -1;
    if (channels > 0) view.ChannelShown[0] = true;
    // Comes last so that a freshly filled recording counts as unmodified whatever the steps above
    // did.
    rec.Modified = false;
}

// The name decides the outcome. A multi-point name returns before the recording is touched, a
// document name only sets the file name, and any other name is treated as a log and gets channels.
kav::LoadResult FakeLoader::operator()(kav::TRecording& rec, const QString& name, const kav::LoadProgress& progress) {
    names << name;
    if (kav::IsMultiPointName(name)) return {kav::LoadOutcome::MultiPoint, {}};
    rec.DocumentFileName = name;
    if (kav::IsDocumentName(name)) return {kav::LoadOutcome::Document, {}};
    if (progress.begin) progress.begin(QStringLiteral("Loading"), QStringLiteral("Loading ") + name);
    if (progress.update) progress.update(0);
    // A reader holds no view: the window takes the saved range and shows the channels itself.
    kav::TViewState ignored;
    FillRecording(rec, ignored, channels, samples);
    return {};
}

// Call this before opening the dialog, because a modal call does not return until the dialog
// closes. The timer then looks for it every 10 ms for up to 20 seconds.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, since, answer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && since->elapsed() < 20000) return;
        // Stopped before the answer runs, since the answer may spin an event loop in which the
        // timer would fire again. Deletion is deferred because this lambda belongs to the timer's
        // connection.
        poll->stop();
        poll->deleteLater();
        if (!w) {
            ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        answer(w);
        // A dialog the answer did not close is closed here so that the test ends.
        QPointer<QWidget> guard(w);
        // With the dialog as context, the timer is dropped if the dialog is destroyed first. One
        // that was merely hidden fails the visibility check and is left alone.
        QTimer::singleShot(20000, w, [guard] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "the modal dialog stayed open";
                guard->close();
            }
        });
    });
    poll->start(10);
}

namespace {

// Reading and planting figures both build their cache key here, so it depends on the channel, the
// view and the graph width alike.
kav::TKanalStatParams ScreenParams(const kav::TQUMAForm& v, const kav::TKanal& k) {
    return kav::ViewStatParams(k, v.View(), std::max(1, W(v).GraphPaintbox->width()));
}

}  // namespace

kav::TStatsCache::Result KeptStats(const kav::TQUMAForm& v, int channel) {
    const kav::TKanal* k = v.Recording().Channel(channel);
    return k ? v.StatsCache().Cached(*k, ScreenParams(v, *k)) : nullptr;
}

// The channel must exist, as it is dereferenced unchecked. Set the view and window size first: the
// figures are stored under the key valid at this moment.
void SetKeptStats(const kav::TQUMAForm& v, int channel, const kav::TKanalstats& figures) {
    const kav::TKanal& k = *v.Recording().Channel(channel);
    const kav::TKanalStatParams params = ScreenParams(v, k);
    auto r = std::make_shared<kav::TKanal::RangeStats>();
    r->Stats = figures;
    // Replaces whatever parameters the caller's figures carried, so that they agree with the key.
    r->Stats.Params = params;
    r->Valid = true;
    v.StatsCache().Store(k, params, std::move(r));
}

QScreen* ScreenOfSize(int width, int height) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().size() == QSize(width, height)) return s;
    ADD_FAILURE() << "no test screen of " << width << "x" << height;
    return nullptr;
}

void PutOnScreen(QWidget* window, QScreen* screen) {
    // Accepts the null that a failed ScreenOfSize returns.
    if (!window || !screen) return;
    window->move(screen->availableGeometry().topLeft() + QPoint(10, 10));
}

}  // namespace kavtest
