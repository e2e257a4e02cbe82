#include "view/comments.h"

#include "text/messages.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kav {

TCommentEdit CollectComment(const TRecording& rec, int sample) {
    TCommentEdit e;
    e.Sample = sample;
    QString text;
    for (std::size_t i = 0; i < rec.Comments.size(); ++i) {
        if (rec.Comments[i].SampleIndex != sample) continue;
        text += rec.Comments[i].Text;
        e.Found = int(i);
    }
    // Only the first entry's kind letter goes; those of later entries stay inside the text.
    e.Memo = text.mid(1);
    return e;
}

void ApplyComment(TRecording& rec, const TCommentEdit& edit, const QString& memo) {
    const QString text = u'C' + memo;
    if (edit.Found >= 0 && std::size_t(edit.Found) < rec.Comments.size())
        rec.Comments[std::size_t(edit.Found)].Text = text;
    else
        AddComment(rec, text, edit.Sample);
    rec.Modified = true;
}

void AddComment(TRecording& rec, const QString& text, int sample) {
    TDispKommentar k;
    k.Text = text;
    k.SampleIndex = sample;
    k.Box = TRect::None();
    rec.Comments.push_back(std::move(k));
}

TCommentPopup CommentPopup(const TRecording& rec) {
    TCommentPopup p;
    std::int64_t best = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < rec.Comments.size(); ++i) {
        const std::int64_t d = std::llabs(std::int64_t(rec.Comments[i].SampleIndex) - rec.CursorSample);
        if (d < best) {
            best = d;
            p.Found = int(i);
        }
    }
    if (p.Found < 0) return p;
    const TDispKommentar& k = rec.Comments[std::size_t(p.Found)];
    p.DeleteVisible = true;
    p.DeleteTag = k.SampleIndex;
    p.DeleteCaption = k.Text.mid(1, 255) + u' ' + Msg(MsgId::Delete);
    p.PlayVisible = k.Text.startsWith(u'A');
    p.PlayTag = k.SampleIndex;
    return p;
}

bool DeleteCommentsAt(TRecording& rec, int tag) {
    rec.CursorSample = tag;
    bool matched = false;
    for (TDispKommentar& k : rec.Comments) {
        if (k.SampleIndex != tag) continue;
        k.Text.clear();
        matched = true;
    }
    if (matched) rec.Modified = true;
    return matched;
}

int DeleteVisibleComments(TRecording& rec) {
    int n = 0;
    for (TDispKommentar& k : rec.Comments) {
        if (k.SampleIndex < rec.ViewFrom || k.SampleIndex > rec.ViewTo) continue;
        k.SampleIndex = -1;
        k.Text.clear();
        k.Box = TRect::None();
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
