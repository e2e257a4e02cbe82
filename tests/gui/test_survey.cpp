// A survey in the viewer: File ▸ Open survey… restores every field of the report dialog, saving
// and reopening keeps them, a survey beside a log is offered, a new survey never shows another
// client, and photos are moved between places by hand.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/report/survey.h"
#include "gui/app/launcher.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/qumawidgets.h"
#include "gui/viewer/reportform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using kav::TQUMAForm;
using kav::TReportForm;

namespace {

// The demo survey and its files in a folder of the test's own (saving never touches examples/).
QString CopyDemoSurvey(const QTemporaryDir& dir) {
    QDir().mkpath(dir.filePath(QStringLiteral("photos")));
    for (const char* name : {"demo.txt", "0001.WAV", "night.txt", "demo.gpx", "demo.9PM", "demo.kavsurvey"})
        QFile::copy(kavtest::ExamplePath(name), dir.filePath(QString::fromLatin1(name)));
    for (const QString& photo : QDir(kavtest::ExamplePath("photos")).entryList({QStringLiteral("*.jpg")}, QDir::Files))
        QFile::copy(kavtest::ExamplePath("photos") + u'/' + photo, dir.filePath(QStringLiteral("photos/") + photo));
    return dir.filePath(QStringLiteral("demo.kavsurvey"));
}

// The photos of the tree's place item `row` (0-based among the places).
QStringList PhotosOfPlace(const QTreeWidget* tree, int row) {
    QStringList files;
    const QTreeWidgetItem* place = tree->topLevelItem(row);
    for (int i = 0; place && i < place->childCount(); ++i)
        files << QFileInfo(place->child(i)->data(0, Qt::UserRole).toString()).fileName();
    return files;
}

QJsonObject JsonOf(const QString& file) { return QJsonDocument::fromJson(kavtest::ReadAll(file)).object(); }

}  // namespace

TEST(SurveyDialog, OpenSurveyShowsEveryFieldAndSavingAndReopeningKeepsThem) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString file = CopyDemoSurvey(dir);
    const QJsonObject before = JsonOf(file);
    TQUMAForm v;
    const QString out = dir.filePath(QStringLiteral("report.pdf"));
    prompts.confirmAnswers = {false};  // "Report written … Open it now?"
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Pages->count(), 4);
        EXPECT_EQ(form->ClientEdit->text(), QStringLiteral("Familie Muster"));
        EXPECT_EQ(form->CompanyEdit->text(), QStringLiteral("Berger Baubiologie"));
        EXPECT_EQ(form->WebEdit->text(), QStringLiteral("www.berger-baubiologie.example"));
        EXPECT_EQ(form->DeviceEdit->text(), QStringLiteral("KAV-3D Feldanalysator"));
        EXPECT_EQ(form->LanguageCombo->currentIndex(), 0);  // German
        EXPECT_EQ(form->ReferenceCombo->currentIndex(), 1);
        EXPECT_TRUE(form->SummaryTextEdit->toPlainText().startsWith(QStringLiteral("Im Schlafzimmer")));
        EXPECT_TRUE(form->SaveSurveyBox->isChecked());
        EXPECT_EQ(form->SurveyEdit->text(), file);
        ASSERT_EQ(form->RecordingList->count(), 2);
        EXPECT_TRUE(form->RecordingList->item(1)->text().contains(QStringLiteral("night.txt")));
        EXPECT_EQ(form->GpxEdit->text(), dir.filePath(QStringLiteral("demo.gpx")));
        ASSERT_EQ(form->PlacesTable->rowCount(), 5);
        EXPECT_EQ(form->PlacesTable->item(3, 3)->text(),
                  QStringLiteral("Schlafzimmer, Bett, Radiowecker auf dem Nachttisch"));
        form->RecordingList->setCurrentRow(1);
        ASSERT_EQ(form->PlacesTable->rowCount(), 3);
        EXPECT_EQ(form->PlacesTable->item(0, 0)->text(), QStringLiteral("6"));  // numbered on from the walk
        EXPECT_TRUE(form->GpxEdit->text().isEmpty());
        // The photos at their places; the night's bed is place 6.
        EXPECT_EQ(PhotosOfPlace(form->PhotoTree, 0), QStringList{QStringLiteral("flur-sicherungskasten.jpg")});
        EXPECT_EQ(PhotosOfPlace(form->PhotoTree, 5), QStringList{QStringLiteral("bett-kopfende.jpg")});
        // Edited: a description of the night's, a photo moved by hand, the output.
        form->PlacesTable->item(1, 3)->setText(QStringLiteral("Schlafzimmer, Bett, nach dem Lesen"));
        form->PhotoTree->setCurrentItem(form->PhotoTree->topLevelItem(0)->child(0));
        form->PhotoPlaceCombo->setCurrentIndex(1);
        form->PhotoMoveButton->click();
        EXPECT_EQ(PhotosOfPlace(form->PhotoTree, 1), QStringList{QStringLiteral("flur-sicherungskasten.jpg")});
        form->OutputEdit->setText(out);
        form->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(v.OpenSurvey(file));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(v.Recording().DocumentFileName).fileName(), QStringLiteral("demo.txt"));
    EXPECT_TRUE(QFileInfo(out).size() > 0);
    EXPECT_EQ(v.SurveyFile(), file);

    // Saved: every field as it was but the ones edited and the output.
    QJsonObject after = JsonOf(file);
    EXPECT_EQ(after[QStringLiteral("Outputs")][0].toString(), QStringLiteral("report.pdf"));
    QJsonObject expected = before;
    const auto places = [](QJsonObject& o, int recording) {
        return o[QStringLiteral("Recordings")].toArray()[recording].toObject()[QStringLiteral("Places")].toArray();
    };
    EXPECT_EQ(places(after, 1)[1].toObject()[QStringLiteral("Description")].toString(),
              QStringLiteral("Schlafzimmer, Bett, nach dem Lesen"));
    const QJsonObject moved = places(after, 0)[1].toObject()[QStringLiteral("Photos")].toArray()[0].toObject();
    EXPECT_EQ(moved[QStringLiteral("File")].toString(), QStringLiteral("photos/flur-sicherungskasten.jpg"));
    EXPECT_TRUE(moved[QStringLiteral("ByHand")].toBool());
    EXPECT_TRUE(places(after, 0)[0].toObject()[QStringLiteral("Photos")].toArray().isEmpty());
    for (int p : {2, 3, 4}) EXPECT_EQ(places(after, 0)[p], places(expected, 0)[p]) << p;
    for (const char* key : {"Client", "Address", "Consultant", "Remarks", "Summary", "Recommendations", "Letterhead",
                            "Instrument", "Language", "Reference", "MultiPoint", "Photos", "Report"})
        EXPECT_EQ(after[QLatin1String(key)], expected[QLatin1String(key)]) << key;
    for (int p : {0, 2}) EXPECT_EQ(places(after, 1)[p], places(expected, 1)[p]) << p;

    // Reopened, the dialog shows what was saved.
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(PhotosOfPlace(form->PhotoTree, 1), QStringList{QStringLiteral("flur-sicherungskasten.jpg")});
        form->RecordingList->setCurrentRow(1);
        EXPECT_EQ(form->PlacesTable->item(1, 3)->text(), QStringLiteral("Schlafzimmer, Bett, nach dem Lesen"));
        EXPECT_EQ(form->OutputEdit->text(), out);
        form->reject();
    });
    ASSERT_TRUE(v.OpenSurvey(file));
}

// A survey named on the command line (the desktop's file type) opens as Open survey… does: its
// log in the viewer, then the report dialog. A survey that names itself as its log is refused,
// not opened again and again.
TEST(SurveyDialog, ASurveyFileGivenToTheProgramOpensTheSurvey) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString file = CopyDemoSurvey(dir);
    kav::TKAVsoftF launcher{kav::StartOptions()};
    bool dialog = false;
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        dialog = true;
        EXPECT_EQ(form->ClientEdit->text(), QStringLiteral("Familie Muster"));
        form->reject();
    });
    EXPECT_EQ(launcher.OpenChosenFile(file), kav::StartRoute::Viewer);
    EXPECT_TRUE(dialog);
    ASSERT_NE(launcher.ViewerForm(), nullptr);
    TQUMAForm& v = *launcher.ViewerForm();
    EXPECT_EQ(QFileInfo(v.Recording().DocumentFileName).fileName(), QStringLiteral("demo.txt"));
    EXPECT_EQ(v.SurveyFile(), file);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    const QString self = kavtest::WriteFile(dir, QStringLiteral("Self.KAVSURVEY"),
                                            R"({"Version": 1, "Recordings": [{"Log": "Self.KAVSURVEY"}]})");
    EXPECT_FALSE(v.OpenFile(self));
    EXPECT_EQ(prompts.messages.size(), 1) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(v.Recording().DocumentFileName).fileName(), QStringLiteral("demo.txt"));

    // A survey chosen in File/Open over unsaved changes asks the save question once.
    v.Recording().Modified = true;
    const QString night = kavtest::WriteFile(dir, QStringLiteral("night.kavsurvey"),
                                             R"({"Version": 1, "Recordings": [{"Log": "night.txt"}]})");
    prompts.saveAnswers = {kav::kAnswerNo};
    prompts.openNames = {night};
    const int asked = prompts.saveQuestions;
    kavtest::AnswerNextModal([](QWidget* w) { w->close(); });
    v.File_OpenClick();
    EXPECT_EQ(prompts.saveQuestions, asked + 1);
    EXPECT_EQ(QFileInfo(v.Recording().DocumentFileName).fileName(), QStringLiteral("night.txt"));
    v.hide();
}

TEST(SurveyDialog, ASurveyBesideTheLogIsOfferedAndANewOneNeverShowsAnotherClient) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString file = CopyDemoSurvey(dir);
    TQUMAForm v;
    v.LoadFile(dir.filePath(QStringLiteral("demo.txt")));
    QToolButton* offer = kavtest::W(v).SurveyOfferButton;
    EXPECT_FALSE(offer->isHidden());
    EXPECT_TRUE(kavtest::W(v).StatusBar1->currentMessage().contains(QStringLiteral("demo.kavsurvey")));
    EXPECT_TRUE(v.SurveyFile().isEmpty());  // offered, not taken unasked
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* form = qobject_cast<TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ClientEdit->text(), QStringLiteral("Familie Muster"));
        form->reject();
    });
    offer->click();
    EXPECT_EQ(v.SurveyFile(), file);
    EXPECT_TRUE(offer->isHidden());

    // Another log: the survey goes; the dialog starts with the user's own fields only.
    QFile::copy(kavtest::ExamplePath("demo.txt"), dir.filePath(QStringLiteral("other.txt")));
    v.LoadFile(dir.filePath(QStringLiteral("other.txt")));
    EXPECT_TRUE(v.SurveyFile().isEmpty());
    EXPECT_TRUE(offer->isHidden());
    const QString out = dir.filePath(QStringLiteral("other.pdf"));
    prompts.confirmAnswers = {false};
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->ClientEdit->text().isEmpty());
        EXPECT_FALSE(form->SaveSurveyBox->isChecked());
        EXPECT_EQ(form->SurveyEdit->text(), dir.filePath(QStringLiteral("other.kavsurvey")));
        EXPECT_EQ(form->RecordingList->count(), 1);
        form->ClientEdit->setText(QStringLiteral("Familie Beispiel"));
        form->ConsultantEdit->setText(QStringLiteral("A. Berger"));
        form->CompanyEdit->setText(QStringLiteral("Berger Baubiologie"));
        form->SaveSurveyBox->setChecked(true);
        form->OutputEdit->setText(out);
        form->accept();
    });
    kavtest::W(v).A_Report->trigger();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(v.SurveyFile(), dir.filePath(QStringLiteral("other.kavsurvey")));
    EXPECT_EQ(JsonOf(v.SurveyFile())[QStringLiteral("Client")].toString(), QStringLiteral("Familie Beispiel"));

    // A third log with no survey: the consultant and the letterhead are the user's, the client is not.
    QFile::copy(kavtest::ExamplePath("demo.txt"), dir.filePath(QStringLiteral("third.txt")));
    v.LoadFile(dir.filePath(QStringLiteral("third.txt")));
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* form = qobject_cast<TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->ClientEdit->text().isEmpty());
        EXPECT_EQ(form->ConsultantEdit->text(), QStringLiteral("A. Berger"));
        EXPECT_EQ(form->CompanyEdit->text(), QStringLiteral("Berger Baubiologie"));
        form->reject();
    });
    kavtest::W(v).A_Report->trigger();
}

TEST(SurveyDialog, PhotosFollowTheCameraShiftAndRecordingsAreAddedAndRemoved) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString file = CopyDemoSurvey(dir);
    TQUMAForm v;
    v.LoadFile(dir.filePath(QStringLiteral("demo.txt")));
    kav::TSurvey survey = kav::ReadSurveyFile(file);
    TReportForm form(&v, v.Recording(), v.View(), survey, file);
    // Four minutes later on the camera: the hallway's photo (11:42:05) falls before the first place.
    form.PhotoShiftSpin->setValue(-400);
    EXPECT_TRUE(PhotosOfPlace(form.PhotoTree, 0).isEmpty());
    const QTreeWidgetItem* unplaced = form.PhotoTree->topLevelItem(form.PhotoTree->topLevelItemCount() - 1);
    ASSERT_EQ(unplaced->childCount(), 2);  // the hallway's and the night's bed (22:31:00 - 400 s)
    form.PhotoShiftSpin->setValue(0);
    EXPECT_EQ(PhotosOfPlace(form.PhotoTree, 0), QStringList{QStringLiteral("flur-sicherungskasten.jpg")});
    // Taken off by hand, it stays off when placed by time again.
    form.PhotoTree->setCurrentItem(form.PhotoTree->topLevelItem(0)->child(0));
    form.PhotoRemoveButton->click();
    form.PlaceByTimeButton->click();
    EXPECT_TRUE(PhotosOfPlace(form.PhotoTree, 0).isEmpty());

    // The night removed: its photo waits among the unplaced; added again, its places are back.
    form.RecordingList->setCurrentRow(0);
    EXPECT_FALSE(form.RecordingRemoveButton->isEnabled()) << "the viewer's recording stays";
    form.RecordingList->setCurrentRow(1);
    form.RecordingRemoveButton->click();
    ASSERT_EQ(form.RecordingList->count(), 1);
    EXPECT_EQ(form.Survey().Recordings.size(), 1u);
    prompts.openNames = {dir.filePath(QStringLiteral("night.txt"))};
    form.RecordingAddButton->click();
    ASSERT_EQ(form.RecordingList->count(), 2);
    EXPECT_EQ(form.PlacesTable->rowCount(), 3);
    EXPECT_EQ(form.RecordingViews().size(), 2u);
}
