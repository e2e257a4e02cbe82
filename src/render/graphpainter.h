#pragma once
// The viewer's time graph, statistics boxes and status strip, drawn with QPainter onto any
// paint device: the screen's bitmap, the clipboard pictures and the command line's PNGs.
//
// Rectangles are TRect edges (left, top, right, bottom); a filled rectangle covers the pixels
// left..right-1 and top..bottom-1, so a w x h bitmap is {0, 0, w, h}. Text uses the painter's
// current font. Shapes are drawn without antialiasing.

#include "core/model/graphpaint.h"
#include "core/model/kanal.h"
#include "core/base/kavtypes.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kav {

class TMinMaxPyramid;
class TMinMaxPyramidCache;
class TWaveFile;
struct GraphOverlay;  // render/overlay.h

struct GraphOptions {
    bool onScreen = false;                           // the screen paint: thin pens but for the selected channel,
                                                     // play buttons, and the hit areas are returned
    bool showEdges = false;                          // the edge strip above the plot (edge display on)
    bool whiteBackground = false;                    // no evaluation bands (the "background white" action)
    QColor buttonFace = QColor(239, 239, 239);       // the platform's button face (audio bars)
    QColor windowText = QColor(0, 0, 0);             // the platform's window text (audio envelope)
    QColor buttonHighlight = QColor(255, 255, 255);  // light edge of raised frames
    QColor buttonShadow = QColor(160, 160, 160);     // dark edge of raised frames
    // The window's min-max pyramids: long views read the curves' columns from them (built here
    // when missing). Without them every visible sample is walked: the same picture, slower.
    TMinMaxPyramidCache* pyramids = nullptr;
    // Pictures for print (the report): the value grid in light grey, its dotted lines only where
    // they stand well apart, so that a small graph is not crowded.
    bool lightGrid = false;
    // Per entry of rec.Comments: a number above 0 draws that comment as a numbered marker (a
    // circled number over a thin line) instead of its text box, to match a table of comments.
    std::vector<int> commentNumbers;
    // The legend names each channel with its unit ("X [nT]"): the value axis has one scale for
    // all of them, so a picture without the window beside it says what the numbers measure.
    bool legendUnits = false;
    // A second recording drawn under the curves, lighter and dashed (a before / after comparison);
    // the value axis reaches its largest value too.
    const GraphOverlay* overlay = nullptr;
};

// Draws the graph of `view` (its range, shown and selected channels, manual top) into r (edges
// as left, top, right, bottom: a w x h bitmap is {0, 0, w, h}) with the view's statistics
// `stats` (the value axis' top from their extremes, the edge strip from their marks). Returns
// the value range drawn and, on screen, where the comments and audio bars are. Drawing stays
// inside r.
GraphPaintResult PaintGraph(QPainter& p, const TRect& r, const TRecording& rec, const TViewState& view,
                            const TViewStats& stats, const GraphOptions& opt);

// The curve of k over from..to into q with the painter's pen (colour and width); values are
// plotted as |v| from bottom (lower edge) to top (upper edge), clipped there. With the channel's
// pyramid, columns of many samples are read from it; without, every sample is walked.
void DrawCurve(QPainter& p, const TRect& q, double top, double bottom, const TKanal& k, int from, int to,
               const TMinMaxPyramid* pyramid = nullptr);

// The coloured bands of the evaluation levels of unit code `code`; white without levels.
void DrawEvaluationBands(QPainter& p, char code, const TRect& q, double top, double bottom);

// The light colour of evaluation band 0..3 (green, yellow, red, violet).
QColor EvaluationBandColor(int level);

// The value axis' top for the shown channels' statistics: ManualTop when positive, otherwise the
// first of 10, 20, 50 ... 200000 not below the largest |Minimum| / |Maximum| and atLeast (larger
// ones stay).
double GraphTop(const TRecording& rec, const TViewState& view, const TViewStats& stats, double atLeast = 0);

// Value label k (1..9) of the value axis: "%5.1f" below a top of 20, "%5.0f" from there on.
QString ValueLabelText(int k, double top, double bottom);

// Time grid: mode 1 draws the grid lines (light: in lighter greys), mode 2 the labels, for the
// times t0..t1 across q.
enum TimeAxisMode { TimeAxisLines = 1, TimeAxisLabels = 2 };
void DrawTimeAxis(QPainter& p, const TRect& q, int mode, TDateTime t0, TDateTime t1, bool light = false);

struct TimeTick {
    int x = 0;      // pixel offset from q.Left
    int level = 0;  // 0 day, 1 hour, 2 quarter hour, 3 minute, 4 fifteen seconds, 5 second
    QString label;  // mode 2 only: the text drawn (empty when it does not fit on the left)
};
// The ticks DrawTimeAxis draws in that mode, left to right.
std::vector<TimeTick> TimeAxisTicks(const TRect& q, int mode, TDateTime t0, TDateTime t1, const QFontMetrics& fm);
// The grey of time grid level 0..5 (0, 42, 85, 128, 170, 212).
int TimeGridGrey(int level);

// The bar of an audio comment across q for the visible times t0..t1: envelope, file name, frame
// and (on screen) the play button left of it. Returns the area a click finds it in (the play
// button included on screen).
// Off screen (a copy, a report) a file name wider than the bar is written whole beside it within
// `plot` instead: a short note's bar would show only its first letters.
TRect DrawAudioBar(QPainter& p, const TRect& q, const TWaveFile& w, TDateTime t0, TDateTime t1, const GraphOptions& opt,
                   const TRect& plot);
// Where DrawAudioBar writes the file name beside bar q; None when it goes in the bar.
TRect AudioNameBeside(const QPainter& p, const TRect& q, const TWaveFile& w, const TRect& plot, const GraphOptions& opt);

// The legend's frame in the plot's upper right corner, for the shown channels' names in the
// painter's font (the selected channel's in bold). When it would cover a label of the value
// axis' right side (for the range top..bottom), it moves left of the labels. With units, each name
// is followed by its unit in brackets.
TRect LegendRect(const QPainter& p, const TRect& plot, const TRecording& rec, const TViewState& view, double top,
                 double bottom, bool units = false);

// Where the value axis writes label k (1..9) at either side of the plot, in the painter's font.
TRect ValueLabelRect(const QPainter& p, const TRect& plot, int k, double top, double bottom, bool right);
// Whether label k is written: all nine when they stand a text line apart, on a lower plot every
// second one, then only the middle one, so that labels never run into each other.
bool ValueLabelShown(const QPainter& p, const TRect& plot, int k);

// A comment box of the graph: its frame (None when it found no place), the x its pointer marks
// and the lines it shows (shortened with an ellipsis when the whole text has no room).
struct CommentBoxPlace {
    TRect box = TRect::None();
    int pointerX = 0;
    QStringList lines;
};
// Places the boxes of comments with the given texts at the x positions given, in that order:
// each is centred over its x when it can be and moved sideways to stay inside the plot, then
// put in the highest row where it meets neither an earlier box (with its pointer) nor an
// obstacle (legend, audio marks). A box with no such row is tried again as one line, shortened
// step by step; one that finds no place even so is not drawn.
std::vector<CommentBoxPlace> PlaceCommentBoxes(const std::vector<std::pair<int, QString>>& comments, const TRect& plot,
                                               const std::vector<TRect>& obstacles, const QFontMetrics& fm);

// The statistics box of one channel into r with its figures in `stats` (none: zeros); the caller
// sets the font (bold for the selected channel). A recording of fewer than two samples gets a
// cross.
void DrawStatsBox(QPainter& p, const TRect& r, const TRecording& rec, const TViewState& view, const TViewStats& stats,
                  int channel);
// The box of k for statistics s computed apart from it (their criterion is s.Params); `shown`
// draws the histogram's marks.
void DrawStatsBox(QPainter& p, const TRect& r, const TKanal& k, const TKanalstats& s, bool shown);

// The figure rows of the statistics box (label with colon, value text), seven or eight of them:
// of s with the channel's criterion, or with the criterion given.
std::vector<std::pair<QString, QString>> StatsBoxRows(const TKanal& k, const TKanalstats& s);
std::vector<std::pair<QString, QString>> StatsBoxRows(const TKanal& k, const TKanalstats& s, const TEdgeCriterion& criterion);

// Where the statistics box of k in r puts its figures, written in `font` on `device`. The
// colour strip is 26 pixels wide unless the longest row (label, gap, value) would not fit
// beside it: then the strip narrows (down to 8 pixels), then the figures' font shrinks (down
// to four fifths), and what still does not fit is shortened with an ellipsis, labels first,
// so that a label never reaches into its value. The rows keep the spacing of `font`.
struct StatsBoxLine {
    QString label, value;  // as drawn (possibly shortened)
    QRect labelRect, valueRect;
};
struct StatsBoxGeometry {
    int column = 0;  // left edge of the labels and the histogram
    QFont font;      // of the figures
    std::vector<StatsBoxLine> lines;
};
StatsBoxGeometry StatsBoxLayout(const TKanal& k, const TKanalstats& s, const TRect& r, const QFont& font,
                                const QPaintDevice* device = nullptr);
StatsBoxGeometry StatsBoxLayout(const std::vector<std::pair<QString, QString>>& rows, const TRect& r, const QFont& font,
                                const QPaintDevice* device = nullptr);

// The status strip: the time of the view's CursorSample and every shown channel's value there.
// The time is written in buttonText on buttonFace (the window's palette); the values on chips of
// their channel's colour.
void PaintStatusBox(QPainter& p, const TRect& r, const TRecording& rec, const TViewState& view, const QColor& buttonFace,
                    const QColor& buttonText = Qt::black);

// The status strip's texts: the cursor time, then one "Name: value unit" per shown channel;
// empty when there is no cursor sample.
QStringList StatusBoxTexts(const TRecording& rec, const TViewState& view);

}  // namespace kav
