/*
 * Builds the viewer's main window and keeps its graph, channel tree, scrollbar and status displays
 * in step with the recording m_rec and the view m_view. The constructor creates widgets first,
 * then actions, then menus, because each stage uses the one before. Handlers change the recording
 * or the view and ask for a repaint; a one-shot timer gathers these requests into one drawing
 * pass, which also refreshes the dependent displays. Graph and tree take their statistics from one
 * shared cache. Keys pass through an application-wide filter, and closing goes through the
 * question about unsaved changes.
 */
#include "gui/viewer/qumaform.h"
#include "gui/app/screenfit.h"

#include "gui/app/aboutform.h"
#include "core/text/texts.h"
#include "gui/app/manualview.h"
#include "gui/app/mnemonics.h"
#include "gui/app/prompts.h"
#include "render/exports.h"
#include "render/graphpainter.h"
#include "core/model/audiocomment.h"
#include "core/model/datetime.h"
#include "core/view/viewdefaults.h"
#include "core/view/viewstats.h"
#include "core/text/messages.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/statusbox.h"
#include "gui/viewer/werttabform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kav {

// Loader and Saver are replaceable functions that LoadFile and A_SaveExecute call; they start as
// the program's own. The kav:: in front is needed for the loader, as a plain LoadFile would name
// the member function here.
TQUMAForm::TQUMAForm(QWidget* parent) : QMainWindow(parent), Loader(kav::LoadFile), Saver(kav::SaveRecording) {
    setObjectName(QStringLiteral("QUMAForm"));
    SetCaption(QStringLiteral("KAVsee"));
    setAcceptDrops(true);
    // The order of these calls matters: CreateMenus fills its menus with the actions and connects
    // ChannelTree and StatusBox, and CreateFileExports inserts into the menu that CreateMenus has
    // built.
    CreateLayout();
    CreateActions();
    CreateMenus();
    CreateNavigation();
    CreateEditing();
    CreateChannelOps();
    CreateExports();
    CreateFileExports();
    CreateReport();
    CreateUndo();
    CreateLongTerm();
    FormCreate();
    resize(kViewerWidth, kViewerHeight);
    FitToScreenOnShow(this);
    CreateRecentMenu();
    CreateSurveyMenu();
    // Once every menu holds its items: a letter for each, in the chosen language.
    AssignMnemonics(menuBar());
    RestoreWindowState();
    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

TQUMAForm::~TQUMAForm() {
    // A window closed by the user has stored its state in closeEvent and is hidden by now. This
    // covers one that is destroyed while still on the screen.
    if (isVisible()) SaveWindowState();
    // Taken off first, since the filter uses ChannelTree and the menu bar, and a key arriving
    // during the teardown would still reach it.
    qApp->removeEventFilter(this);
    // The stack's last signals must not reach actions and a recording that are gone already.
    UndoStack->disconnect();
    // Deleted in the body, while m_rec and m_view still exist; member destructors run only after
    // it. The tree is then emptied before the channels it shows are removed.
    delete UndoStack;
    ChannelTree->clear();
    m_rec.ClearChannels();
}

// Collects the switches and colours as they are at the moment of the call. The pyramids go in as a
// pointer to the window's member, so the options must not outlive the window. RepaintGraph_ adds
// onScreen and the overlay itself; the exports to files leave both at their defaults.
GraphOptions TQUMAForm::GraphOptionsNow() {
    GraphOptions opt;
    opt.showEdges = A_Edge->isChecked();
    // A_schraffierung is the action behind the white background entry of the view menu.
    opt.whiteBackground = A_schraffierung->isChecked();
    opt.buttonFace = palette().color(QPalette::Button);
    opt.windowText = palette().color(QPalette::WindowText);
    opt.pyramids = &m_pyramids;
    return opt;
}

// The statistics for the current view with the screen's width and edge setting. An exception from
// makestats goes through to the caller, which has to turn it into a message, as A_ExportAllExecute
// does.
TViewStats TQUMAForm::ScreenStats() {
    return makestats(m_rec, m_view, m_statsCache, A_Edge->isChecked(), std::max(1, GraphPaintbox->width()), &m_pyramids);
}

// The channel tree gets this as its source of figures. The result is null when there is no channel
// at that index or the view's range does not fit the recording, so a caller has to test it. The
// width is taken as in ScreenStats, at least 1, so that tree and graph ask the cache for the same
// thing.
TStatsCache::Result TQUMAForm::ChannelStats(int i) {
    const TKanal* k = m_rec.Channel(i);
    if (!k || !m_view.RangeValid(m_rec)) return nullptr;
    return m_statsCache.Of(*k, ViewStatParams(*k, m_view, std::max(1, GraphPaintbox->width())),
                           RangeInterval(m_rec, m_view.ViewFrom, m_view.ViewTo));
}

void TQUMAForm::CreateLayout() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The user may widen the tree for long channel names; the width is remembered.
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    outer->addWidget(Splitter1, 1);

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(Msg(MsgId::Channels), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    panelLayout->addWidget(GroupBox1);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    // The tree receives a function instead of finished figures and so gets those of the current
    // view whenever it asks.
    ChannelTree = new TChannelTree(
        m_rec, m_view, [this](int i) { return ChannelStats(i); }, GroupBox1);
    groupLayout->addWidget(ChannelTree);
    Splitter1->addWidget(Panel1);

    RightPanel = new QWidget(Splitter1);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto* right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    GraphPaintbox = new TNeuPaintbox(RightPanel);
    GraphPaintbox->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(GraphPaintbox, 1);
    GraphScrollbar = new QScrollBar(Qt::Horizontal, RightPanel);
    GraphScrollbar->setObjectName(QStringLiteral("GraphScrollbar"));
    GraphScrollbar->setFixedHeight(15);
    // FormKeyDown handles the cursor keys and the key then still goes to the focused control. A
    // scrollbar with the focus would move a second time for the same key.
    GraphScrollbar->setFocusPolicy(Qt::NoFocus);
    // The graph takes the focus (Tab, a click) so that the keyboard can leave the channel tree.
    GraphPaintbox->setFocusPolicy(Qt::StrongFocus);
    GraphScrollbar->setPageStep(30);
    right->addWidget(GraphScrollbar);
    Splitter1->addWidget(RightPanel);
    // Extra width goes to the graph alone: a window made 100 pixels wider leaves the tree as it
    // was.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kViewerTreeWidth, kViewerGraphWidth});

    StatusBox = new TStatusBox(m_rec, m_view, central);
    outer->addWidget(StatusBox);
    setCentralWidget(central);
    setTabOrder(GraphPaintbox, ChannelTree);
    GraphPaintbox->setFocus();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(21);
    StatusBar1->setSizeGripEnabled(false);
    // Panels 1 and 2 hold the times of the first and last visible sample, which RepaintGraph_
    // writes by these indices.
    const char* panelNames[3] = {"text", "von", "bis"};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QString::fromLatin1(panelNames[i]));
        StatusBar1->addWidget(StatusPanels[i], i == 0 ? 0 : 1);
    }
    // The first panel is 200 wide, the other two share the rest. They are never wider than the
    // bar lets them be: a width taken from the bar's own, held as a minimum, made the bar (and
    // with it the window) wider each time it was laid out.
    StatusPanels[0]->setFixedWidth(200);
    for (int i : {1, 2}) StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusPanels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStatusBar(StatusBar1);
    StatusBar1->hide();
    StatusBar1->installEventFilter(this);

    // One shot per request: RepaintGraph starts it and its timeout draws. The 100 ms hold only for
    // the first drawing; after that IdleTimer1Timer sets the interval by the time a drawing took.
    IdleTimer1.setSingleShot(true);
    IdleTimer1.setInterval(100);
    connect(&IdleTimer1, &QTimer::timeout, this, &TQUMAForm::IdleTimer1Timer);
    MouseMoveTimer.setSingleShot(true);
    MouseMoveTimer.setInterval(100);

    // The bitmap has the size of the widget, so a new size needs a new drawing and not just
    // another copy to the screen.
    connect(GraphPaintbox, &TNeuPaintbox::Resized, this, &TQUMAForm::RepaintGraph);
    connect(ChannelTree, &QTreeWidget::itemExpanded, this, &TQUMAForm::ChannelTreeExpanded);
    connect(ChannelTree, &QTreeWidget::itemCollapsed, this, &TQUMAForm::ChannelTreeCollapsed);
    connect(ChannelTree, &QTreeWidget::itemSelectionChanged, this, &TQUMAForm::ChannelTreeSelectionChanged);
    connect(ChannelTree, &QTreeWidget::itemClicked, this, &TQUMAForm::ChannelTreeClick);
}

// The window owns the action, and ActionList1 lists it. Shortcut, visibility and connection are
// left to the caller. Each action made here is known by its object name, so two must not share
// one.
QAction* TQUMAForm::MakeAction(const char* name, const QString& category, const QString& caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("category", category);
    addAction(a);  // keys work whether or not a menu shows the action
    ActionList1.append(a);
    return a;
}

// Only creates actions and connects some of them; CreateMenus puts them into menus. The captions
// still lack their shortcut letters, which the constructor assigns once all menus are filled.
void TQUMAForm::CreateActions() {
    const QString dots = QStringLiteral("...");
    const QString datei = QStringLiteral("Datei"), bearb = QStringLiteral("Bearbeiten"), ansicht = QStringLiteral("Ansicht"),
                  extras = QStringLiteral("Extras"), kanal = QStringLiteral("Kanal"), hilfe = QStringLiteral("Hilfe");

    A_Open = MakeAction("A_Open", datei, Msg(MsgId::Open) + dots);
    A_Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    A_Save = MakeAction("A_Save", datei, Msg(MsgId::Save));
    A_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Save and Save as stay off until LoadFile has a recording, and a failed load turns them off
    // again.
    A_Save->setEnabled(false);
    A_SaveAs = MakeAction("A_SaveAs", datei, Msg(MsgId::SaveAs) + dots);
    A_SaveAs->setShortcut(QKeySequence::SaveAs);
    A_SaveAs->setEnabled(false);
    A_Print = MakeAction("A_Print", datei, QStringLiteral("Drucken"));
    // An invisible action keeps its place in the lists of CreateMenus, but the menu does not show
    // it. The other hidden actions below work the same way.
    A_Print->setVisible(false);
    A_Quit = MakeAction("A_Quit", datei, Msg(MsgId::Quit));
    A_Quit->setShortcut(QKeySequence::Close);
    // Ctrl+Q ends the program as everywhere on the desktop: every window asks about its changes.
    A_QuitAll = MakeAction("A_QuitAll", datei, QString());
    A_QuitAll->setShortcut(QKeySequence::Quit);

    A_Comment = MakeAction("A_Comment", bearb, Msg(MsgId::Comment) + dots);
    A_Comment->setShortcut(QKeySequence(Qt::Key_K));
    A_CopyImage = MakeAction("A_CopyImage", bearb, Msg(MsgId::CopyGraph));
    A_CopyAll = MakeAction("A_CopyAll", bearb, Msg(MsgId::CopyAll));
    A_CopyAll->setShortcut(QKeySequence::Copy);
    A_CopyHisto = MakeAction("A_CopyHisto", bearb, Msg(MsgId::CopyHistograms));
    A_CopyHistoDate = MakeAction("A_CopyHistoDate", bearb, Msg(MsgId::CopyHistogramData));
    A_Ueberschrift = MakeAction("A_Ueberschrift", bearb, Msg(MsgId::SetTitle));
    A_Undo = MakeAction("A_Undo", bearb, Tr(TextId::Undo));
    // The plural form takes over all key bindings the platform has for Undo; setShortcut would
    // keep just one of them.
    A_Undo->setShortcuts(QKeySequence::Undo);
    A_Redo = MakeAction("A_Redo", bearb, Tr(TextId::Redo));
    A_Redo->setShortcuts(QKeySequence::Redo);

    A_Zoom_p = MakeAction("A_Zoom_p", ansicht, Msg(MsgId::Zoom) + QStringLiteral(" +"));
    // The "+" key: "+" on German keyboards, "=" (unshifted) on US ones.
    A_Zoom_p->setShortcuts({QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    A_Zoom_m = MakeAction("A_Zoom_m", ansicht, Msg(MsgId::Zoom) + QStringLiteral(" -"));
    A_Zoom_m->setShortcuts({QKeySequence(Qt::Key_PageDown), QKeySequence(Qt::Key_Minus)});
    // Left and Right get no shortcut here. FormKeyDown triggers them from the cursor keys, which
    // lets the filter leave those keys to the channel tree and to open menus; a shortcut would
    // take them from both.
    A_Left = MakeAction("A_Left", ansicht, Msg(MsgId::GoToTheLeft));
    A_Right = MakeAction("A_Right", ansicht, Msg(MsgId::GoToTheRight));
    A_Viewall = MakeAction("A_Viewall", ansicht, Msg(MsgId::All) + dots);
    A_Viewall->setShortcut(QKeySequence(Qt::Key_A));
    A_SK_Auto = MakeAction("A_SK_Auto", ansicht, Msg(MsgId::Auto));
    A_SK_Auto->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_A));
    A_SK_Manu = MakeAction("A_SK_Manu", ansicht, Msg(MsgId::Manual) + dots);
    ScaleGroup = new QActionGroup(this);
    ScaleGroup->setExclusive(true);
    for (QAction* a : {A_SK_Auto, A_SK_Manu}) {
        a->setCheckable(true);
        ScaleGroup->addAction(a);
    }
    A_SK_Auto->setChecked(true);
    // Remembers the scale mode that is really in effect. Clicking Manual ticks it before any value
    // has been entered, so A_SK_ManuExecute needs this to put the tick back after a wrong entry.
    m_scaleAction = A_SK_Auto;
    A_Edge = MakeAction("A_Edge", ansicht, Msg(MsgId::EdgeDisplay));
    A_Edge->setCheckable(true);
    A_vonbis = MakeAction("A_vonbis", ansicht, Msg(MsgId::SetTimespan));
    A_schraffierung = MakeAction("A_schraffierung", ansicht, Msg(MsgId::BackgroundWhite));
    A_schraffierung->setCheckable(true);

    A_DeleteVisibleComments = MakeAction("A_DeleteVisibleComments", extras, Msg(MsgId::DeleteVisibleComments));
    A_Flankenkrit = MakeAction("A_Flankenkrit", extras, Msg(MsgId::SetEdgeCriteria) + dots);
    A_Flankenkrit->setEnabled(false);
    A_Findoddities = MakeAction("A_Findoddities", extras, Msg(MsgId::MarkOddities));
    A_Findoddities->setVisible(false);
    A_FindEdges = MakeAction("A_FindEdges", extras, QStringLiteral("Flankenbetrachtungen..."));
    A_FindEdges->setVisible(false);
    A_KMLerzeugen = MakeAction("A_KMLerzeugen", extras, QStringLiteral("(KML-Datei erzeugen)"));
    A_KMLerzeugen->setVisible(false);
    A_KMLerzeugen2 = MakeAction("A_KMLerzeugen2", extras, Msg(MsgId::CreateKML) + dots);
    A_GSMeinlesen = MakeAction("A_GSMeinlesen", extras, QStringLiteral("A_GSMeinlesen"));
    A_GSMeinlesen->setVisible(false);
    A_Wertetabelle = MakeAction("A_Wertetabelle", extras, Msg(MsgId::CreateValueTable) + dots);

    A_KDelete = MakeAction("A_KDelete", kanal, Msg(MsgId::DeleteChannel) + dots);
    A_KRename = MakeAction("A_KRename", kanal, Msg(MsgId::RenameChannel) + dots);
    A_KEinheit = MakeAction("A_KEinheit", kanal, Msg(MsgId::ConvertUnits) + dots);
    // Starts hidden, like A_HFumrechnen below; PopupMenu2Popup shows one of the two according to
    // the selected channel's unit.
    A_KEinheit->setVisible(false);
    A_TeslaGaus = MakeAction("A_TeslaGaus", kanal, QStringLiteral("nT -> mG"));
    A_KFarbeaendern = MakeAction("A_KFarbeaendern", kanal, Msg(MsgId::ChangeColourTemporarily) + dots);
    A_Kanaelesummieren = MakeAction("A_Kanaelesummieren", kanal, Msg(MsgId::SumChannels));
    A_HFumrechnen = MakeAction("A_HFumrechnen", kanal, Msg(MsgId::SelectHFUnit));
    A_HFumrechnen->setVisible(false);

    A_Manual = MakeAction("A_Manual", hilfe, Tr(TextId::Manual));
    A_Manual->setShortcut(QKeySequence::HelpContents);
    A_About = MakeAction("A_About", hilfe, Msg(MsgId::About) + dots);
    A_Play = MakeAction("A_Play", QString(), QStringLiteral("Play"));
    A_Play->setVisible(false);

    connect(A_Open, &QAction::triggered, this, &TQUMAForm::File_OpenClick);
    connect(A_Save, &QAction::triggered, this, [this] { A_SaveExecute(); });
    connect(A_SaveAs, &QAction::triggered, this, &TQUMAForm::A_SaveAsExecute);
    connect(A_Quit, &QAction::triggered, this, &QWidget::close);
    // Queued, so that the windows are closed from the event loop after the action has returned,
    // and not while this window is still handling its own key.
    connect(A_QuitAll, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
    connect(A_Manual, &QAction::triggered, this, [this] { ShowManual(this); });
    // Connected to triggered and not to toggled: the handlers call setChecked themselves, which
    // emits toggled but not triggered, so they do not call themselves again.
    connect(A_SK_Auto, &QAction::triggered, this, &TQUMAForm::A_SK_AutoExecute);
    connect(A_SK_Manu, &QAction::triggered, this, &TQUMAForm::A_SK_ManuExecute);
    connect(A_schraffierung, &QAction::triggered, this, &TQUMAForm::RepaintGraph);
    connect(A_About, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        about.exec();
    });
}

void TQUMAForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    const auto named = [](QMenu* m, const char* name) {
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Without a parent menu the new menu goes onto the menu bar. The object name is set apart from
    // the caption, which depends on the language.
    const auto menu = [&](QMenu* parentMenu, const char* name, const QString& caption) {
        return named(parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption), name);
    };
    M_Datei = menu(nullptr, "M_Datei", Msg(MsgId::File));
    M_Datei->addActions({A_Open, A_Save, A_SaveAs, A_Print});
    M_Datei->addSeparator();
    M_Datei->addAction(A_Quit);

    M_Edit = menu(nullptr, "M_Edit", Msg(MsgId::Edit));
    M_Edit->addActions({A_Undo, A_Redo});
    M_Edit->addSeparator();
    M_Edit->addActions({A_CopyAll, A_CopyImage, A_CopyHisto, A_CopyHistoDate, A_DeleteVisibleComments, A_Ueberschrift});

    M_Ansicht = menu(nullptr, "M_Ansicht", Msg(MsgId::View));
    // An action may stand in several menus, as A_Edge does here and under Extras. It is one
    // object, so its tick, visibility and enabled state are the same in each.
    M_Ansicht->addActions({A_Edge, A_vonbis});
    M_YSkalierung = menu(M_Ansicht, "M_YSkalierung", Msg(MsgId::YScale));
    M_YSkalierung->addActions({A_SK_Auto, A_SK_Manu});
    M_Ansicht->addSeparator();
    M_Ansicht->addActions({A_Viewall, A_Zoom_m, A_Zoom_p, A_schraffierung});

    M_Kanal = menu(nullptr, "M_Kanal", Msg(MsgId::Channel));
    M_Kanal->addActions({A_HFumrechnen, A_Flankenkrit, A_KEinheit, A_TeslaGaus, A_KRename, A_KDelete, A_Kanaelesummieren});
    // Has to be connected before the AssignMnemonics call below: Qt runs slots in the order of
    // their connection, and the letters must be given to the captions and visible items as this
    // handler leaves them.
    connect(M_Kanal, &QMenu::aboutToShow, this, &TQUMAForm::PopupMenu2Popup);
    // The captions it changes get their letters back.
    connect(M_Kanal, &QMenu::aboutToShow, this, [this] { AssignMnemonics(menuBar()); });
    connect(M_Edit, &QMenu::aboutToShow, this, [this] { AssignMnemonics(menuBar()); });  // Undo/Redo name their step

    M_Extras = menu(nullptr, "M_Extras", Msg(MsgId::Extras));
    M_Extras->addActions({A_Edge, A_Flankenkrit, A_Findoddities, A_DeleteVisibleComments, A_KMLerzeugen, A_KMLerzeugen2,
                          A_GSMeinlesen, A_Wertetabelle});

    M_Hilfe = menu(nullptr, "M_Hilfe", Msg(MsgId::Help));
    M_Hilfe->addActions({A_Manual, A_About});

    PopupMenuP = new QMenu(this);
    PopupMenuP->setObjectName(QStringLiteral("PopupMenuP"));
    // Made without MakeAction, so it is not in ActionList1 and is added to no widget but this
    // popup menu.
    K_loesch = new QAction(this);
    K_loesch->setObjectName(QStringLiteral("K_loesch"));
    K_loesch->setShortcut(QKeySequence(Qt::Key_L));
    K_loesch->setVisible(false);
    K_loesch->setData(-1);
    PopupMenuP->addActions({A_Comment, K_loesch, A_Ueberschrift, A_Play});

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addActions({A_HFumrechnen, A_Flankenkrit, A_KEinheit, A_TeslaGaus, A_KRename, A_KDelete, A_CopyHisto,
                            A_CopyHistoDate, A_KFarbeaendern});
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TQUMAForm::PopupMenu2Popup);
    // A scroll area reports the position relative to its viewport, so the viewport has to convert
    // it. Using the tree itself would shift the menu by the frame and header.
    connect(ChannelTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(ChannelTree->viewport()->mapToGlobal(pos)); });

    connect(StatusBox, &TStatusBox::Clicked, A_vonbis, &QAction::trigger);
}

void TQUMAForm::FormCreate() {
    m_view.SelectedChannel = -1;
    m_view.ManualTop = -1;
    // From 0 to -1 is the empty view: ViewFrom < ViewTo is false, so RepaintGraph_ computes no
    // statistics and leaves the time panels alone. In the same way -1 above means no selected
    // channel and automatic scaling.
    m_view.ViewFrom = 0;
    m_view.ViewTo = -1;
    m_view.InitPalette();
    m_rec.Comments.clear();
    // The same start state that ResetRecording restores after a failed load; the two have to stay
    // alike.
    m_rec.Comments.Add({}, 0);
    m_rec.AudioComments.clear();
    m_rec.Modified = false;
    m_rec.Title.clear();
}

// --- keys, closing, drops ---

bool TQUMAForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A key that a control ignores travels on to its parents and passes this filter again;
        // only its first delivery counts.
        auto* w = qobject_cast<QWidget*>(watched);
        // Keys for an open menu or the menu bar's keyboard navigation (after Alt) are not the
        // graph's: cursor down there opens a menu, it must not zoom as well.
        const bool menuActive = QApplication::activePopupWidget() || (menuBar() && menuBar()->hasFocus());
        // In the channel tree the cursor keys move between channels; they are not the graph's.
        const bool inTree = w && (w == ChannelTree || ChannelTree->isAncestorOf(w));
        // The filter sits on the application and sees the keys of dialogs and other windows too;
        // only those for widgets of this window may move its graph.
        if (w && w->window() == this && !menuActive && !inTree) {
            // For example, the graph has the focus and ignores Left: Qt hands the same event to
            // RightPanel, an ancestor of the graph, and the view must not scroll again.
            const bool propagated = event == m_keyEvent && m_keyTarget && w->isAncestorOf(m_keyTarget);
            if (!propagated) {
                m_keyEvent = event;
                m_keyTarget = w;
                FormKeyDown(static_cast<QKeyEvent*>(event)->key());
            }
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // K comments where the pointer is; noted here, as the shortcut does not tell who fired it.
        const auto* k = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // ShortcutOverride arrives before the shortcut fires, so the flag is already set when the
        // comment action runs. With a modifier held it is another key combination and does not
        // count.
        if (k->key() == Qt::Key_K && k->modifiers() == Qt::NoModifier && w && w->window() == this) m_commentByKey = true;
    } else if (event->type() == QEvent::KeyRelease) {
        // The event is recognised by its address, which a later key press may use again.
        // Forgetting it on release keeps that press from passing for a repeated delivery.
        m_keyEvent = nullptr;
        m_commentByKey = false;
    } else if (watched == StatusBar1 && event->type() == QEvent::MouseButtonRelease) {
        // A click on an export's notice is not one for the time range.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && StatusBar1->currentMessage().isEmpty())
            A_vonbis->trigger();
    }
    // Nothing is swallowed: the keys handled above also reach the focused control.
    return QMainWindow::eventFilter(watched, event);
}

// The cursor keys scroll and zoom; the key then goes on to the focused control as usual.
void TQUMAForm::FormKeyDown(int key) {
    // Works through the actions, so a cursor key does the same as the menu entry or the other keys
    // for that action.
    switch (key) {
    case Qt::Key_Left: A_Left->trigger(); break;
    case Qt::Key_Right: A_Right->trigger(); break;
    case Qt::Key_Up: A_Zoom_p->trigger(); break;
    case Qt::Key_Down: A_Zoom_m->trigger(); break;
    default: break;
    }
}

// Refused while a load, save or export is running, as that still works on m_rec. The window state
// is stored only once closing is certain and the window is still visible, which is why the
// destructor need not store it again.
void TQUMAForm::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    FormCloseQuery(event);
    if (event->isAccepted()) SaveWindowState();
}

// Leaves its answer in the event. Unchanged data closes without a question, No gives up the
// changes, and Yes closes only if SaveBeforeLeaving reports that nothing would be lost.
void TQUMAForm::FormCloseQuery(QCloseEvent* event) {
    if (!m_rec.Modified) {
        event->accept();
        return;
    }
    switch (AskSaveChanges()) {
    case kAnswerNo: event->accept(); break;
    case kAnswerYes:
        // A save that failed or wrote nothing keeps the window and its data.
        if (SaveBeforeLeaving()) event->accept();
        else event->ignore();
        break;
    // Any other answer counts as a cancel and keeps the window open.
    default: event->ignore(); break;
    }
}

// The one place where the question is asked, for closing as well as for opening another file.
int TQUMAForm::AskSaveChanges() { return Prompts().AskSaveChanges(this); }

// --- small handlers ---

void TQUMAForm::A_SK_AutoExecute() {
    m_view.ManualTop = -1;
    RepaintGraph();
    A_SK_Auto->setChecked(true);
    m_scaleAction = A_SK_Auto;
}

void TQUMAForm::A_SK_ManuExecute() {
    // Proposes the manual value in use, or else the top of the last drawn graph, rounded to a
    // whole number: a YTop of 47.6 is offered as 48.
    const QString proposal = QString::number(m_view.ManualTop > 0 ? m_view.ManualTop
                                                                  : qint64(std::nearbyint(m_graphPaint.YTop)));
    QString answer = proposal;
    Prompts().InputText(Msg(MsgId::Scaling), Msg(MsgId::ValueAtTop), answer);  // cancelled: the proposal stays
    bool ok = false;
    // Accepts decimal whole numbers with blanks around them: " 250 " gives 250, while "12.5", an
    // empty text or 3000000000, which does not fit an int, leave ok false.
    const int top = answer.trimmed().toInt(&ok, 10);
    if (!ok) {
        // Qt has already ticked Manual on the click; the tick goes back to the mode that still
        // applies, and ManualTop has not been touched.
        m_scaleAction->setChecked(true);
        Prompts().ShowMessage(this, Tr(TextId::NotAValidInteger).arg(answer));
        return;
    }
    m_view.ManualTop = top;
    RepaintGraph();
    A_SK_Manu->setChecked(true);
    m_scaleAction = A_SK_Manu;
}

// Runs before the tree's popup menu and the channel menu open, as both show the same actions. With
// no channel selected the entries stay as they were last set.
void TQUMAForm::PopupMenu2Popup() {
    const TKanal* ch = m_rec.Channel(m_view.SelectedChannel);
    if (!ch) return;
    const char code = ch->UnitCode;
    // Exactly one of A_HFumrechnen and A_KEinheit is visible. Code 'U' shows the first and hides
    // A_TeslaGaus; code 'b' shows A_KEinheit together with A_TeslaGaus.
    const bool hf = code == 'U' || code == 'u';
    A_TeslaGaus->setVisible(code == 'B' || code == 'b');
    A_HFumrechnen->setVisible(hf);
    A_KEinheit->setVisible(!hf);
    UpdateTeslaGaus();
}

// --- graph ---

void TQUMAForm::RepaintGraph() {
    // Every change of the recording asks for a repaint: the title's mark follows it here.
    UpdateModifiedMark();
    // A running timer is not restarted. With 100 ms set, requests at 0, 40 and 80 ms give one
    // drawing at 100 ms. Restarting would put the drawing off for as long as requests keep coming,
    // for instance while scrolling.
    if (!IdleTimer1.isActive()) IdleTimer1.start();
}

void TQUMAForm::SetCaption(const QString& title) {
    // "[*]": the desktop's mark for unsaved changes, shown while windowModified is set.
    setWindowTitle(title + QStringLiteral("[*]"));
    UpdateModifiedMark();
}

// Takes effect in the title only through the "[*]" that SetCaption appends, so titles have to be
// set by way of SetCaption.
void TQUMAForm::UpdateModifiedMark() { setWindowModified(m_rec.Modified); }

void TQUMAForm::IdleTimer1Timer() {
    QElapsedTimer clock;
    clock.start();
    RepaintGraph_();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // The next wait is half the time this drawing took, within 10 to 1000 ms, which leaves time
    // for input when drawing is slow. A drawing of 60 ms gives 30 ms, one of 4 ms gives 10, one of
    // 3 s gives 1000.
    IdleTimer1.setInterval(std::clamp(int(std::nearbyint(0.5 * ms)), 10, 1000));
}

void TQUMAForm::RepaintGraph_() {
    UpdateModifiedMark();
    UpdateScrollbar();
    const int w = std::max(1, GraphPaintbox->width());
    const int h = std::max(1, GraphPaintbox->height());
    // Done before a painter is opened on the bitmap, which must not change its size while being
    // painted on. The lower limit of 1 keeps it paintable when the widget has no extent yet.
    GraphPaintbox->SetBitmapSize(w, h);
    GraphOptions opt = GraphOptionsNow();
    opt.onScreen = true;
    QString error;
    TViewStats stats;
    if (m_view.ViewFrom < m_view.ViewTo) {
        try {
            // Also fills the cache from which ChannelStats serves the tree, so the tree is
            // repainted further down, after this.
            stats = makestats(m_rec, m_view, m_statsCache, opt.showEdges, w, &m_pyramids);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());  // the graph is drawn all the same
        }
    }
    opt.overlay = PrepareComparison(w);
    {
        // The block ends the painter before the widget is asked to show the bitmap.
        QPainter p(&GraphPaintbox->Bitmap);
        // Cleared first, so that a drawing that fails leaves no values of an earlier one behind;
        // A_SK_ManuExecute reads YTop from here.
        m_graphPaint = {};
        const QString failure = PaintGraphView(p, w, h, m_rec, m_view, stats, opt, &m_graphPaint);
        // The first error is kept: a drawing that fails after the statistics have failed would
        // only report the consequence.
        if (error.isEmpty()) error = failure;
    }
    if (m_view.ViewFrom < m_view.ViewTo) {
        ChannelTree->viewport()->update();
        const int last = m_rec.LastIndex();
        // Both ends are used as indices into TimeAxis. With 1000 samples the last index is 999; a
        // view that ends at 1000 leaves the old texts standing.
        if (m_view.ViewFrom >= 0 && m_view.ViewTo <= last) {
            StatusPanels[1]->setText(DefaultDateTimeText(m_rec.TimeAxis[std::size_t(m_view.ViewFrom)]));
            StatusPanels[2]->setText(DefaultDateTimeText(m_rec.TimeAxis[std::size_t(m_view.ViewTo)]));
        }
    }
    GraphPaintbox->update();
    StatusBox->update();
    if (ValueTableForm && ValueTableForm->isVisible()) ValueTableForm->BuildTable();  // follows the view
    FollowLongTerm();
    // Comes last, when the painter is closed and all displays have been updated, because a message
    // box lets events through and the window may be repainted behind it.
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
}

}  // namespace kav
