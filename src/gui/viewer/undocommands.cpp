#include "gui/viewer/undocommands.h"

#include "core/text/messages.h"

#include <QUndoStack>

#include <algorithm>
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

TRecordingCommand::TRecordingCommand(const QString& text, std::unique_ptr<TRecordingEdit> edit,
                                     std::function<void(bool)> refresh)
    : QUndoCommand(text), m_edit(std::move(edit)), m_refresh(std::move(refresh)) {}

void TRecordingCommand::undo() {
    m_edit->Revert();
    if (m_refresh) m_refresh(true);
}

void TRecordingCommand::redo() {
    // Pushed after the window made the change: nothing to do yet.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    m_edit->Apply();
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

TChannelsCommand::TChannelsCommand(TRecording& rec, TViewState& view, TChannelListState before,
                                   std::vector<std::unique_ptr<TKanal>> removed, const QString& text,
                                   bool marksModified, std::function<void(bool)> refresh)
    : TRecordingCommand(text,
                        std::make_unique<TChannelListEdit>(rec, view, std::move(before), std::move(removed), marksModified),
                        std::move(refresh)) {}

void TChannelsCommand::KeepContents(TKanal* channel, std::unique_ptr<TKanal> before) {
    static_cast<TChannelListEdit&>(Edit()).KeepContents(channel, std::move(before));
}

TTextsCommand::TTextsCommand(TRecording& rec, TCommentList commentsBefore, QString titleBefore, const QString& text,
                             std::function<void(bool)> refresh)
    : TRecordingCommand(text, std::make_unique<TTextsEdit>(rec, std::move(commentsBefore), std::move(titleBefore)),
                        std::move(refresh)) {}

}  // namespace kav
