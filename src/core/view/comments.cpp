/*
 * Edits, offers and deletes a recording's comment entries, whose text begins with one kind letter,
 * and sets its title. CollectComment hands the dialog a memo and an entry index, and ApplyComment
 * later writes to that index, so entries must keep their places in between. Deleting therefore
 * only empties an entry.
 */
#include "core/view/comments.h"

#include "core/text/messages.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kav {

TCommentEdit CollectComment(const TRecording& rec, int sample) {
    TCommentEdit e;
    e.Sample = sample;
    QString text;
    for (int i = 0; i < rec.Comments.size(); ++i) {
        if (rec.Comments.Sample(i) != sample) continue;
        // Entries "Cab" and "Acd" at one sample join to "CabAcd", and the memo becomes "abAcd".
        text += rec.Comments.Text(i);
        e.Found = i;
    }
    // Only the first entry's kind letter goes; those of later entries stay inside the text.
    e.Memo = text.mid(1);
    return e;
}

void ApplyComment(TRecording& rec, const TCommentEdit& edit, const QString& memo) {
    const QString text = u'C' + memo;
    // An index of -1 or beyond the list falls through to a new entry at edit.Sample.
    if (edit.Found >= 0 && edit.Found < rec.Comments.size()) rec.Comments.SetText(edit.Found, text);
    else AddComment(rec, text, edit.Sample);
    rec.Modified = true;
}

void AddComment(TRecording& rec, const QString& text, int sample) { rec.Comments.Add(text, sample); }

TCommentPopup CommentPopup(const TRecording& rec, const TViewState& view) {
    TCommentPopup p;
    std::int64_t best = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < rec.Comments.size(); ++i) {
        // Taken in 64 bits, since the difference of two distant samples may not fit in 32.
        const std::int64_t d = std::llabs(std::int64_t(rec.Comments.Sample(i)) - view.CursorSample);
        if (d < best) {
            best = d;
            p.Found = i;
        }
    }
    if (p.Found < 0) return p;
    const TCommentList::Item k = rec.Comments[p.Found];
    p.DeleteVisible = true;
    p.DeleteTag = k.SampleIndex;
    p.DeleteCaption = k.Text().mid(1, 255) + u' ' + Msg(MsgId::Delete);
    p.PlayVisible = k.Kind() == u'A';
    p.PlayTag = k.SampleIndex;
    return p;
}

bool DeleteCommentsAt(TRecording& rec, TViewState& view, int tag) {
    view.CursorSample = tag;
    bool matched = false;
    for (int i = 0; i < rec.Comments.size(); ++i) {
        if (rec.Comments.Sample(i) != tag) continue;
        rec.Comments.SetText(i, {});
        matched = true;
    }
    if (matched) rec.Modified = true;
    return matched;
}

int DeleteVisibleComments(TRecording& rec, const TViewState& view) {
    int n = 0;
    for (int i = 0; i < rec.Comments.size(); ++i) {
        const int s = rec.Comments.Sample(i);
        if (s < view.ViewFrom || s > view.ViewTo) continue;
        // With its sample at -1 the entry drops out of later calls whose range starts at 0 or
        // above, so it is not counted twice.
        rec.Comments.SetSample(i, -1);
        rec.Comments.SetText(i, {});
        ++n;
    }
    if (n > 0) rec.Modified = true;
    return n;
}

void SetTitle(TRecording& rec, const QString& title) {
    rec.Title = title;
    rec.Modified = true;
}

}  // namespace kav
