// Languages and palettes of the windows: Qt's own texts, the texts beyond the message table,
// and the status strip under a dark palette.
#include "tests/gui/guitest.h"

#include "core/text/texts.h"
#include "gui/app/mnemonics.h"
#include "gui/app/palettes.h"
#include "gui/app/qttranslations.h"
#include "core/view/comments.h"
#include "gui/multipoint/qumampform.h"
#include "core/text/messages.h"
#include "gui/viewer/exportvaluesform.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/statusbox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts the language back (and Qt's translation with it) however the test ends.
struct LanguageGuard {
    // Read when the guard is made, so it must be declared before the first change of language in a
    // test.
    int saved = kav::CurrentLanguage();
    ~LanguageGuard() {
        kav::SetCurrentLanguage(saved);
        kav::InstallQtTranslations(saved);
    }
};

// A new button box for every call: its buttons get their texts on creation, so the result shows
// the translation installed at that moment.
QString YesText() {
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
    return box.button(QDialogButtonBox::Yes)->text();
}

}  // namespace

TEST(Languages, QtsOwnDialogTextsFollowTheChosenLanguage) {
    if (!QFile::exists(kav::QtTranslationsFolder() + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (package qt6-translations-l10n) in "
                     << qPrintable(kav::QtTranslationsFolder());
    LanguageGuard guard;
    // True means that a translation file was loaded. The raw lookup and the real button are both
    // checked, as the button is what the user sees.
    EXPECT_TRUE(kav::InstallQtTranslations(kav::LangGerman));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    EXPECT_EQ(YesText(), QStringLiteral("&Ja"));
    // Changing the language replaces the translation instead of stacking a second one.
    EXPECT_TRUE(kav::InstallQtTranslations(kav::LangFrench));
    EXPECT_EQ(YesText(), QStringLiteral("&Oui"));
    // English needs no file, so the result is false, yet the call still has to remove French: the
    // button falls back to the text in Qt's source.
    EXPECT_FALSE(kav::InstallQtTranslations(kav::LangEnglish));
    EXPECT_EQ(YesText(), QStringLiteral("&Yes"));
    EXPECT_FALSE(kav::InstallQtTranslations(kav::LangItalian)) << "no message-table language, no Qt file";
}

TEST(Languages, ExportCaptionsOfTheWindowsAreGerman) {
    LanguageGuard guard;
    // Set before the windows are built, since their captions are read straight after construction.
    kav::SetCurrentLanguage(kav::LangGerman);
    kav::TQUMAForm viewer;
    // The shortcut marks are taken out first, so that the comparison covers the wording and not
    // the letter chosen as shortcut.
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(viewer).A_ExportAll->text()), QStringLiteral("Alles exportieren…"));
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(viewer).A_ExportGraph->text()), QStringLiteral("Grafik exportieren…"));
    kav::TExportValuesForm form(&viewer);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Werte exportieren"));
    kav::TQumaMPForm mp;
    EXPECT_EQ(kav::WithoutMnemonic(mp.GraphenExportierenA->text()), QStringLiteral("Alles exportieren…"));
    EXPECT_EQ(kav::WithoutMnemonic(mp.einzGrExportierenPU->text()), QStringLiteral("Diagramm exportieren…"));
}

TEST(Palettes, StatusStripTimeContrastsWithItsBackground) {
    kav::TRecording rec;
    kav::TViewState view;
    kavtest::FillRecording(rec, view, 2, 20);
    view.CursorSample = 3;
    // The weights add up to 1, so the result runs from 0 for black to 255 for white.
    auto luminance = [](QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); };

    for (const QPalette& palette : {QPalette(), kav::DarkPalette(), kav::HighContrastPalette()}) {
        kav::TStatusBox box(rec, view);
        box.setPalette(palette);
        box.resize(700, 21);
        const QImage img = box.grab().toImage();
        // Column 2 lies left of the text, which starts at 8, and row 10 is the middle of the 21
        // pixel strip: this is plain background.
        const QRgb background = img.pixel(2, 10);
        EXPECT_EQ(QColor(background), palette.color(QPalette::Button));
        // The time is written from x = 8 on; its darkest or brightest ink is what one reads.
        double ink = 0;
        for (int x = 8; x < 60; ++x)
            for (int y = 0; y < img.height(); ++y)
                ink = std::max(ink, std::fabs(luminance(img.pixel(x, y)) - luminance(background)));
        // On a scale of 255 this asks for strong contrast. Black on a grey of 240 differs by 240
        // and passes; black on a dark grey of 50 differs by 50 and fails.
        EXPECT_GT(ink, 150) << "time text on " << qPrintable(palette.color(QPalette::Button).name());
    }
}

TEST(GraphComments, AShortenedCommentShowsItsWholeTextOnHover) {
    kav::TQUMAForm v;
    kavtest::FillRecording(v.Recording(), v.View(), 2, 1000);
    v.RebuildChannelTree();
    v.resize(700, 500);
    v.show();
    // Longer than the graph is wide: the box shows it shortened.
    const QString whole = QStringLiteral(
        "Kitchen: induction hob at full power, measured at the front edge of the "
        "worktop, then again one metre away with the extractor hood running");
    // The leading "C" is not part of the text shown: the tooltip below starts with the sentence
    // itself. Sample 500 of 1000 puts the comment in the middle of the graph.
    kav::AddComment(v.Recording(), QStringLiteral("C") + whole, 500);
    // The comment boxes are worked out while painting, so their positions can be read only after
    // this call.
    v.RepaintGraph_();
    const kav::TRect b = v.GraphPaint().CommentBoxes.back();
    QWidget* box = kavtest::W(v).GraphPaintbox;
    ASSERT_FALSE(b.IsNone());
    // If the text fitted into its box there would be nothing shortened, and the test would prove
    // nothing.
    ASSERT_LT(b.Width(), box->fontMetrics().horizontalAdvance(whole)) << "the comment fits; nothing to show";

    const QPoint at((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
    // The pointer itself is moved besides sending the event, so that code asking for the current
    // mouse position gets the same place as code reading the event.
    QCursor::setPos(box->mapToGlobal(at));
    if (box->mapFromGlobal(QCursor::pos()) != at) GTEST_SKIP() << "this platform does not move the mouse pointer";
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    // The move is handled when this timer has run out, not in the event, so the tooltip is ready
    // only after the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kavtest::W(v).MouseMoveTimer.isActive(); }, 10000));
    EXPECT_TRUE(box->toolTip().startsWith(whole + u'\n')) << qPrintable(box->toolTip());
}
