#pragma once
// Text comments on the time axis and the document title: collecting a comment for editing,
// adding, the graph's pop-up offer to delete the nearest one, deleting and the title.
//
// Deleting never shrinks Comments: a deleted entry keeps its place with an empty Text.

#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QString>

namespace kav {

// The comment dialog's input for sample s: the texts of every entry at s (deleted ones and
// other kinds included) joined, without the first kind letter, and the last such entry.
struct TCommentEdit {
    int Sample = 0;
    QString Memo;
    int Found = -1;  // entry that an OK overwrites; -1 = a new entry is added
};
TCommentEdit CollectComment(const TRecording& rec, int sample);
// The dialog was confirmed with `memo`: "C" + memo goes into the found entry (its sample
// stays) or into a new one. Marks the recording modified.
void ApplyComment(TRecording& rec, const TCommentEdit& edit, const QString& memo);

// Appends an entry (not yet drawn).
void AddComment(TRecording& rec, const QString& text, int sample);

// The graph's pop-up menu for the cursor sample: the nearest entry of the whole list (ties keep
// the earlier; deleted entries count as well) offered for deletion.
struct TCommentPopup {
    int Found = -1;  // nearest entry, -1 when the list is empty
    bool DeleteVisible = false;
    int DeleteTag = -1;        // the sample whose comments the delete item removes
    QString DeleteCaption;     // up to 255 characters of the text after the kind letter, " Delete"
    bool PlayVisible = false;  // the entry is an audio mark
    int PlayTag = -1;
};
TCommentPopup CommentPopup(const TRecording& rec, const TViewState& view);

// The delete item was chosen: the cursor moves to the tag's sample and every entry there is
// emptied. Marks the recording modified and returns true when at least one entry matched.
bool DeleteCommentsAt(TRecording& rec, TViewState& view, int tag);

// Deletes every entry with ViewFrom <= SampleIndex <= ViewTo (both ends, although a comment at
// an end is not drawn). Returns the number deleted; marks the recording modified when any.
int DeleteVisibleComments(TRecording& rec, const TViewState& view);

// The title dialog was confirmed.
void SetTitle(TRecording& rec, const QString& title);

}  // namespace kav
