// The windows' save dialogs never write over a file they read, nor over a recording, a track or
// a multi-point file with another kind of file; a log named in other bytes than UTF-8 opens.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/base/filename.h"
#include "gui/app/startoptions.h"
#include "gui/viewer/exportvaluesform.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/reportform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using kav::TQUMAForm;

namespace {

using kavtest::ReadAll;

const QByteArray kLog =
    "BB Date;X;Y;User\n05.03.2012 14:22:51,3;1;2;CK\xc3\xbc"
    "che\n05.03.2012 14:22:52,3;3;4;\n"
    "05.03.2012 14:22:53,3;5;6;\n";

}  // namespace

TEST(SaveDialogs, SaveDialogsRefuseTheirInputsAndOtherKinds) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("log.txt"), kLog);
    const QByteArray gpxBytes = ReadAll(QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx"));
    const QString gpx = kavtest::WriteFile(dir, QStringLiteral("walk.gpx"), gpxBytes);
    TQUMAForm v;
    v.LoadFile(log);
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    // Save as onto the track: refused, the track and the window's file as they were.
    prompts.saveNames = {gpx};
    v.A_SaveAsExecute();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("is a GPX track"))) << prompts.messages[0].toStdString();
    EXPECT_EQ(ReadAll(gpx), gpxBytes);
    EXPECT_EQ(v.Recording().DocumentFileName, log);

    // The values exported onto the open log: refused.
    prompts.saveNames = {log};
    kavtest::AnswerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    v.show();
    kavtest::W(v).A_ExportValues->trigger();
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].contains(QStringLiteral("is also an input"))) << prompts.messages[1].toStdString();
    EXPECT_EQ(ReadAll(log), kLog);

    // A picture over the log: refused by its kind.
    prompts.saveNames = {log};
    kavtest::W(v).A_ExportGraph->trigger();
    ASSERT_EQ(prompts.messages.size(), 3);
    EXPECT_TRUE(prompts.messages[2].contains(QStringLiteral("is a recording"))) << prompts.messages[2].toStdString();
    EXPECT_EQ(ReadAll(log), kLog);

    // The report dialog stays open when its output is its track (here a track named as a page),
    // and writes once the output is changed.
    const QString page = kavtest::WriteFile(dir, QStringLiteral("walk.html"), gpxBytes);
    const QString report = dir.filePath(QStringLiteral("r.html"));
    prompts.confirmAnswers = {false};
    bool stayedOpen = false;
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        form->GpxEdit->setText(page);
        form->OutputEdit->setText(page);
        form->Buttons->button(QDialogButtonBox::Ok)->click();
        stayedOpen = form->isVisible() && form->result() != QDialog::Accepted;
        form->OutputEdit->setText(report);
        form->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    kavtest::W(v).A_Report->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(prompts.messages.size(), 4);
    EXPECT_TRUE(prompts.messages[3].contains(QStringLiteral("is also an input"))) << prompts.messages[3].toStdString();
    EXPECT_EQ(ReadAll(page), gpxBytes);
    EXPECT_TRUE(ReadAll(report).contains("<html"));
}

// Named on the command line in Latin-1 bytes (a card of another system): the file is among the
// start files and the viewer opens it, its name shown with \xNN.
TEST(SaveDialogs, ALogNamedInOtherBytesOpens) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/M\xfcller.txt";
    FILE* f = std::fopen(bytes.constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kLog.constData(), 1, std::size_t(kLog.size()), f);
    std::fclose(f);
    const QString name = kav::FileNameFromBytes(bytes);
    EXPECT_EQ(kav::ParseStartOptions({name}).files, QStringList{name});
    TQUMAForm v;
    ASSERT_TRUE(v.OpenFile(name));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(v.Recording().SampleCount(), 3);
    EXPECT_TRUE(v.windowTitle().endsWith(QStringLiteral("M\\xfcller.txt[*]"))) << v.windowTitle().toStdString();
    std::remove(bytes.constData());
}
