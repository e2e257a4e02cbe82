/*
 * Drives the application's small dialogs through their real widgets and checks the texts they show
 * and the results they hand back. Those that block are answered by a callback scheduled before the
 * blocking call, which then runs while the dialog is open. The others are shown or updated
 * directly, and the progress window gets a replaceable clock so that hours or days pass without
 * waiting.
 */
#include "tests/gui/guitest.h"

#include "gui/app/aboutform.h"
#include "gui/app/inputform.h"
#include "gui/app/multiinputform.h"
#include "gui/app/progressform.h"
#include "gui/app/safeform.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

TEST(SaveForm, EachWayOfLeavingGivesItsAnswer) {
    struct Case {
        const char* how;
        std::function<void(kav::Tsafeform*)> leave;
        int answer;
    };
    // Pressing Escape and closing the window must count as Cancel, not as No, because No would
    // discard the changes.
    const Case cases[] = {
        {"Save", [](kav::Tsafeform* f) { f->SpeichernB->click(); }, kav::kAnswerYes},
        {"Do NOT Save", [](kav::Tsafeform* f) { f->nichtspeichernB->click(); }, kav::kAnswerNo},
        {"Cancel", [](kav::Tsafeform* f) { f->nichtB->click(); }, kav::kAnswerCancel},
        {"Escape", [](kav::Tsafeform* f) { QTest::keyClick(f, Qt::Key_Escape); }, kav::kAnswerCancel},
        {"closed", [](kav::Tsafeform* f) { f->close(); }, kav::kAnswerCancel},
    };
    for (const Case& c : cases) {
        kav::Tsafeform form(nullptr);
        EXPECT_EQ(form.MeldungL->text(), QStringLiteral("Do you wish to save your changes to the current document?"));
        EXPECT_EQ(form.nichtspeichernB->text(), QStringLiteral("Do NOT Save"));
        // Scheduled before Ask, which blocks until the form is left. Capturing the case by
        // reference works because it outlives that call.
        kavtest::AnswerNextModal([&c](QWidget* w) { c.leave(qobject_cast<kav::Tsafeform*>(w)); });
        EXPECT_EQ(form.Ask(), c.answer) << c.how;
    }
}

TEST(InputForm, OnlyOkChangesTheText) {
    for (const bool ok : {false, true}) {
        QString text = QStringLiteral("alt");
        // The new text is typed in both rounds, so the round that cancels shows that an edit
        // already made is thrown away.
        kavtest::AnswerNextModal([ok](QWidget* w) {
            auto* f = qobject_cast<kav::TInputForm*>(w);
            // Inside the lambda a failed assertion only leaves the lambda; the dialog would then
            // stay open until the helper's 20-second limit closes it.
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Scaling"));
            EXPECT_EQ(f->Label1->text(), QStringLiteral("Value at top"));
            f->Edit1->clear();
            QTest::keyClicks(f->Edit1, QStringLiteral("neu"));
            (ok ? f->BitBtn2 : f->BitBtn1)->click();
        });
        // This must open the real input form, since the callback waits for a modal widget; the
        // scripted prompts are not involved.
        EXPECT_EQ(kav::InputText(QStringLiteral("Scaling"), QStringLiteral("Value at top"), text), ok);
        EXPECT_EQ(text, ok ? QStringLiteral("neu") : QStringLiteral("alt"));
    }
}

TEST(MultiinputForm, ButtonsAreCaptionedWhenShownAndEmptyClears) {
    kav::TMultiinputForm f;
    f.SetLines({QStringLiteral("eins"), QStringLiteral("zwei")});
    EXPECT_EQ(f.Lines(), QStringList({QStringLiteral("eins"), QStringLiteral("zwei")}));
    // Shown before the captions are read, since they are expected only once the form is visible.
    f.show();
    // The captions with a letter each for Alt.
    EXPECT_EQ(f.BitBtn1->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(f.BitBtn2->text(), QStringLiteral("&OK"));
    EXPECT_EQ(f.BitBtn3->text(), QStringLiteral("&empty"));
    f.BitBtn3->click();
    EXPECT_TRUE(f.Lines().isEmpty());
    EXPECT_EQ(f.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST(ProgressForm, UpdateShowsSpentRemainingTotalAndEndTime) {
    struct Case {
        double elapsedSeconds, fraction;
        const char *already, *still, *total;
        int bar;
    };
    // The total is elapsed time divided by the fraction, and the remainder is the total less the
    // elapsed time. For 45.26 seconds at 0.1 the total is 452.6 seconds, shown as 7 Minutes 33
    // Seconds, and 407.34 remain, shown as 6 Minutes 47 Seconds. A finished job has an empty
    // remainder, units that are zero are left out, and the bar runs to 1000.
    const Case cases[] = {
        {10, 0.5, "10.0 Seconds", "10.0 Seconds", "20.0 Seconds", 500},
        {3 * 3600 + 60, 0.5, "3 Hours one minute", "3 Hours one minute", "6 Hours 2 Minutes", 500},
        {2 * 3600, 1.0, "2 Hours", "", "2 Hours", 1000},
        {90 * 60, 0.25, "one hour 30 Minutes", "4 Hours 30 Minutes", "6 Hours", 250},
        {45.26, 0.1, "45.3 Seconds", "6 Minutes 47 Seconds", "7 Minutes 33 Seconds", 100},
        {2.5 * 86400, 0.5, "2 Days 12 Hours", "2 Days 12 Hours", "5 Days", 500},
    };
    const kav::TDateTime start = 40973.0 + 14.0 / 24;  // 05.03.2012 14:00:00
    for (const Case& c : cases) {
        kav::TProgressForm f(nullptr);
        kav::TDateTime now = start;
        f.Clock = [&now] { return now; };
        // The first update marks the start of the measurement. At fraction 0 no estimate is
        // possible, and the label keeps its initial text, which equals its name.
        f.Update(0);
        EXPECT_EQ(f.Lschon->text(), QStringLiteral("Lschon"));
        // The form reads the clock through a reference to this variable, so assigning it moves
        // time forward.
        now = start + c.elapsedSeconds / 86400;
        f.Update(c.fraction);
        EXPECT_EQ(f.Lschon->text(), QString::fromLatin1(c.already)) << c.elapsedSeconds;
        EXPECT_EQ(f.Lnoch->text(), QString::fromLatin1(c.still)) << c.elapsedSeconds;
        EXPECT_EQ(f.Lges->text(), QString::fromLatin1(c.total)) << c.elapsedSeconds;
        EXPECT_EQ(f.ProgressBar1->value(), c.bar) << c.elapsedSeconds;
        if (c.elapsedSeconds == 10) {
            // Start at 14:00:00 plus the estimated total of 20 seconds.
            EXPECT_EQ(f.Lfertig->text(), QStringLiteral("14:00:20"));
        }
    }
}

// Update has to catch the exception itself: if it escaped, the test would fail before the caption
// is compared.
TEST(ProgressForm, AFailingClockGoesToTheCaption) {
    kav::TProgressForm f(nullptr);
    f.Clock = []() -> kav::TDateTime { throw kav::KavError(QStringLiteral("no clock")); };
    f.Update(0.5);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("no clock"));
}

TEST(AboutForm, ShowsTheVersionAndTheHistory) {
    kav::TAboutForm f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("KAVsee"));
    EXPECT_EQ(f.L_Version->text(), QStringLiteral("Version: 153 2012/10/17 11:40:14"));
    // An assertion rather than an expectation, because the items fetched below are dereferenced
    // and index 9 needs all ten.
    ASSERT_EQ(f.ListBox1->count(), 10);
    EXPECT_EQ(f.ListBox1->item(1)->text(), QStringLiteral("152 Farben nochmals geaendert"));
    EXPECT_TRUE(f.ListBox1->item(7)->text().endsWith(QStringLiteral("ausgeblendet146 Fehler 210 in KAVset behoben")));
    EXPECT_EQ(f.ListBox1->item(9)->text(), QStringLiteral("143 Dezimaltrenner in Wertetabelle"));
}
