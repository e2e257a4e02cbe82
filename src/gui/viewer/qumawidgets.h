#pragma once
// The viewer's widgets: panels, graph, tree, status bar, menus, actions and its sub-windows. The
// window holds them privately (TQUMAForm derives from this privately); what other code does with
// the viewer goes through its behaviour. Tests reach them through TQUMAForm::WidgetsForTests.

#include <QList>
#include <QPointer>
#include <QTimer>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollBar;
class QSplitter;
class QStatusBar;
class QToolButton;
class QUndoStack;
class QWidget;

namespace kav {

class TChannelTree;
class TCompareForm;
class THeatMapForm;
class TLongTermForm;
class TNeuPaintbox;
class TStatusBox;
class TWerttabF;

struct TQUMAFormWidgets {
    // Components.
    QSplitter* Splitter1 = nullptr;  // channel tree | graph
    QWidget* Panel1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TChannelTree* ChannelTree = nullptr;
    QWidget* RightPanel = nullptr;
    TNeuPaintbox* GraphPaintbox = nullptr;
    QScrollBar* GraphScrollbar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {};
    TStatusBox* StatusBox = nullptr;
    QTimer IdleTimer1;
    QTimer MouseMoveTimer;

    // Menus.
    QMenu* M_Datei = nullptr;
    QMenu* M_Recent = nullptr;
    QMenu* M_Edit = nullptr;
    QMenu* M_Ansicht = nullptr;
    QMenu* M_YSkalierung = nullptr;
    QMenu* M_Kanal = nullptr;
    QMenu* M_Extras = nullptr;
    QMenu* M_Hilfe = nullptr;
    QMenu* PopupMenuP = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* K_loesch = nullptr;

    // The action list.
    QAction* A_Open = nullptr;
    QAction* A_Save = nullptr;
    QAction* A_SaveAs = nullptr;
    QAction* A_Print = nullptr;
    QAction* A_Quit = nullptr;
    QAction* A_QuitAll = nullptr;  // Ctrl+Q, in no menu
    QAction* A_Comment = nullptr;
    QAction* A_CopyImage = nullptr;
    QAction* A_CopyAll = nullptr;
    QAction* A_CopyHisto = nullptr;
    QAction* A_CopyHistoDate = nullptr;
    QAction* A_Ueberschrift = nullptr;
    QAction* A_Zoom_p = nullptr;
    QAction* A_Zoom_m = nullptr;
    QAction* A_Left = nullptr;
    QAction* A_Right = nullptr;
    QAction* A_Viewall = nullptr;
    QAction* A_SK_Auto = nullptr;
    QAction* A_SK_Manu = nullptr;
    QAction* A_Edge = nullptr;
    QAction* A_vonbis = nullptr;
    QAction* A_schraffierung = nullptr;
    QAction* A_DeleteVisibleComments = nullptr;
    QAction* A_Flankenkrit = nullptr;
    QAction* A_Findoddities = nullptr;
    QAction* A_FindEdges = nullptr;
    QAction* A_KMLerzeugen = nullptr;
    QAction* A_KMLerzeugen2 = nullptr;
    QAction* A_GSMeinlesen = nullptr;
    QAction* A_Wertetabelle = nullptr;
    QAction* A_KDelete = nullptr;
    QAction* A_KRename = nullptr;
    QAction* A_KEinheit = nullptr;
    QAction* A_TeslaGaus = nullptr;
    QAction* A_KFarbeaendern = nullptr;
    QAction* A_Kanaelesummieren = nullptr;
    QAction* A_HFumrechnen = nullptr;
    QAction* A_Manual = nullptr;
    QAction* A_About = nullptr;
    QAction* A_Play = nullptr;
    QAction* A_ExportGraph = nullptr;
    QAction* A_ExportAll = nullptr;
    QAction* A_ExportHisto = nullptr;
    QAction* A_ExportValues = nullptr;
    QAction* A_Report = nullptr;
    QAction* A_OpenSurvey = nullptr;
    QMenu* M_RecentSurveys = nullptr;
    QToolButton* SurveyOfferButton = nullptr;  // "This log belongs to the survey …": opens it
    QAction* A_Undo = nullptr;
    QAction* A_Redo = nullptr;
    QActionGroup* ScaleGroup = nullptr;
    QList<QAction*> ActionList1;

    // Sub-windows, the undo stack and the actions of the later menus.
    QPointer<TWerttabF> ValueTableForm;
    QToolButton* OpenFolderButton = nullptr;
    QPointer<TCompareForm> CompareForm;
    QAction* A_CompareWith = nullptr;
    QPointer<TLongTermForm> LongTermForm;
    QPointer<THeatMapForm> HeatMapForm;
    QAction* A_LongTerm = nullptr;
    QAction* A_HeatMap = nullptr;
    QUndoStack* UndoStack = nullptr;
};

}  // namespace kav
