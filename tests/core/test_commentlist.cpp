#include "core/io/logparse.h"
#include "core/model/commentlist.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kav;

namespace {

using Model = std::vector<std::pair<QString, int>>;

void ExpectSame(const TCommentList& list, const Model& model, const char* where) {
    ASSERT_EQ(list.size(), int(model.size())) << where;
    int i = 0;
    for (const TCommentList::Item c : list) {  // iteration and indexing agree
        EXPECT_EQ(c.Text(), model[std::size_t(i)].first) << where << " entry " << i;
        EXPECT_EQ(c.SampleIndex, model[std::size_t(i)].second) << where << " entry " << i;
        EXPECT_EQ(list.Text(i), model[std::size_t(i)].first) << where << " entry " << i;
        EXPECT_EQ(c.IsEmpty(), model[std::size_t(i)].first.isEmpty());
        EXPECT_EQ(c.Kind(), model[std::size_t(i)].first.isEmpty() ? QChar() : model[std::size_t(i)].first.at(0));
        ++i;
    }
}

}  // namespace

TEST(CommentList, TextsOfEveryKindComeBackAsAdded) {
    const QString nul = QStringLiteral("Cvor") + QChar(0) + QStringLiteral("nach");
    const QString nonBmp = QStringLiteral("C\U0001F600 Gr\u00FC\u00DFe \u20AC");
    const Model model = {{QString(), 0},
                         {QStringLiteral("CHallo Welt"), 5},
                         {nul, 5},
                         {nonBmp, -1},
                         {QStringLiteral("C"), 7},
                         {QStringLiteral("\u00C4rger"), 2},  // a kind letter beyond ASCII
                         {QStringLiteral("Czwei\r\nZeilen; \"zitiert\""), 3}};
    TCommentList list;
    for (const auto& [text, sample] : model) list.Add(text, sample);
    ExpectSame(list, model, "added");
    EXPECT_EQ(list.back().Text(), model.back().first);
    EXPECT_EQ(list[2].Utf8.size(), std::size_t(nul.size())) << "the NUL is inside the text, not its end";
    TCommentList same;
    for (const auto& [text, sample] : model) same.AddUtf8(text.toUtf8().toStdString(), sample);
    EXPECT_EQ(list, same);
    same.SetSample(1, 6);
    EXPECT_NE(list, same);
}

// Every change against a plain vector: add, replace shorter and longer, empty (delete), move the
// sample, copies that are changed afterwards, past the block sizes and the rebuild after many
// replacements.
TEST(CommentList, EditsCopiesAndGrowthMatchAPlainList) {
    std::mt19937 rng(7);
    auto text = [&](int maxLen) {
        QString s(u'C');
        const int n = int(rng() % std::uint32_t(maxLen));
        for (int i = 0; i < n; ++i) s += QChar(char16_t(rng() % 3 == 0 ? 0xE4 : 'a' + rng() % 26));
        return s;
    };
    TCommentList list;
    Model model;
    std::vector<std::pair<TCommentList, Model>> snapshots;  // as an undo step keeps them
    for (int step = 0; step < 150000; ++step) {
        const std::uint32_t op = rng() % 10;
        if (op < 6 || model.empty()) {
            const QString t = text(20);
            list.Add(t, step);
            model.emplace_back(t, step);
        } else {
            const int i = int(rng() % model.size());
            if (op == 6) {
                list.SetSample(i, -1);
                model[std::size_t(i)].second = -1;
            } else if (op == 7) {
                list.SetText(i, {});
                model[std::size_t(i)].first.clear();
            } else {
                const QString t = text(op == 8 ? 4 : 60);
                list.SetText(i, t);
                model[std::size_t(i)].first = t;
            }
        }
        if (step % 40000 == 0) snapshots.emplace_back(list, model);
    }
    ExpectSame(list, model, "after the edits");
    for (const auto& [copy, then] : snapshots) ExpectSame(copy, then, "a copy taken earlier");

    // A long text replaced again and again: the buffer is rebuilt, the texts stay.
    const QString big(300000, u'x');
    for (int k = 0; k < 20; ++k) {
        list.SetText(0, u'C' + big + QString::number(k));
        model[0].first = u'C' + big + QString::number(k);
    }
    ExpectSame(list, model, "after the long replacements");
    EXPECT_LT(list.TextBytes(), 2 * 300000 + 150000 * 20);
}

TEST(CommentList, AppendMovesTheEntriesBehindWithTheirSamplesShifted) {
    TCommentList a{{QStringLiteral("Ceins"), 0}, {QStringLiteral("Czwei"), 3}};
    TCommentList b;
    Model model = {{QStringLiteral("Ceins"), 0}, {QStringLiteral("Czwei"), 3}};
    for (int i = 0; i < 70000; ++i) {  // more than one block of entries
        const QString t = QStringLiteral("Cb%1").arg(i);
        b.Add(t, i);
        model.emplace_back(t, 1000 + i);
    }
    const TCommentList kept = b;  // a copy of b keeps its own texts
    a.Append(std::move(b), 1000);
    EXPECT_TRUE(b.empty());
    ExpectSame(a, model, "appended");
    EXPECT_EQ(kept.size(), 70000);
    EXPECT_EQ(kept[69999].Text(), QStringLiteral("Cb69999"));
    EXPECT_EQ(kept[69999].SampleIndex, 69999);

    // Into an empty list: the whole list changes hands.
    TCommentList c;
    c.Append(std::move(a), 0);
    ExpectSame(c, model, "moved whole");
    c.Add(QStringLiteral("Cdanach"), 5);
    EXPECT_EQ(c.back().Text(), QStringLiteral("Cdanach"));
}

// The loader decodes the file's bytes straight into the list: the same text as FileText gives.
TEST(CommentList, FileBytesBecomeTheTextFileTextGives) {
    const std::string cases[] = {
        "CHallo Welt",
        "C\xC3\xBC"
        "ber die Br\xC3\xBC"
        "cke \xF0\x9F\x98\x80",  // UTF-8, one character beyond the BMP
        "CGr\xFC\xDF"
        "e",                      // not UTF-8: Latin-1
        "Ceins\xE2\x80\xA8zwei",  // the line separator of our writer
        "\xEF\xBB\xBF"
        "CBOM",  // a byte order mark
        std::string("Cmit\0NUL", 8),
        "C\xE2\x82",  // cut inside a character
    };
    TCommentList list;
    int sample = 0;
    for (const std::string& bytes : cases) logparse::AppendFileText(list, bytes, sample++);
    ASSERT_EQ(list.size(), int(std::size(cases)));
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list.Text(i), logparse::FileText(cases[i])) << i;
        EXPECT_EQ(list.Sample(i), i);
    }
}
