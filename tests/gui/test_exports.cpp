/*
 * Drives the viewer window the way a user does and checks three things it hands out: the value
 * table with its multi-point window, the KML export, and the GSM import. ScriptedPrompts supplies
 * the names that file dialogs return and records their start folders and the messages shown, with
 * names used up in the order they were queued. A modal dialog is answered by a callback that has
 * to be registered before the action that opens it, since the test continues only after the dialog
 * has closed. Values picked up inside such a callback go into locals and are checked afterwards.
 */
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/gps/posdaten.h"
#include "core/view/comments.h"
#include "core/model/units.h"
#include "gui/multipoint/qumampform.h"
#include "core/text/messages.h"
#include "gui/viewer/gpsexportform.h"
#include "gui/viewer/reportform.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/werttabform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using kav::TQUMAForm;
using kav::TWerttabF;

namespace {

// Settles the deferred repaint the way the event loop would.
void Settle(TQUMAForm& v) {
    QTest::qWait(1);
    // The short wait may or may not be enough for a pending repaint to run by itself. One that is
    // still pending is done here directly, so the checks that follow don't depend on timing.
    if (v.RepaintPending()) v.RepaintGraph_();
}

// Opens the value table through its menu action and returns the viewer's own window, which the
// caller must not delete. The check inside is an EXPECT because ASSERT macros need a function
// returning void; a failure therefore doesn't stop the test, and the result can still be null.
TWerttabF* OpenTable(TQUMAForm& v) {
    kavtest::W(v).A_Wertetabelle->trigger();
    EXPECT_TRUE(kavtest::W(v).ValueTableForm && kavtest::W(v).ValueTableForm->isVisible());
    return kavtest::W(v).ValueTableForm;
}

// Counts line breaks and takes one off for the header line: a text with six of them has five rows.
// This holds as long as no cell contains a line break itself; an empty memo gives -1.
int Rows(const TWerttabF& t) { return int(t.WerteMemo->toPlainText().count(u'\n')) - 1; }

}  // namespace

TEST(ValueTableWindow, FollowsTheDemosView) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    v.resize(1432, 776);
    v.show();
    v.LoadFile(kavtest::ExamplePath("demo.txt"));
    // Stops here if the example did not load, because the row counts below would mean nothing for
    // an empty recording.
    ASSERT_GT(v.Recording().SampleCount(), 1000);
    Settle(v);
    TWerttabF* t = OpenTable(v);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->windowTitle(), kav::Msg(kav::MsgId::CreateValueTable));
    EXPECT_EQ(t->WertArtRG->ItemIndex(), 1);
    EXPECT_EQ(t->TrennerGB->ItemIndex(), 2);
    EXPECT_EQ(t->Zeitpunkt->ItemIndex(), 0) << "more comments than audio comments";
    // Kept as the reference for the full view: zooming in has to go below it, and showing
    // everything has to come back to it.
    const int all = Rows(*t);
    EXPECT_GE(all, 5);
    EXPECT_EQ(t->WerteGB->title(), QString::number(all) + u' ' + kav::Msg(kav::MsgId::Values));
    EXPECT_EQ(t->WerteMemo->toPlainText(), t->Table().Text());
    // The column titles are part of the text that gets copied, so the quotes, the tab and the line
    // break are all checked exactly.
    EXPECT_TRUE(t->WerteMemo->toPlainText().startsWith(QStringLiteral("\"Datum Uhrzeit\"\tX\n")));

    // Zooming in leaves fewer comments in view: the table follows at the next repaint.
    for (int k = 0; k < 3; ++k) kavtest::W(v).A_Zoom_p->trigger();
    Settle(v);
    // A zoom step keeps three quarters of the span, so three steps leave about 42 % of it, enough
    // to push at least one comment out of view.
    EXPECT_LT(Rows(*t), all);
    EXPECT_EQ(t->WerteMemo->toPlainText(), t->Table().Text());
    kavtest::W(v).A_Viewall->trigger();
    Settle(v);
    EXPECT_EQ(Rows(*t), all);

    // The settings: "current value" hides the duration; the copy puts the table on the clipboard.
    t->WertArtRG->Item(0)->click();
    // isHidden() asks for the box's own state, whereas isVisible() would also be false if just a
    // parent were hidden.
    EXPECT_TRUE(t->DauerBox->isHidden());
    t->OffsetEdit->setValue(0);
    t->DecSeparator->Item(1)->click();
    // Without a duration and with the delay at 0, an event covers a single sample, so its first
    // and last sample are the same.
    EXPECT_EQ(t->Table().Events.front().FirstSample, t->Table().Events.front().LastSample);
    t->CopyButton->click();
    EXPECT_EQ(QApplication::clipboard()->text(), t->WerteMemo->toPlainText());

    // Closing hides it; showing again resets the value kind but keeps the delay.
    t->BitBtn1->click();
    EXPECT_FALSE(t->isVisible());
    OpenTable(v);
    // The pointer is compared, not just the contents: closing must hide the window and not destroy
    // it, or the settings kept in its controls would be lost.
    EXPECT_EQ(kavtest::W(v).ValueTableForm, t) << "one table per viewer";
    EXPECT_EQ(t->WertArtRG->ItemIndex(), 1);
    EXPECT_FALSE(t->DauerBox->isHidden());
    EXPECT_EQ(t->OffsetEdit->value(), 0);
}

TEST(ValueTableWindow, MultiPointButtonForFourSixOrNineRows) {
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 3, 2000);
    // Channel 1 is left hidden on purpose, so that the position of a data set differs from the
    // number of its channel.
    v.View().ChannelShown[2] = true;
    v.RebuildChannelTree();
    TWerttabF* t = OpenTable(v);
    std::vector<kav::TTablePointSet> handed;
    int calls = 0;
    // Replaces the handler so that a click delivers its data to the test, which can count the
    // calls. The next test leaves the handler alone and gets a real window. The lambda holds
    // references to locals, so nothing may click the button after this test's body ends.
    t->OpenMultiPoint = [&](const std::vector<kav::TTablePointSet>& sets) {
        ++calls;
        handed = sets;
    };
    for (int rows = 1; rows <= 9; ++rows) {
        // Each pass adds one comment and keeps the earlier ones, so the table has exactly `rows`
        // rows. The samples 100 to 900 all lie within the 2000 recorded ones.
        kav::AddComment(v.Recording(), QStringLiteral("Cpoint %1").arg(rows), 100 * rows);
        // The table is refreshed by the repaint, not by AddComment, so without this call the
        // button would still reflect the previous row count.
        v.RepaintGraph_();
        const bool offered = rows == 4 || rows == 6 || rows == 9;
        EXPECT_EQ(t->MPMButton->isVisible(), offered) << rows;
        if (offered) {
            t->MPMButton->click();
            ASSERT_EQ(handed.size(), 2u) << "one data set per shown channel";
            // Index 1 counts shown channels only: the sets belong to K0 and K2, and the hidden K1
            // is skipped.
            EXPECT_EQ(handed[1].Name, QStringLiteral("K2"));
            EXPECT_EQ(handed[1].UnitCode, 'U');
            EXPECT_EQ(handed[1].Values.size(), std::size_t(rows));
        }
    }
    // One click each at 4, 6 and 9 rows.
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(t->isVisible()) << "the table stays open";
}

TEST(ValueTableWindow, MultiPointButtonOpensAWindowOfTheRows) {
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 3, 2000);
    v.View().ChannelShown[2] = true;
    v.RebuildChannelTree();
    // Six rows is one of the counts that offer the button. The comments are added before the table
    // opens, so no repaint is needed here.
    for (int row = 1; row <= 6; ++row) kav::AddComment(v.Recording(), QStringLiteral("Cpoint %1").arg(row), 100 * row);
    TWerttabF* t = OpenTable(v);
    ASSERT_TRUE(t->MPMButton->isVisible());
    t->MPMButton->click();
    kav::TQumaMPForm* mp = nullptr;
    // The viewer doesn't hand out the window it opened, so it is looked up among the application's
    // top-level widgets. Hidden ones are passed over, since a closed window may still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<kav::TQumaMPForm*>(w); f && f->isVisible()) mp = f;
    ASSERT_NE(mp, nullptr);
    ASSERT_EQ(mp->DataSets().size(), 2u);
    const kav::TMPDataSet& ds = *mp->DataSets()[1];
    EXPECT_EQ(ds.Name, QStringLiteral("K2"));
    EXPECT_EQ(ds.UnitCode, 'U');
    EXPECT_EQ(ds.PointCount, 6);
    // The two numberings differ by one here: limit 3 of the data set is evaluation limit 2.
    EXPECT_EQ(ds.Limit(3), kav::EvaluationLimit('U', 2));
    // RowValues is indexed by shown channel first and then by row. Both sides count from 0, so 5
    // is the last of the six points.
    EXPECT_EQ(ds.Point(5), t->Table().RowValues[1][5]);
    EXPECT_TRUE(t->isVisible()) << "the table stays open";
    // The window is separate from the viewer's table and still open, so it is closed here; a later
    // search through the top-level widgets could otherwise find it.
    mp->close();
}

TEST(KmlExport, DemoThroughTheDialog) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    v.LoadFile(kavtest::ExamplePath("demo.txt"));
    const QString out = dir.filePath(QStringLiteral("walk.kml"));
    prompts.openNames.push_back(kavtest::ExamplePath("demo.gpx"));
    // Starts at a value the dialog must not suggest, so the check below also fails if the callback
    // never ran.
    double suggested = -1;
    QString proposedName;
    QImage preview(300, 300, QImage::Format_RGB32);
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<kav::TGPS_ExportF*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), kav::Msg(kav::MsgId::CreateKML));
        EXPECT_TRUE(d->getAlleKanaele());
        EXPECT_EQ(d->GetSkalierung(), 1);
        EXPECT_EQ(d->GetWertauswahl(), 1);
        // The time step is held in days: 0.1 s divided by the 86400 s of a day.
        EXPECT_DOUBLE_EQ(d->GetZeitschritt(), 0.1 / 86400);
        suggested = d->Zeitverschiebungedit->value();
        proposedName = d->FileNameEdit->text();
        preview.fill(Qt::white);
        QPainter p(&preview);
        // Has the dialog paint its preview into an image of known size, so that the pixels can be
        // counted later without a screenshot.
        d->PaintBox1Paint(p, 300, 300);
        p.end();
        d->SkalierungBox->setCurrentIndex(5);
        // The proposed name lies beside the example files; replacing it sends the output to the
        // temporary folder.
        d->FileNameEdit->setText(out);
        d->OkButton->click();
    });
    kavtest::W(v).A_KMLerzeugen2->trigger();
    EXPECT_EQ(prompts.openDirs, QStringList{QStringLiteral(KAV_EXAMPLES_DIR)});
    // 7200 s are the two hours between UTC and Central European Summer Time.
    EXPECT_EQ(suggested, 7200) << "the spoken note and the first waypoint: UTC against summer time";
    EXPECT_EQ(proposedName, kavtest::ExamplePath("demo.kml"));
    // Counts exact green pixels. The bound of 200 out of 90000 leaves room for differences in line
    // drawing and still rules out a few stray dots.
    int green = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) green += preview.pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_GT(green, 200) << "the covered track is drawn in green";
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();

    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray kml = f.readAll();
    // All channels were preselected in the dialog, and each one gets its own line.
    EXPECT_EQ(kml.count("<LineString>"), v.Recording().ChannelCount());
    EXPECT_EQ(kml.count("<Point>"), 5) << "a pin per text comment";
    EXPECT_TRUE(kml.contains("<name>demo.txt</name>"));
    EXPECT_EQ(kavtest::W(v).StatusBar1->currentMessage(), QStringLiteral("written: ") + out);

    // The track is this log's now: the next export selects it, the report's dialog proposes it.
    kavtest::W(v).A_KMLerzeugen2->trigger();  // cancelled in the file dialog
    // The single queued name is used up, so this second dialog counts as cancelled, but its start
    // path is still recorded. value(1) gives an empty string if there was no second dialog, where
    // an index would be out of range.
    EXPECT_EQ(prompts.openDirs.value(1), kavtest::ExamplePath("demo.gpx"));
    EXPECT_EQ(kav::TReportForm(&v, v.Recording().DocumentFileName).GpxEdit->text(), kavtest::ExamplePath("demo.gpx"));
}

TEST(KmlExport, FailuresWriteNothing) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 100);

    // Cancelled: nothing at all.
    kavtest::W(v).A_KMLerzeugen2->trigger();
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A broken GPX: its message, no dialog.
    const QString bad = kavtest::WriteFile(dir, QStringLiteral("bad.gpx"), "<gpx><trk><trkseg>");
    // The XML breaks off with its elements still open, so reading it has to fail before any export
    // dialog appears.
    prompts.openNames.push_back(bad);
    kavtest::W(v).A_KMLerzeugen2->trigger();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(bad)) << prompts.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.kml"))));

    // A track of one point ends silently.
    const QString one = kavtest::WriteFile(
        dir, QStringLiteral("one.gpx"),
        "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2012-10-17T11:00:00Z</time></trkpt></trkseg></trk></gpx>");
    prompts.openNames.push_back(one);
    kavtest::W(v).A_KMLerzeugen2->trigger();
    // Still the one message from the broken file: the single point added none.
    EXPECT_EQ(prompts.messages.size(), 1);

    // A target that cannot be written: a message; "Close" writes nothing.
    prompts.openNames.push_back(kavtest::ExamplePath("demo.gpx"));
    // bad.gpx is an ordinary file from the step above, so it cannot serve as a folder. This fails
    // whatever rights the user has, which a write-protected folder would not guarantee.
    const QString blocked = dir.filePath(QStringLiteral("bad.gpx/x.kml"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<kav::TGPS_ExportF*>(w);
        d->FileNameEdit->setText(blocked);
        d->OkButton->click();
    });
    kavtest::W(v).A_KMLerzeugen2->trigger();
    // Messages add up over the whole test, so the new one is the second.
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1], QStringLiteral("Cannot create \"%1\": Not a directory").arg(blocked));

    prompts.openNames.push_back(kavtest::ExamplePath("demo.gpx"));
    const QString closed = dir.filePath(QStringLiteral("closed.kml"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<kav::TGPS_ExportF*>(w);
        d->FileNameEdit->setText(closed);
        d->CloseButton->click();
    });
    kavtest::W(v).A_KMLerzeugen2->trigger();
    EXPECT_FALSE(QFile::exists(closed));
}

// The "..." button opens the save dialog at the suggested KML file; a track that misses the
// recording's time, or had points without a time, is named in the dialog.
TEST(KmlExport, SaveDialogAndTrackNotes) {
    QTemporaryDir dir;
    QFile demo(kavtest::ExamplePath("demo.gpx"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray original = demo.readAll();
    // The upper-case ending checks that the proposal below becomes walk.kml, with the ending
    // replaced whatever its case.
    const QString walk = kavtest::WriteFile(dir, QStringLiteral("walk.GPX"), original);
    // A day later and without waypoints: nothing of the recording lies inside the track.
    QByteArray late;
    // Works line by line: lines with a waypoint are dropped, the others move from the 17th to the
    // 18th. Without waypoints there is also nothing left to match against the spoken note.
    for (const QByteArray& line : original.split('\n'))
        if (!line.contains("<wpt")) late += QByteArray(line).replace("2012-10-17T", "2012-10-18T") + '\n';
    // replace() acts on every occurrence, so each track point is followed by one without a time.
    // Those are the points the note has to mention.
    late.replace("</trkpt>", "</trkpt><trkpt lat=\"48.1\" lon=\"11.5\"/>");
    const QString lateName = kavtest::WriteFile(dir, QStringLiteral("late.gpx"), late);

    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    v.LoadFile(kavtest::ExamplePath("demo.txt"));
    const QString chosen = dir.filePath(QStringLiteral("elsewhere/chosen.kml"));
    prompts.openNames.push_back(walk);
    prompts.saveNames.push_back(chosen);
    QString afterButton;
    // Starts as true so that a callback that never ran fails the check below.
    bool noteShown = true;
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<kav::TGPS_ExportF*>(w);
        ASSERT_NE(d, nullptr);
        noteShown = d->HinweisL->isVisible();
        QTest::mouseClick(d->FileNameButton, Qt::LeftButton);
        afterButton = d->FileNameEdit->text();
        d->CloseButton->click();
    });
    kavtest::W(v).A_KMLerzeugen2->trigger();
    // Folder and file name reach the save dialog separately, and both come from the chosen GPX
    // file.
    EXPECT_EQ(prompts.saveDirs, QStringList{dir.path()});
    EXPECT_EQ(prompts.saveProposals, QStringList{QStringLiteral("walk.kml")});
    EXPECT_EQ(afterButton, chosen);
    EXPECT_FALSE(noteShown) << "the demo's track covers its recording";

    prompts.openNames.push_back(lateName);
    QString note, noteShifted;
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<kav::TGPS_ExportF*>(w);
        ASSERT_NE(d, nullptr);
        note = d->HinweisL->isVisible() ? d->HinweisL->text() : QString();
        // Shifting the recording onto the track takes the warning away; the note stays.
        d->Zeitverschiebungedit->setValue(-86400 + 7200);
        noteShifted = d->HinweisL->text();
        d->CloseButton->click();
    });
    kavtest::W(v).A_KMLerzeugen2->trigger();
    EXPECT_TRUE(note.contains(QStringLiteral("track points without a time were left out"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Only 0 % of the exported time span 2012-10-17T"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("track's time span 2012-10-18T"))) << note.toStdString();
    EXPECT_TRUE(noteShifted.contains(QStringLiteral("left out")));
    EXPECT_FALSE(noteShifted.contains(QStringLiteral("Only"))) << noteShifted.toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

TEST(GsmImport, HiddenPlaceholder) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    EXPECT_FALSE(kavtest::W(v).A_GSMeinlesen->isVisible());
    // The action is hidden, so its handler is called directly. No name is queued yet, which counts
    // as cancelling the file dialog.
    v.A_GSMeinlesenExecute();  // cancelled
    EXPECT_TRUE(prompts.messages.isEmpty());
    v.Recording().DocumentFileName = QStringLiteral("/data/walk/log.txt");
    prompts.openNames.push_back(QStringLiteral("/data/gsm/cells.csv"));
    v.A_GSMeinlesenExecute();
    // The message runs the recording's folder and the chosen path together. One of the three
    // slashes in a row is the beginning of the chosen path.
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("/data/walk///data/gsm/cells.csv")});
    EXPECT_FALSE(v.Recording().Modified);
}
