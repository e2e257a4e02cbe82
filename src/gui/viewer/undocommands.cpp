#include "gui/viewer/undocommands.h"

#include "core/text/messages.h"

#include <QUndoStack>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace kav {

namespace {

struct Texts {
    TUndoText id;
    const char* text[4];  // de, en, fr, es
};

const Texts kTexts[] = {
    {TUndoText::Undo, {"R\u00fcckg\u00e4ngig", "Undo", "Annuler", "Deshacer"}},
    {TUndoText::Redo, {"Wiederherstellen", "Redo", "R\u00e9tablir", "Rehacer"}},
    {TUndoText::UndoAction, {"R\u00fcckg\u00e4ngig: %1", "Undo %1", "Annuler : %1", "Deshacer: %1"}},
    {TUndoText::RedoAction, {"Wiederherstellen: %1", "Redo %1", "R\u00e9tablir : %1", "Rehacer: %1"}},
    {TUndoText::AddComment, {"Kommentar hinzuf\u00fcgen", "Add comment", "Ajouter un commentaire", "A\u00f1adir comentario"}},
    {TUndoText::EditComment, {"Kommentar \u00e4ndern", "Edit comment", "Modifier le commentaire", "Editar comentario"}},
    {TUndoText::DeleteComment, {"Kommentar l\u00f6schen", "Delete comment", "Supprimer le commentaire", "Borrar comentario"}},
    {TUndoText::DeleteVisibleOne,
     {"Den sichtbaren Kommentar l\u00f6schen?", "Delete 1 visible comment?", "Supprimer 1 commentaire visible ?",
      "\u00bfBorrar 1 comentario visible?"}},
    {TUndoText::DeleteVisibleMany,
     {"%1 sichtbare Kommentare l\u00f6schen?", "Delete %1 visible comments?", "Supprimer %1 commentaires visibles ?",
      "\u00bfBorrar %1 comentarios visibles?"}},
    {TUndoText::EdgeThreshold, {"Flankenschwelle", "Edge threshold", "Seuil de front", "Umbral de flanco"}},
    {TUndoText::ChangeColour, {"Farbe \u00e4ndern", "Change colour", "Changer la couleur", "Cambiar color"}},
    {TUndoText::SumChannels, {"Kan\u00e4le summieren", "Sum channels", "Additionner les canaux", "Sumar canales"}},
    {TUndoText::HFConversion, {"HF-Umrechnung", "HF conversion", "Conversion HF", "Conversi\u00f3n HF"}},
};

}  // namespace

QString UndoText(TUndoText text) {
    const int language = CurrentLanguage();
    const int column = language >= 0 && language < 4 ? language : int(LangEnglish);
    for (const Texts& t : kTexts)
        if (t.id == text) return QString::fromUtf8(t.text[column]);
    return {};
}

// --- commands ---

TRecordingCommand::TRecordingCommand(const QString& text, bool marksModified, std::function<void(bool)> refresh)
    : QUndoCommand(text), m_marksModified(marksModified), m_refresh(std::move(refresh)) {}

void TRecordingCommand::undo() {
    Apply(true);
    if (m_refresh) m_refresh(true);
}

void TRecordingCommand::redo() {
    // Pushed after the window made the change: nothing to do yet.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    Apply(false);
    if (m_refresh) m_refresh(false);
}

bool ModifiedByUndoStack(const QUndoStack& stack) {
    if (stack.isClean()) return false;
    const int clean = stack.cleanIndex();
    if (clean < 0) return true;
    const int from = std::min(clean, stack.index()), to = std::max(clean, stack.index());
    for (int i = from; i < to; ++i) {
        const auto* c = dynamic_cast<const TRecordingCommand*>(stack.command(i));
        if (!c || c->MarksModified()) return true;
    }
    return false;
}

TChannelListState TChannelListState::Of(const TRecording& rec, const TViewState& view) {
    TChannelListState s;
    s.Entries.reserve(rec.Channels.size());
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        const TKanal* k = rec.Channel(i);
        s.Entries.push_back({rec.Channel(i), k->Children, view.ChannelShown[std::size_t(i)], k->Name, k->Color,
                             k->Criterion.Kind, k->Criterion.Threshold});
    }
    s.Selected = rec.Channel(view.SelectedChannel);
    return s;
}

bool TChannelListState::SameChannels(const TChannelListState& other) const {
    return std::equal(Entries.begin(), Entries.end(), other.Entries.begin(), other.Entries.end(),
                      [](const Entry& a, const Entry& b) { return a.Channel == b.Channel; });
}

bool TChannelListState::SameCriteria(const TChannelListState& other) const {
    if (Entries.size() != other.Entries.size()) return false;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const Entry &a = Entries[i], &b = other.Entries[i];
        if (a.Channel != b.Channel || a.Kind != b.Kind || a.Threshold != b.Threshold) return false;
    }
    return true;
}

namespace {

// Puts the channel list of `state` back. Its channels come from the list or from `kept`; those
// no longer in the list go to `kept`. A channel that is in the list before and after keeps its
// shown flag (showing is not a change of the recording); one that comes back gets its old flag.
// The selection changes only with the list: then it goes back to the channel selected in state.
void RestoreChannels(TRecording& rec, TViewState& view, const TChannelListState& state, std::vector<std::unique_ptr<TKanal>>& kept) {
    const bool sameList = state.SameChannels(TChannelListState::Of(rec, view));
    std::unordered_map<TKanal*, std::unique_ptr<TKanal>> owned;
    std::unordered_map<const TKanal*, bool> shownNow;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        shownNow[rec.Channel(i)] = view.ChannelShown[std::size_t(i)];
        TKanal* k = rec.Channels[std::size_t(i)].get();
        owned[k] = std::move(rec.Channels[std::size_t(i)]);
    }
    for (auto& k : kept) {
        TKanal* p = k.get();
        owned[p] = std::move(k);
    }
    kept.clear();
    rec.Channels.clear();
    view.HideAll();
    for (const TChannelListState::Entry& e : state.Entries) {
        const auto it = owned.find(e.Channel);
        if (it == owned.end() || !it->second) continue;  // cannot happen while the history is linear
        TKanal* k = it->second.get();
        k->Children = e.Children;
        k->Name = e.Name;
        k->Color = e.Color;
        k->Criterion.Kind = e.Kind;
        k->Criterion.Threshold = e.Threshold;
        const auto shown = shownNow.find(k);
        view.ChannelShown[rec.Channels.size()] = shown != shownNow.end() ? shown->second : e.Shown;
        rec.Channels.push_back(std::move(it->second));
    }
    for (auto& [p, k] : owned)
        if (k) kept.push_back(std::move(k));
    if (sameList) return;
    const int selected = rec.IndexOf(state.Selected);
    if (selected >= 0) view.SelectedChannel = selected;
    else view.SelectedChannel = std::min(view.SelectedChannel, rec.ChannelCount() - 1);
}

}  // namespace

TChannelsCommand::TChannelsCommand(TRecording& rec, TViewState& view, TChannelListState before,
                                   std::vector<std::unique_ptr<TKanal>> removed, const QString& text,
                                   bool marksModified, std::function<void(bool)> refresh)
    : TRecordingCommand(text, marksModified, std::move(refresh)),
      m_rec(rec),
      m_view(view),
      m_before(std::move(before)),
      m_after(TChannelListState::Of(rec, view)),
      m_kept(std::move(removed)) {}

void TChannelsCommand::KeepContents(TKanal* channel, std::unique_ptr<TKanal> before) {
    m_changed = channel;
    m_contents = std::move(before);
}

void TChannelsCommand::Apply(bool undo) {
    if (m_changed && m_contents) {
        std::swap(*m_changed, *m_contents);
        m_changed->ValuesChanged();  // caches built from the other samples must not be reused
    }
    RestoreChannels(m_rec, m_view, undo ? m_before : m_after, m_kept);
}

TTextsCommand::TTextsCommand(TRecording& rec, TCommentList commentsBefore, QString titleBefore,
                             const QString& text, std::function<void(bool)> refresh)
    : TRecordingCommand(text, true, std::move(refresh)), m_rec(rec) {
    m_comments[0] = std::move(commentsBefore);
    m_comments[1] = rec.Comments;
    m_title[0] = std::move(titleBefore);
    m_title[1] = rec.Title;
}

void TTextsCommand::Apply(bool undo) {
    const int i = undo ? 0 : 1;
    m_rec.Comments = m_comments[i];
    m_rec.Title = m_title[i];
}

}  // namespace kav
