// The viewer with logs whose times fall into a daylight-saving change or whose last line is cut.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"
#include "gui/viewer/qumaform.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using kav::TQUMAForm;

// A log whose last line has no line end loads that line too (it has every value), and the
// window says that the file may be cut off.
TEST(ViewerDates, CutOffLogIsLoadedWithAWarning) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    const QString path = kavtest::WriteFile(dir, "cut.txt",
                                            "BE Date;X;E;User\n05.03.2012 14:22:51,0;1,5;2,5;\n"
                                            "05.03.2012 14:22:52,0;1,5;2,5;\n05.03.2012 14:22:53,0;15,20;24");
    v.LoadFile(path);
    EXPECT_EQ(v.Recording().SampleCount(), 3);
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("The last line of \"%1\" has no line end; the file may be cut off").arg(path)});
}

// The status bar shows the view's ends as the analyser's clock gave them, also in the hour that
// the machine's zone skips.
TEST(ViewerDates, StatusBarShowsTheSpringHour) {
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    v.LoadFile(kavtest::WriteFile(dir, "dst.txt",
                                  "BE Date;X;E;User\n25.03.2012 02:29:59,0;1,0;2,0;\n"
                                  "25.03.2012 02:30:00,0;1,5;2,5;\n25.03.2012 02:45:00,0;1,7;2,7;\n"));
    v.RepaintGraph_();
    EXPECT_TRUE(kavtest::W(v).StatusPanels[1]->text().contains(QStringLiteral("02:29:59")))
        << kavtest::W(v).StatusPanels[1]->text().toStdString();
    EXPECT_TRUE(kavtest::W(v).StatusPanels[2]->text().contains(QStringLiteral("02:45:00")))
        << kavtest::W(v).StatusPanels[2]->text().toStdString();
    if (hadZone) qputenv("TZ", oldZone);
    else qunsetenv("TZ");
    tzset();
}
