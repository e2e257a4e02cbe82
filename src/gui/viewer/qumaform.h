#pragma once
// KAVsee, the viewer window: the channel tree on the left, the graph with its scroll bar on the
// right, the status strip at the bottom, and every command as an action of one action list.
// The recording itself is a plain TRecording the window owns; loading, statistics and saving
// work on it without the window.

#include "core/io/logreader.h"
#include "core/io/logwriter.h"
#include "core/model/graphpaint.h"
#include "core/model/minmaxpyramid.h"
#include "core/view/gestures.h"
#include "core/view/navigation.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/statscache.h"
#include "core/view/viewstats.h"
#include "gui/viewer/qumawidgets.h"
#include "render/graphpainter.h"
#include "gui/viewer/undocommands.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QMouseEvent;
class QScrollBar;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidgetItem;
class QUndoStack;
class QWheelEvent;

namespace kav {

class TChannelTree;
class TCompareForm;
class THeatMapForm;
struct GraphOverlay;
struct TComparisonState;
struct TReportOptions;
class TLongTermForm;
class TNeuPaintbox;
class TStatusBox;
class TWerttabF;
class TWrittenNotice;

class TQUMAForm : public QMainWindow, private TQUMAFormWidgets {
    Q_OBJECT
public:
    explicit TQUMAForm(QWidget* parent = nullptr);
    ~TQUMAForm() override;

    TRecording& Recording() { return m_rec; }
    const TRecording& Recording() const { return m_rec; }
    // How this window shows the recording.
    TViewState& View() { return m_view; }
    const TViewState& View() const { return m_view; }
    // The statistics the screen's graph shows (every channel with the edge display on, else
    // the shown ones), for the view and the graph's width, from the window's cache. Throws
    // KavError as the statistics do.
    TViewStats ScreenStats();
    // The graph as the window's actions and palette draw it (edge display, white background,
    // the pyramids), in its export form; the screen paint adds onScreen and the comparison.
    GraphOptions GraphOptionsNow();
    // Channel i's statistics for the view and the graph's width (a hidden one too); null for an
    // invalid view or channel. Throws KavError as the statistics do.
    TStatsCache::Result ChannelStats(int i);
    const TStatsCache& StatsCache() const { return m_statsCache; }
    // The widgets, for tests that check what the window shows and press its buttons.
    TQUMAFormWidgets& WidgetsForTests() { return *this; }
    const TQUMAFormWidgets& WidgetsForTests() const { return *this; }

    // The reader and writer; replaceable so the window can be driven without files. What the
    // reader loaded is prepared for the window (PrepareRecording) afterwards.
    using LoadFunction = std::function<LoadResult(TRecording&, const QString&, const LoadProgress&)>;
    using SaveFunction = std::function<SaveOutcome(TRecording&, const SaveProgress&)>;
    LoadFunction Loader;
    SaveFunction Saver;

    // Existing files named on the command line; the first File/Open takes them instead of asking.
    void SetCommandLineFiles(const QStringList& files);

    // --- files ---
    // File/Open: the save prompt when modified, then the command-line file or the dialog, then load.
    void File_OpenClick();
    // Opens name as File/Open would after choosing it (save prompt included); false when the user
    // cancelled at the prompt or the name does not exist. A survey file opens as Open survey… does.
    bool OpenFile(const QString& name);
    // The same for a log only (a survey's log is never taken for a survey).
    // askSave false: the unsaved-changes question has been answered already (File/Open asks first).
    bool OpenLogFile(const QString& name, bool askSave = true);
    // Loads name with progress window and busy cursor; reports problems in a message box.
    void LoadFile(const QString& name);
    // Save; false when it failed (the error was shown) or the user called it off at the question
    // about sound files that cannot go along - callers then keep the data open.
    bool A_SaveExecute();
    void A_SaveAsExecute();
    // The unsaved-changes prompt: kAnswerYes, kAnswerNo or kAnswerCancel.
    int AskSaveChanges();
    // The window title with the desktop's mark for unsaved changes, which follows Modified.
    void SetCaption(const QString& title);
    void UpdateModifiedMark();

    // --- graph ---
    // Asks for a repaint; many requests in a row give one paint when the program is idle.
    void RepaintGraph();
    // One screen paint now.
    void RepaintGraph_();
    void UpdateScrollbar();
    bool RepaintPending() const { return IdleTimer1.isActive(); }
    int RepaintInterval() const { return IdleTimer1.interval(); }

    // --- navigation and the mouse on the graph ---
    // Zoom, scroll and "show all" as the actions and keys run them.
    void ExecuteNavigation(TNavCommand command);
    void A_ViewallExecute();
    // The scroll bar was moved to `position` (the first visible sample).
    void GraphScrollbarScroll(int position);
    void GraphPaintboxMouseDown(QMouseEvent* event);
    void GraphPaintboxMouseMove(QMouseEvent* event);
    void GraphPaintboxMouseUp(QMouseEvent* event);
    void GraphPaintboxMouseWheel(QWheelEvent* event);
    // The deferred read-out of the sample under the mouse: status strip, first status panel and
    // the graph's tool tip.
    void MouseMoveTimerTimer();
    const TGraphMouse& GraphMouse() const { return m_mouse; }
    // What the last screen paint of the graph left: value range, comment boxes, audio bars.
    const GraphPaintResult& GraphPaint() const { return m_graphPaint; }
    GraphPaintResult& GraphPaint() { return m_graphPaint; }

    // --- edges ---
    void A_EdgeExecute();
    // The edge-criteria dialog for the selected channel, with a live preview in the graph.
    void A_FlankenkritExecute();

    // --- comments and title ---
    // Adds or edits the comment at CursorSample in the multi-line input.
    void A_CommentExecute();
    // The graph's pop-up menu opens: offers the nearest comment for deletion.
    void PopupMenuPPopup();
    void K_loeschClick();
    void A_DeleteVisibleCommentsExecute();
    void A_UeberschriftExecute();

    // --- time range ---
    void A_vonbisExecute();

    // --- channel tree ---
    void RebuildChannelTree();
    void ClearChannels();
    QTreeWidgetItem* ChannelNode(int channel) const;

    // --- channel operations and clipboard copies ---
    void A_KDeleteExecute();
    void A_KRenameExecute();
    void A_KFarbeaendernExecute();
    void A_KanaelesummierenExecute();
    void A_TeslaGausExecute();
    void A_KEinheitExecute();
    void A_HFumrechnenExecute();
    void A_CopyImageExecute();
    void A_CopyAllExecute();
    void A_CopyHistoExecute();
    void A_CopyHistoDateExecute();
    // --- exports (qumaexport.cpp) ---
    // Creates the value table on first use, computes it and shows it beside the viewer.
    void A_WertetabelleExecute();
    // The KML export: GPX track, options dialog, KML file.
    void A_KMLerzeugen2Execute();
    // Placeholder of a GSM import (the action is hidden): names the chosen file, reads nothing.
    void A_GSMeinlesenExecute();
    // --- exports to files ---
    // The export form of the graph at the graph's size, the Copy all and Copy histograms
    // pictures, as PNG, SVG or PDF; the shown channels' values as a spreadsheet file.
    void A_ExportGraphExecute();
    void A_ExportAllExecute();
    void A_ExportHistoExecute();
    void A_ExportValuesExecute();
    // The survey report of the view as a PDF (qumareport.cpp), started from the window's survey.
    void A_ReportExecute();

    // --- surveys (qumasurvey.cpp) ---
    // File ▸ Open survey…: the survey's first recording in the window, then the report dialog
    // started from the survey.
    void A_OpenSurveyExecute();
    // Opens a survey file as Open survey… does after choosing it; false when it could not be read,
    // its log not opened or the user cancelled at the save prompt.
    bool OpenSurvey(const QString& file, bool askSave = true);
    // The survey "Create report…" starts from; empty for a new one.
    const QString& SurveyFile() const { return m_surveyFile; }
    void SetSurveyFile(const QString& file);
    void RebuildRecentSurveys();
    // A file was exported: "written: FILE" in the status bar, with a button that opens its folder.
    void ShowWritten(const QString& path);

    // --- long-term evaluation (qumalongterm.cpp) ---
    // The figures over a daily window of the shown channels; the week picture of a channel.
    // Both windows are modeless and follow the recording after every repaint.
    void A_LongTermExecute();
    void A_HeatMapExecute();
    // The open long-term windows compute again when the recording changed.
    void FollowLongTerm();
    // Channel ▸ Compare with…: a second recording over this one (before / after).
    void A_CompareWithExecute();
    // Opens `name` as the other recording of a comparison; false when it could not be loaded
    // (the message was shown) or the comparison was cancelled.
    bool CompareWith(const QString& name);
    void EndComparison();
    // After a change of the alignment or the role of the other recording.
    void RecomputeComparison();
    // The report's long-term window and the comparison shown, for its "Before / after" section.
    void AddComparisonToReport(TReportOptions& o) const;
    std::shared_ptr<TComparisonState> Comparison;

    // --- undo (qumaundo.cpp) ---
    // Every change of the recording is pushed here after it was made; the stack's clean state
    // is the last load or save, and Modified follows it on undo and redo.
    void PushUndo(TRecordingCommand* command);
    // --- remembered state: recent files, window layout ---
    // Opens an entry of the recent-files menu as File/Open would; a file that is gone is dropped
    // from the list with a message naming it.
    void OpenRecentFile(const QString& name);
    void RebuildRecentMenu();

    // --- small handlers ---
    void A_SK_AutoExecute();
    void A_SK_ManuExecute();
    void PopupMenu2Popup();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void CreateLayout();
    void CreateActions();
    void CreateMenus();
    QAction* MakeAction(const char* name, const QString& category, const QString& caption);
    void FormKeyDown(int key);
    void FormCloseQuery(QCloseEvent* event);
    bool PromptToSaveBefore();  // false when the user chose Cancel or the save failed
    // "Save" in a prompt before the recording goes: true only when nothing is left unsaved.
    bool SaveBeforeLeaving();
    void IdleTimer1Timer();

    void ChannelTreeExpanded(QTreeWidgetItem* item);
    void ChannelTreeCollapsed(QTreeWidgetItem* item);
    void ChannelTreeSelectionChanged();
    void ChannelTreeClick();
    void ResetRecording();
    void CreateNavigation();
    void CreateEditing();
    void CreateChannelOps();
    // A_TeslaGaus names the conversion the selected channel's unit allows.
    void UpdateTeslaGaus();
    void CreateExports();
    void CreateFileExports();
    void CreateReport();
    void CreateUndo();
    void CreateLongTerm();
    // The overlay for a paint `width` wide: the comparison made again when the channels changed,
    // the other recording's figures for the view; null without a comparison.
    const GraphOverlay* PrepareComparison(int width);
    // Pushes a change of the comments made since commentsBefore was taken.
    void PushTexts(TCommentList commentsBefore, const QString& text);
    // Pushes the channel a conversion appended.
    void PushConversion(const TChannelListState& before, const QString& text, bool marksModified);
    // The window after a change of the channel list, as the channel operations leave it; `added`
    // is a channel that (re)appeared and gets its statistics for the view.
    void ChannelsChanged(TKanal* added = nullptr);
    void ApplyMouseResult(const TMouseResult& result);
    // The graph's right-click: the pop-up menu for the sample under the mouse.
    void GraphPaintboxContextMenu(const QPoint& pos);
    void CreateRecentMenu();
    void CreateSurveyMenu();
    // After a log was opened: a survey in its folder that names it is offered in the status bar;
    // the window's survey goes unless it names the log.
    void OfferSurveyBeside(const QString& log);
    // Puts a file that was opened or written first in the recent-files list.
    void RememberRecentFile(const QString& name);
    void RestoreWindowState();
    void SaveWindowState();

    TRecording m_rec;
    TViewState m_view;
    // The statistics of the channels as a cache of their samples.
    TStatsCache m_statsCache;
    // The last screen paint of the graph: its value range and where the comments and audio bars
    // are, for the mouse, the tooltips and the scaling dialog.
    GraphPaintResult m_graphPaint;
    // The min-max pyramids of the shown channels, for fast redraws and zoom steps.
    TMinMaxPyramidCache m_pyramids;
    QStringList m_commandLineFiles;
    bool m_busy = false;               // loading or saving: no close, no second file operation
    bool m_saveDeclined = false;       // the last save was called off at the sound-file question
    QAction* m_scaleAction = nullptr;  // the scale action checked before the last choice
    TGraphMouse m_mouse;
    bool m_commentByKey = false;         // the K key, not the mouse, asks for the comment
    const QEvent* m_keyEvent = nullptr;  // the key press last seen by the window, and where
    QPointer<QWidget> m_keyTarget;
    int m_wheelRest = 0;                  // wheel turn below one notch, kept for the next event
    std::optional<int> m_largeChange;     // the scroll bar's jump for a click beside the slider
    bool m_pushing = false;               // a command is being pushed: Modified is the change's own
    TChannelListState m_criteriaAtPress;  // the edge criteria when a mouse button went down
    TWrittenNotice* m_writtenNotice = nullptr;
    QString m_surveyFile;     // the survey the window works on; empty without one
    QString m_surveyOffered;  // a survey beside the log, offered in the status bar
};

}  // namespace kav
