/*
 * Checks how comments tied to sample numbers are edited, offered in the popup and deleted, and
 * that changes mark the recording as modified. An edit takes two steps: CollectComment gathers the
 * text at a sample and remembers the entry to replace, then ApplyComment writes the new text there
 * or adds an entry. An entry's text starts with a kind letter, which is hidden from the user.
 * Deleting only empties an entry, so list indices stay valid and emptied entries still take part
 * in later searches.
 */
#include "core/view/comments.h"

#include "core/text/messages.h"

#include <gtest/gtest.h>

using namespace kav;

namespace {

// A viewer's fresh comment list (one empty entry at sample 0) plus the given entries, each
// drawn by a paint.
void Prepare(TRecording& rec, std::initializer_list<std::pair<const char*, int>> entries) {
    // Replaces the whole list. The empty start entry takes index 0, so the given entries count
    // from 1 in the tests.
    rec.Comments = {{QString(), 0}};
    for (const auto& [text, sample] : entries) rec.Comments.Add(QString::fromUtf8(text), sample);
}

}  // namespace

TEST(Comments, EditReplacesOrAdds) {
    TRecording rec;
    TViewState view;
    Prepare(rec, {{"Chello", 500}});

    // the same sample again: the memo shows the text without its kind letter, OK replaces it
    TCommentEdit e = CollectComment(rec, 500);
    EXPECT_EQ(e.Memo, QStringLiteral("hello"));
    EXPECT_EQ(e.Found, 1);
    ApplyComment(rec, e, QStringLiteral("hello\r\nworld"));
    ASSERT_EQ(rec.Comments.size(), 2);
    // ApplyComment puts the kind letter C back in front of the memo text; line breaks are kept as
    // typed.
    EXPECT_EQ(rec.Comments[1].Text(), QStringLiteral("Chello\r\nworld"));
    EXPECT_EQ(rec.Comments[1].SampleIndex, 500);
    EXPECT_TRUE(rec.Modified);

    // a new sample: an empty memo, OK adds an entry that is not drawn yet
    e = CollectComment(rec, 700);
    EXPECT_EQ(e.Memo, QString());
    EXPECT_EQ(e.Found, -1);
    // An empty memo still adds an entry holding just the letter C, which sets it apart from a
    // deleted entry, whose text is empty.
    ApplyComment(rec, e, QString());
    ASSERT_EQ(rec.Comments.size(), 3);
    EXPECT_EQ(rec.Comments[2].Text(), QStringLiteral("C"));
    EXPECT_EQ(rec.Comments[2].SampleIndex, 700);
}

TEST(Comments, TwoEntriesAtOneSample) {
    TRecording rec;
    TViewState view;
    Prepare(rec, {{"Cone", 300}, {"Cother", 301}, {"Ctwo", 300}});
    const TCommentEdit e = CollectComment(rec, 300);
    // The texts at the sample are joined to ConeCtwo first, and only the very first letter is
    // taken off.
    EXPECT_EQ(e.Memo, QStringLiteral("oneCtwo")) << "the second entry's kind letter stays inside";
    // The last match becomes the target, so applying the edit changes entry 3 and leaves entry 1
    // as it was.
    EXPECT_EQ(e.Found, 3);
    ApplyComment(rec, e, e.Memo);
    EXPECT_EQ(rec.Comments[1].Text(), QStringLiteral("Cone"));
    EXPECT_EQ(rec.Comments[3].Text(), QStringLiteral("ConeCtwo"));
    EXPECT_EQ(rec.Comments.size(), 4);

    // deleted entries at the sample take part too (they add nothing but become the target)
    Prepare(rec, {{"Cx", 10}, {"", 10}});
    const TCommentEdit d = CollectComment(rec, 10);
    EXPECT_EQ(d.Memo, QStringLiteral("x"));
    EXPECT_EQ(d.Found, 2);
}

TEST(Comments, PopupOffersTheNearestEntry) {
    const QString del = u' ' + Msg(MsgId::Delete);
    struct Case {
        const char* name;
        int cursor;
        int found;
        QString caption;
        bool play;
    };
    TRecording rec;
    TViewState view;
    Prepare(rec, {{"Cfar away", 90000}, {"Aaudio", 95000}, {"Cleft", 94000}, {"Cright", 96000}});
    const Case cases[] = {
        {"far from everything: the nearest of the whole list", 60000, 1, QStringLiteral("far away") + del, false},
        {"audio mark shows the play item", 95100, 2, QStringLiteral("audio") + del, true},
        {"tie keeps the earlier entry", 95000 + 500, 2, QStringLiteral("audio") + del, true},
        {"the empty start entry counts as well", 100, 0, del, false},
    };
    // From 60000 the entry at 90000 is 30000 away and the start entry at 0 is 60000 away, so the
    // first wins. From 95500 both 95000 and 96000 are 500 away, and the earlier one in the list is
    // kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.CursorSample = c.cursor;
        const TCommentPopup p = CommentPopup(rec, view);
        EXPECT_EQ(p.Found, c.found);
        EXPECT_TRUE(p.DeleteVisible);
        // The tag carries the sample number, not the list index; DeleteCommentsAt takes a sample
        // as well.
        EXPECT_EQ(p.DeleteTag, rec.Comments[c.found].SampleIndex);
        EXPECT_EQ(p.DeleteCaption, c.caption);
        EXPECT_EQ(p.PlayVisible, c.play);
    }
    rec.Comments.SetSample(2, -1);  // deleted with the visible ones: far away now
    view.CursorSample = 95000;
    EXPECT_EQ(CommentPopup(rec, view).Found, 3) << "94000 and 96000 are equally near; the earlier wins";

    // the caption carries at most 255 characters of the text
    Prepare(rec, {{"", 0}});
    rec.Comments.SetText(1, u'C' + QString(300, u'x'));
    view.CursorSample = 0;
    // Both entries lie at sample 0, so the tie goes to the empty start entry; it has to be moved
    // to 99 before the long text is offered.
    EXPECT_EQ(CommentPopup(rec, view).Found, 0);
    rec.Comments.SetSample(0, 99);
    EXPECT_EQ(CommentPopup(rec, view).DeleteCaption, QString(255, u'x') + del);

    rec.Comments.clear();
    // With no entries at all nothing can be offered, and the tag -1 says that there is no sample.
    const TCommentPopup none = CommentPopup(rec, view);
    EXPECT_FALSE(none.DeleteVisible);
    EXPECT_EQ(none.DeleteTag, -1);
    EXPECT_FALSE(none.PlayVisible);
}

TEST(Comments, DeleteAtSample) {
    TRecording rec;
    TViewState view;
    Prepare(rec, {{"Ca", 40}, {"Cb", 41}, {"Cc", 40}});
    // Every entry at the sample is emptied, not just the first, and the cursor moves to that
    // sample.
    EXPECT_TRUE(DeleteCommentsAt(rec, view, 40));
    EXPECT_EQ(view.CursorSample, 40);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(rec.Comments[1].Text(), QString());
    EXPECT_EQ(rec.Comments[3].Text(), QString());
    EXPECT_EQ(rec.Comments[1].SampleIndex, 40) << "the emptied entry keeps its place";
    EXPECT_EQ(rec.Comments[2].Text(), QStringLiteral("Cb"));
    EXPECT_EQ(rec.Comments.size(), 4);

    // the emptied entry is still offered, with a caption of a blank and "Delete" only
    view.CursorSample = 39;
    EXPECT_EQ(CommentPopup(rec, view).DeleteCaption, u' ' + Msg(MsgId::Delete));

    rec.Modified = false;
    EXPECT_FALSE(DeleteCommentsAt(rec, view, 12345));
    EXPECT_FALSE(rec.Modified) << "nothing matched";
    EXPECT_TRUE(DeleteCommentsAt(rec, view, 40));
    EXPECT_TRUE(rec.Modified) << "matching an emptied entry still counts as a change";
}

TEST(Comments, DeleteVisibleIncludesTheEnds) {
    TRecording rec;
    TViewState view;
    Prepare(rec, {{"C99", 99}, {"C100", 100}, {"C150", 150}, {"C200", 200}, {"C201", 201}});
    view.ViewFrom = 100;
    view.ViewTo = 200;
    // The entries at 100, 150 and 200 match, both ends of the view included. Here the sample
    // becomes -1 as well, whereas DeleteCommentsAt leaves it.
    EXPECT_EQ(DeleteVisibleComments(rec, view), 3);
    EXPECT_TRUE(rec.Modified);
    const int samples[] = {0, 99, -1, -1, -1, 201};
    const char* texts[] = {"", "C99", "", "", "", "C201"};
    ASSERT_EQ(rec.Comments.size(), 6);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rec.Comments[i].SampleIndex, samples[i]) << i;
        EXPECT_EQ(rec.Comments[i].Text(), QString::fromLatin1(texts[i])) << i;
    }

    rec.Modified = false;
    // The entries deleted before now lie at -1, outside the view, so they are not counted again
    // and the recording stays unmodified.
    EXPECT_EQ(DeleteVisibleComments(rec, view), 0);
    EXPECT_FALSE(rec.Modified);
}

TEST(Comments, Title) {
    TRecording rec;
    TViewState view;
    // The title may span several lines; its line break must survive unchanged.
    SetTitle(rec, QStringLiteral("Flat 3\r\nBedroom"));
    EXPECT_EQ(rec.Title, QStringLiteral("Flat 3\r\nBedroom"));
    EXPECT_TRUE(rec.Modified);
}
