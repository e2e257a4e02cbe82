#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/launcher.h"
#include "gui/app/mnemonics.h"
#include "gui/app/multiinputform.h"
#include "gui/app/safeform.h"
#include "gui/config/kavsetform.h"
#include "gui/multipoint/qumampform.h"
#include "core/text/messages.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <gtest/gtest.h>

using kav::TQUMAForm;

namespace {

// Each caption's letter after "&" (case-folded), or a null QChar.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toCaseFolded();
    }
    return {};
}

// Every visible item of the menu (and its sub-menus) has a letter, unique among its siblings.
void ExpectMnemonics(const QList<QAction*>& actions, const QString& where) {
    QSet<QChar> seen;
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty()) continue;
        const QChar c = Mnemonic(a->text());
        EXPECT_FALSE(c.isNull()) << where.toStdString() << ": " << a->text().toStdString();
        EXPECT_FALSE(seen.contains(c)) << where.toStdString() << ": " << a->text().toStdString();
        seen.insert(c);
        if (a->menu()) ExpectMnemonics(a->menu()->actions(), a->text());
    }
}

QStringList ChannelNodeTexts(kav::TChannelTree* tree) {
    QStringList list;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!kav::TChannelTree::IsStatNode(*it)) list << (*it)->text(0);
    return list;
}

}  // namespace

TEST(Keyboard, MnemonicsPickAFreeLetterWordStartsFirst) {
    QSet<QChar> used;
    EXPECT_EQ(kav::WithMnemonic("Datei", used), "&Datei");
    EXPECT_EQ(kav::WithMnemonic("Daten kopieren", used), "Daten &kopieren");
    EXPECT_EQ(kav::WithMnemonic("dkd", used), "dkd");          // no letter left: none
    EXPECT_EQ(kav::WithMnemonic("E&xtras", used), "E&xtras");  // kept, and its letter taken
    EXPECT_EQ(kav::WithMnemonic("Xa && b", used), "Xa && &b");
    EXPECT_EQ(kav::WithMnemonic("nT -> mG", used), "&nT -> mG");
}

TEST(Keyboard, EveryMenuHasMnemonicsInEveryLanguage) {
    for (int lang : {kav::LangGerman, kav::LangEnglish, kav::LangFrench, kav::LangSpanish}) {
        kav::SetCurrentLanguage(lang);
        TQUMAForm v;
        ExpectMnemonics(v.menuBar()->actions(), QStringLiteral("viewer %1").arg(lang));
        kav::TQumaMPForm mp;
        ExpectMnemonics(mp.menuBar()->actions(), QStringLiteral("multi-point %1").arg(lang));
    }
    kav::SetCurrentLanguage(kav::LangEnglish);
    TQUMAForm v;
    EXPECT_EQ(kavtest::W(v).A_Open->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(kavtest::W(v).A_Save->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(kavtest::W(v).A_SaveAs->shortcut(), QKeySequence(QKeySequence::SaveAs));
    EXPECT_EQ(kavtest::W(v).A_Quit->shortcut(), QKeySequence(QKeySequence::Close));
    EXPECT_EQ(kavtest::W(v).A_QuitAll->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(kavtest::W(v).A_CopyAll->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(kavtest::W(v).A_Manual->shortcut(), QKeySequence(QKeySequence::HelpContents));
    EXPECT_TRUE(kavtest::W(v).M_Hilfe->actions().contains(kavtest::W(v).A_Manual));
}

// The launcher's two areas are reached by Tab and opened by Enter or Space.
TEST(Keyboard, LauncherAreasAreButtons) {
    kavtest::ScriptedPrompts prompts;
    kav::TKAVsoftF f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 20000));
    EXPECT_EQ(QApplication::focusWidget(), f.ViewerArea);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.EditorArea);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.BitBtn1);
    // The areas follow the picture when the window changes size.
    const QRect before = f.EditorArea->geometry();
    f.resize(f.width() / 2, f.height() / 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.EditorArea->geometry() != before; }, 10000));

    QTest::keyClick(f.EditorArea, Qt::Key_Space);
    ASSERT_NE(f.EditorForm(), nullptr);
    EXPECT_TRUE(f.EditorForm()->isVisible());
    f.EditorForm()->close();
}

// Up/Down move between channels and select them, Space shows or hides; the graph's cursor keys
// do not act while the tree has the keyboard.
TEST(Keyboard, ChannelTreeIsDrivenByKeys) {
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 3, 100);
    v.RebuildChannelTree();
    v.show();
    kav::TViewState& view = v.View();
    ASSERT_EQ(ChannelNodeTexts(kavtest::W(v).ChannelTree).size(), 3);
    const auto range = [&view] { return std::make_pair(view.ViewFrom, view.ViewTo); };
    const auto before = range();

    kavtest::W(v).ChannelTree->setFocus();
    kavtest::W(v).ChannelTree->setCurrentItem(kavtest::W(v).ChannelTree->topLevelItem(0));
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Down);
    EXPECT_EQ(view.SelectedChannel, 1);
    EXPECT_EQ(range(), before);  // no zoom
    const bool shown = view.ChannelShown[1];
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Space);
    EXPECT_EQ(view.ChannelShown[1], !shown);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Return);
    EXPECT_EQ(view.ChannelShown[1], shown);
    // With channel 1 shown, its statistics box lies between it and channel 2: Down skips it.
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Right);
    EXPECT_TRUE(view.ChannelShown[1]);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Down);
    EXPECT_EQ(view.SelectedChannel, 2);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Home);
    EXPECT_EQ(view.SelectedChannel, 0);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Up);  // at the top: stays
    EXPECT_EQ(view.SelectedChannel, 0);
    EXPECT_EQ(range(), before);

    // The graph's keys still work on the graph.
    view.ViewFrom = 20;
    view.ViewTo = 60;
    QTest::keyClick(kavtest::W(v).GraphPaintbox, Qt::Key_Right);
    EXPECT_NE(range(), std::make_pair(20, 60));
}

// Enter answers the unsaved-changes prompt with Save, the answer that loses nothing.
TEST(Keyboard, EnterSavesInTheUnsavedChangesPrompt) {
    kav::Tsafeform form(nullptr);
    EXPECT_TRUE(form.SpeichernB->isDefault());
    kavtest::AnswerNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(form.Ask(), kav::kAnswerYes);
}

// Help ▸ Manual (F1) shows the manual of this build.
TEST(Keyboard, HelpManualShowsTheManual) {
    TQUMAForm v;
    kavtest::W(v).A_Manual->trigger();
    QTextBrowser* manual = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"ManualWindow") manual = qobject_cast<QTextBrowser*>(w);
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->isVisible());
    EXPECT_GT(manual->toPlainText().size(), 1000);
    manual->close();
}

// K with the pointer away from the graph comments at the middle of the view: a survey can be
// commented with the keyboard alone.
TEST(Keyboard, KCommentsTheMiddleOfTheViewWithoutThePointer) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 100);
    v.RebuildChannelTree();
    v.show();
    v.View().ViewFrom = 20;
    v.View().ViewTo = 60;
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, 20000));
    kavtest::W(v).GraphPaintbox->setFocus();
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        f->Memo->setPlainText(QStringLiteral("Fenster"));
        f->BitBtn2->click();
    });
    QTest::keyClick(kavtest::W(v).GraphPaintbox, Qt::Key_K);
    ASSERT_EQ(v.Recording().Comments.size(), 2);
    EXPECT_EQ(v.Recording().Comments[1].SampleIndex, 40);
    EXPECT_EQ(v.Recording().Comments[1].Text(), QStringLiteral("CFenster"));
}

// The comment and title dialogs are worked by the keyboard alone: Tab and Shift+Tab move between
// the text and the buttons (no tab is typed), Ctrl+Enter is OK, and OK and Cancel carry letters
// of their own (Alt+letter).
TEST(Keyboard, CommentAndTitleDialogsAreDrivenByKeys) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 100);
    v.RebuildChannelTree();
    v.show();
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, 20000));
    kavtest::W(v).GraphPaintbox->setFocus();
    auto typeAndLeave = [](bool byAltLetter) {
        kavtest::AnswerNextModal([byAltLetter](QWidget* w) {
            auto* f = qobject_cast<kav::TMultiinputForm*>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f, 20000));
            // The text has the keys once the activation has been delivered, however late.
            ASSERT_TRUE(QTest::qWaitFor([f] { return QApplication::focusWidget() == f->Memo; }, 10000));
            f->Memo->selectAll();
            QTest::keyClicks(f->Memo, QStringLiteral("Fenster"));
            QTest::keyClick(f->Memo, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), f->Memo) << "Tab moves on";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), f->Memo) << "Shift+Tab comes back";
            EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("Fenster"));
            const QString ok = f->BitBtn2->text(), cancel = f->BitBtn1->text();
            ASSERT_TRUE(ok.contains(u'&') && cancel.contains(u'&')) << ok.toStdString() << " " << cancel.toStdString();
            EXPECT_NE(ok.at(ok.indexOf(u'&') + 1).toLower(), cancel.at(cancel.indexOf(u'&') + 1).toLower());
            if (byAltLetter) {
                const QChar letter = ok.at(ok.indexOf(u'&') + 1).toUpper();
                QTest::keyClick(f->Memo, Qt::Key(letter.unicode()), Qt::AltModifier);
            } else {
                QTest::keyClick(f->Memo, Qt::Key_Return, Qt::ControlModifier);
            }
            // A button's letter presses it visibly, the click follows a moment later.
            EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 10000)) << "the dialog closed with OK";
        });
    };
    typeAndLeave(false);
    QTest::keyClick(kavtest::W(v).GraphPaintbox, Qt::Key_K);
    ASSERT_EQ(v.Recording().Comments.size(), 2);
    EXPECT_EQ(v.Recording().Comments[1].Text(), QStringLiteral("CFenster"));

    typeAndLeave(true);
    kavtest::W(v).A_Ueberschrift->trigger();
    EXPECT_EQ(v.Recording().Title, QStringLiteral("Fenster"));
}
