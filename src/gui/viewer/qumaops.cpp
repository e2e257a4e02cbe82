// The viewer's channel operations (delete, rename, colour, sum, nT/mG, formula and HF conversion)
// and the clipboard copies. Each handler asks, calls the operation on the recording, and brings
// the tree and the graph up to date.
#include "gui/viewer/qumaform.h"
#include "core/text/texts.h"

#include "gui/app/prompts.h"
#include "render/exports.h"
#include "core/view/viewstats.h"
#include "core/ops/channelops.h"
#include "gui/ops/einheitenform.h"
#include "gui/ops/hfeinheitform.h"
#include "core/ops/histogramtext.h"
#include "core/text/messages.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include <algorithm>

namespace kav {

namespace {

// The hourglass while an operation runs, restored also when it fails.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each one set here needs exactly one restore. The
    // destructor gives it on return and on exception alike.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore twice for one override and so take away a cursor set further out.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs work under the hourglass; the message of a refused operation, empty when it went through.
template <class Work>
QString Busy(Work&& work) {
    // The guard ends with this function, so the normal cursor is back before a caller shows the
    // returned message. Only KavError becomes text; other exceptions pass on to the caller.
    WaitCursor wait;
    try {
        work();
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

// Stored as the action's data to match its caption. A_TeslaGausExecute itself goes by the
// channel's UnitCode, not by this tag.
constexpr int kTagNanoteslaToMilligauss = 1;
constexpr int kTagMilligaussToNanotesla = 2;

// Runs change with Modified cleared and tells whether it set it; Modified ends as both together.
template <class Change>
bool MarksModified(TRecording& rec, Change&& change) {
    // Example: with Modified true beforehand and a change that leaves the flag alone, the result
    // is false and Modified ends true. The flag is put back only if change returns, so callers run
    // work that may throw KavError inside Busy.
    const bool was = rec.Modified;
    rec.Modified = false;
    change();
    const bool marked = rec.Modified;
    rec.Modified = was || marked;
    return marked;
}

}  // namespace

void TQUMAForm::CreateChannelOps() {
    A_TeslaGaus->setData(kTagNanoteslaToMilligauss);
    connect(A_KDelete, &QAction::triggered, this, &TQUMAForm::A_KDeleteExecute);
    connect(A_KRename, &QAction::triggered, this, &TQUMAForm::A_KRenameExecute);
    connect(A_KFarbeaendern, &QAction::triggered, this, &TQUMAForm::A_KFarbeaendernExecute);
    connect(A_Kanaelesummieren, &QAction::triggered, this, &TQUMAForm::A_KanaelesummierenExecute);
    connect(A_TeslaGaus, &QAction::triggered, this, &TQUMAForm::A_TeslaGausExecute);
    connect(A_KEinheit, &QAction::triggered, this, &TQUMAForm::A_KEinheitExecute);
    connect(A_HFumrechnen, &QAction::triggered, this, &TQUMAForm::A_HFumrechnenExecute);
    connect(A_CopyImage, &QAction::triggered, this, &TQUMAForm::A_CopyImageExecute);
    connect(A_CopyAll, &QAction::triggered, this, &TQUMAForm::A_CopyAllExecute);
    connect(A_CopyHisto, &QAction::triggered, this, &TQUMAForm::A_CopyHistoExecute);
    connect(A_CopyHistoDate, &QAction::triggered, this, &TQUMAForm::A_CopyHistoDateExecute);
}

void TQUMAForm::UpdateTeslaGaus() {
    const TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch || (ch->UnitCode != 'B' && ch->UnitCode != 'b')) return;
    const bool nT = ch->UnitCode == 'B';
    A_TeslaGaus->setText(nT ? QStringLiteral("nT -> mG") : QStringLiteral("mG -> nT"));
    A_TeslaGaus->setData(nT ? kTagNanoteslaToMilligauss : kTagMilligaussToNanotesla);
}

// --- channel operations ---

void TQUMAForm::A_KDeleteExecute() {
    const TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch) return;
    QString text = Msg(MsgId::ReallyDeleteChannel);
    text.replace(QStringLiteral("%0"), ch->DisplayName());
    if (QMessageBox::question(this, Msg(MsgId::Question), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    std::vector<std::unique_ptr<TKanal>> removed;
    removed.push_back(TakeChannel(m_rec, m_view, m_view.SelectedChannel));
    // The channel itself is kept for undo, not a copy of its samples.
    PushUndo(new TChannelsCommand(m_rec, m_view, before, std::move(removed), Msg(MsgId::DeleteChannel), true, [this](bool) {
        RebuildChannelTree();
        RepaintGraph();
    }));
    RebuildChannelTree();
    RepaintGraph();
}

void TQUMAForm::A_KRenameExecute() {
    TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch) return;
    // Cancel keeps the shown text, which is stored all the same.
    QString name = ch->DisplayName();
    Prompts().InputText(Msg(MsgId::ChannelName), Msg(MsgId::ChannelName), name);
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    const bool renamed = ch->Name != name;
    ch->SetName(name);
    m_rec.Modified = true;
    if (renamed) {
        PushUndo(new TChannelsCommand(m_rec, m_view, before, {}, Msg(MsgId::RenameChannel), true, [this](bool) {
            RebuildChannelTree();
            RepaintGraph();
        }));
    }
    RebuildChannelTree();
    RepaintGraph();
}

void TQUMAForm::A_KFarbeaendernExecute() {
    TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch) return;
    QColorDialog dialog(QColor(RedOf(ch->Color), GreenOf(ch->Color), BlueOf(ch->Color)), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor c = dialog.selectedColor();
    if (!c.isValid()) return;
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    const TColorRGB colour = RGB(c.red(), c.green(), c.blue());
    if (ch->Color == colour) return;
    ch->Color = colour;
    // A colour is for the screen only; the file does not hold it.
    PushUndo(new TChannelsCommand(m_rec, m_view, before, {}, Tr(TextId::UndoChangeColour), false,
                                  [this](bool) { RepaintGraph(); }));
    RepaintGraph();
}

void TQUMAForm::A_KanaelesummierenExecute() {
    if (!m_rec.Channel(m_view.SelectedChannel)) return;
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    QString error;
    const bool marks = MarksModified(m_rec, [&] {
        error = Busy([&] {
            UpdateStatsForView(m_rec, m_view, m_statsCache, SumChannels(m_rec, m_view), std::max(1, GraphPaintbox->width()));
        });
    });
    if (m_rec.ChannelCount() > int(before.Entries.size())) {
        TKanal* sum = m_rec.Channels.back().get();
        PushUndo(new TChannelsCommand(m_rec, m_view, before, {}, Tr(TextId::UndoSumChannels), marks,
                                      [this, sum](bool undone) { ChannelsChanged(undone ? nullptr : sum); }));
    }
    RebuildChannelTree();
    RepaintGraph();
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
}

void TQUMAForm::A_TeslaGausExecute() {
    QString error;
    char code = 0;
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch || (ch->UnitCode != 'B' && ch->UnitCode != 'b')) return;
    const QString caption = ch->UnitCode == 'B' ? QStringLiteral("nT -> mG") : QStringLiteral("mG -> nT");
    // The samples before: scaling back in floats would not give them exactly.
    auto contents = std::make_unique<TKanal>(*ch);
    {
        WaitCursor wait;
        code = ConvertTeslaGauss(m_rec, m_view);
        if (code == 0) return;
        try {
            UpdateStatsForView(m_rec, m_view, m_statsCache, m_view.SelectedChannel, std::max(1, GraphPaintbox->width()));
        } catch (const KavError& e) {
            error = e.message();
        }
    }
    // The caption offers the way back.
    const bool nowGauss = code == 'b';
    A_TeslaGaus->setText(nowGauss ? QStringLiteral("mG -> nT") : QStringLiteral("nT -> mG"));
    A_TeslaGaus->setData(nowGauss ? kTagMilligaussToNanotesla : kTagNanoteslaToMilligauss);
    auto* command = new TChannelsCommand(m_rec, m_view, before, {}, caption, true, [this, ch](bool) {
        QString failure;
        try {
            UpdateStatsForView(m_rec, m_view, m_statsCache, m_rec.IndexOf(ch), std::max(1, GraphPaintbox->width()));
        } catch (const KavError& e) {
            failure = e.message();
        }
        UpdateTeslaGaus();
        RebuildChannelTree();
        RepaintGraph();
        if (!failure.isEmpty()) Prompts().ShowMessage(this, failure);
    });
    command->KeepContents(ch, std::move(contents));
    PushUndo(command);
    RebuildChannelTree();
    RepaintGraph();
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
}

void TQUMAForm::A_KEinheitExecute() {
    const TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch) return;
    TEinheitenform form(this);
    // The dialog opens on the root formula in mV/m, its examples at the channel's minimum, mean
    // and maximum as last computed.
    form.TargetUnit = QStringLiteral("mV/m");
    TStatsCache::Result stats;
    try {
        stats = ChannelStats(m_view.SelectedChannel);
    } catch (const KavError&) {
        // No figures: the examples start at zero.
    }
    const TKanalstats figures = stats ? stats->Stats : TKanalstats();
    form.Examples[0].x = figures.Minimum;
    form.Examples[1].x = figures.Mean;
    form.Examples[2].x = figures.Maximum;
    form.Formula = TFormula{0, 0, 0, 19.4164};
    if (form.exec() != QDialog::Accepted) return;
    int added = -1;
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    QString error;
    const bool marks = MarksModified(m_rec, [&] {
        error = Busy([&] {
            added = ConvertByFormula(m_rec, m_view, form.Formula, form.TargetUnit);
            UpdateStatsForView(m_rec, m_view, m_statsCache, added, std::max(1, GraphPaintbox->width()));
        });
    });
    if (added >= 0) {
        PushConversion(before, Msg(MsgId::ConvertUnits), marks);
        RebuildChannelTree();
        RepaintGraph();
    }
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
}

void TQUMAForm::A_HFumrechnenExecute() {
    if (!m_rec.Channel(m_view.SelectedChannel)) return;
    double factor = 0;
    if (!AskHFFactor(this, factor)) return;
    int added = -1;
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    QString error;
    const bool marks = MarksModified(m_rec, [&] {
        error = Busy([&] {
            added = ConvertHF(m_rec, m_view, factor);
            UpdateStatsForView(m_rec, m_view, m_statsCache, added, std::max(1, GraphPaintbox->width()));
        });
    });
    if (added >= 0) {
        PushConversion(before, Tr(TextId::UndoHfConversion), marks);
        RebuildChannelTree();
        RepaintGraph();
    }
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
}

void TQUMAForm::PushConversion(const TChannelListState& before, const QString& text, bool marksModified) {
    TKanal* added = m_rec.Channels.back().get();
    PushUndo(new TChannelsCommand(m_rec, m_view, before, {}, text, marksModified,
                                  [this, added](bool undone) { ChannelsChanged(undone ? nullptr : added); }));
}

// --- clipboard ---

void TQUMAForm::A_CopyImageExecute() {
    // Exactly what the screen shows; only a graph never painted yet is painted first.
    if (GraphPaintbox->Bitmap.isNull()) RepaintGraph_();
    QGuiApplication::clipboard()->setImage(GraphPaintbox->Bitmap);
}

void TQUMAForm::A_CopyAllExecute() {
    QImage img;
    QString error;
    {
        WaitCursor wait;
        GraphOptions opt = GraphOptionsNow();
        try {
            img = RenderCopyAll(m_rec, m_view, ScreenStats(), opt);
        } catch (const KavError& e) {
            error = e.message();
        }
    }
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
    else if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
}

void TQUMAForm::A_CopyHistoExecute() {
    QImage img;
    const QString error = Busy([&] {
        // Every channel's statistics for the graph's width first (makestats throws KavError).
        const TViewStats stats = makestats(m_rec, m_view, m_statsCache, true, std::max(1, GraphPaintbox->width()),
                                           &m_pyramids);
        img = RenderHistograms(m_rec, m_view, stats);
    });
    // With no shown channel there is no picture: the clipboard keeps what it holds.
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
    else if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
    ChannelTree->viewport()->update();  // every channel's statistics are new
}

void TQUMAForm::A_CopyHistoDateExecute() {
    TViewStats stats;
    try {
        stats = ScreenStats();
    } catch (const KavError&) {
        // The channels without figures give their name lines only; the graph reports the error.
    }
    QGuiApplication::clipboard()->setText(HistogramDataText(m_rec, m_view, stats));
}

}  // namespace kav
