// The viewer's editing commands: edge display and edge criteria, comments and title, and the
// time range typed as dates.
#include "gui/viewer/qumaform.h"
#include "core/text/texts.h"

#include "gui/app/multiinputform.h"
#include "gui/app/prompts.h"
#include "core/view/comments.h"
#include "core/view/edgecriteria.h"
#include "core/view/timerange.h"
#include "core/text/messages.h"
#include "gui/viewer/flkritform.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/vonbisform.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>

#include <algorithm>
#include <utility>

namespace kav {

namespace {

// Comments read from a file may separate their lines with CR LF or CR; the memo wants LF.
QString MemoText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// A menu caption shows the text on one line, with its ampersands as they are.
QString MenuCaption(QString text) {
    text = MemoText(text);
    text.replace(u'\n', u' ');
    text.replace(u'\t', u' ');
    text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return text;
}

// Triggers an action of an open menu by the action's one-key shortcut.
class TMenuKeyFilter : public QObject {
public:
    TMenuKeyFilter(QMenu* menu, QAction* action) : QObject(menu), m_menu(menu), m_action(action) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_menu && event->type() == QEvent::KeyPress && m_action->isVisible() && m_action->isEnabled()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (QKeySequence(key->keyCombination()) == m_action->shortcut()) {
                m_menu->close();
                m_action->trigger();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu* m_menu;
    QAction* m_action;
};

}  // namespace

void TQUMAForm::CreateEditing() {
    connect(A_Edge, &QAction::toggled, this, &TQUMAForm::A_EdgeExecute);
    connect(A_Flankenkrit, &QAction::triggered, this, &TQUMAForm::A_FlankenkritExecute);
    connect(A_Comment, &QAction::triggered, this, &TQUMAForm::A_CommentExecute);
    connect(K_loesch, &QAction::triggered, this, &TQUMAForm::K_loeschClick);
    connect(A_DeleteVisibleComments, &QAction::triggered, this, &TQUMAForm::A_DeleteVisibleCommentsExecute);
    connect(A_Ueberschrift, &QAction::triggered, this, &TQUMAForm::A_UeberschriftExecute);
    connect(A_vonbis, &QAction::triggered, this, &TQUMAForm::A_vonbisExecute);
    connect(PopupMenuP, &QMenu::aboutToShow, this, &TQUMAForm::PopupMenuPPopup);
    // An open menu takes the keys for itself and knows only mnemonics: the delete item's key L
    // is handed to it here.
    PopupMenuP->installEventFilter(new TMenuKeyFilter(PopupMenuP, K_loesch));
}

// --- edges ---

void TQUMAForm::A_EdgeExecute() {
    A_Flankenkrit->setEnabled(A_Edge->isChecked());
    RepaintGraph();
}

void TQUMAForm::A_FlankenkritExecute() {
    if (!m_rec.Channel(m_view.SelectedChannel)) return;
    TFlKritForm form(this);
    // Every change in the open dialog reaches the channels at once; the repaint is deferred
    // and so runs behind the modal dialog.
    const TChannelListState before = TChannelListState::Of(m_rec, m_view);
    TStatsCache::Result selected;
    try {
        selected = ChannelStats(m_view.SelectedChannel);
    } catch (const KavError&) {
        // No figures: the dialog proposes from zero; the graph reports the error.
    }
    TFlankenkritSession session(m_rec, m_view.SelectedChannel, selected ? &selected->Stats : nullptr, form.Logic(),
                                [this] { RepaintGraph(); });
    form.SyncWidgets();
    const bool ok = form.exec() == QDialog::Accepted;
    session.Finish(ok);
    RepaintGraph();
    if (ok && !before.SameCriteria(TChannelListState::Of(m_rec, m_view)))
        PushUndo(new TChannelsCommand(m_rec, m_view, before, {}, Msg(MsgId::SetEdgeCriteria), true,
                                      [this](bool) { RepaintGraph(); }));
}

// --- comments and title ---

void TQUMAForm::A_CommentExecute() {
    // Without a recording there is no position to comment on.
    if (m_rec.SampleCount() == 0) return;
    // K pressed while the pointer is not on the graph (a keyboard-only user): the middle of the view.
    if (std::exchange(m_commentByKey, false) && !GraphPaintbox->underMouse() && m_view.ViewFrom <= m_view.ViewTo)
        m_view.CursorSample = m_view.ViewFrom + (m_view.ViewTo - m_view.ViewFrom) / 2;
    const TCommentEdit edit = CollectComment(m_rec, m_view.CursorSample);
    TMultiinputForm form(this);
    form.setWindowTitle(Msg(MsgId::EnterCommentForPosition));
    form.Memo->setPlainText(MemoText(edit.Memo));
    if (form.exec() == QDialog::Accepted) {
        TCommentList before = m_rec.Comments;
        const bool existing = edit.Found >= 0 && edit.Found < before.size() && !before[edit.Found].IsEmpty();
        ApplyComment(m_rec, edit, form.Memo->toPlainText());
        PushTexts(std::move(before), Tr(existing ? TextId::UndoEditComment : TextId::UndoAddComment));
    }
    RepaintGraph();
}

void TQUMAForm::PopupMenuPPopup() {
    const TCommentPopup p = CommentPopup(m_rec, m_view);
    K_loesch->setVisible(p.DeleteVisible);
    K_loesch->setData(-1);
    if (p.Found < 0) return;
    K_loesch->setData(p.DeleteTag);
    K_loesch->setText(MenuCaption(p.DeleteCaption));
    A_Play->setVisible(p.PlayVisible);
    A_Play->setData(p.PlayTag);
}

void TQUMAForm::K_loeschClick() {
    TCommentList before = m_rec.Comments;
    if (DeleteCommentsAt(m_rec, m_view, K_loesch->data().toInt()))
        PushTexts(std::move(before), Tr(TextId::UndoDeleteComment));
    RepaintGraph();
}

void TQUMAForm::A_DeleteVisibleCommentsExecute() {
    // Entries emptied earlier are not counted: the question names what the user can see.
    const auto visible = std::count_if(m_rec.Comments.begin(), m_rec.Comments.end(), [this](const TCommentList::Item& k) {
        return !k.IsEmpty() && k.SampleIndex >= m_view.ViewFrom && k.SampleIndex <= m_view.ViewTo;
    });
    if (visible == 0) return;
    const QString question = visible == 1 ? Tr(TextId::DeleteVisibleComment) : Tr(TextId::DeleteVisibleComments).arg(visible);
    if (!Prompts().Confirm(this, Msg(MsgId::Question), question)) return;
    TCommentList before = m_rec.Comments;
    if (DeleteVisibleComments(m_rec, m_view) > 0) PushTexts(std::move(before), Msg(MsgId::DeleteVisibleComments));
    RepaintGraph();
}

void TQUMAForm::A_UeberschriftExecute() {
    // A title without a recording would be replaced by the next load unseen.
    if (m_rec.SampleCount() == 0) return;
    TMultiinputForm form(this);
    form.setWindowTitle(Msg(MsgId::EnterCommentForPosition));
    form.Memo->setPlainText(MemoText(m_rec.Title));
    if (form.exec() == QDialog::Accepted) {
        QString before = m_rec.Title;
        SetTitle(m_rec, form.Memo->toPlainText());
        PushUndo(new TTextsCommand(m_rec, m_rec.Comments, std::move(before), Msg(MsgId::SetTitle),
                                   [this](bool) { RepaintGraph(); }));
    }
    RepaintGraph();
}

void TQUMAForm::PushTexts(TCommentList commentsBefore, const QString& text) {
    PushUndo(new TTextsCommand(m_rec, std::move(commentsBefore), m_rec.Title, text, [this](bool) { RepaintGraph(); }));
}

// --- time range ---

void TQUMAForm::A_vonbisExecute() {
    if (!CanSelectTimeRange(m_rec)) return;
    TvonbisF form(this);
    TDateTime from = 0, to = 0;
    TimeRangeOfView(m_rec, m_view, from, to);
    form.SetFrom(from);
    form.SetTo(to);
    if (form.exec() != QDialog::Accepted) return;
    try {
        // Both fields are read before the view moves: a bad one changes nothing.
        SelectTimeRange(m_rec, m_view, form.FromText(), form.ToText());
    } catch (const KavError& e) {
        Prompts().ShowMessage(this, e.message());
        return;
    }
    RepaintGraph();
}

}  // namespace kav
