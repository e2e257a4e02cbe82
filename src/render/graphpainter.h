#pragma once
// The viewer's time graph, statistics boxes and status strip, drawn with QPainter onto any
// paint device: the screen's bitmap, the clipboard pictures and the command line's PNGs.
//
// Rectangles are TRect edges (left, top, right, bottom); a filled rectangle covers the pixels
// left..right-1 and top..bottom-1, so a w x h bitmap is {0, 0, w, h}. Text uses the painter's
// current font. Shapes are drawn without antialiasing.

#include "model/kanal.h"
#include "base/kavtypes.h"
#include "model/recording.h"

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

class TWaveFile;

struct GraphOptions {
    bool onScreen = false;         // the screen paint: thin pens but for the selected channel,
                                   // and the comments' Box / audio ScreenRect are recorded
    bool showEdges = false;        // the edge strip above the plot (edge display on)
    bool whiteBackground = false;  // no evaluation bands (the "background white" action)
    QColor buttonFace = QColor(239, 239, 239);  // the platform's button face (audio bars)
    QColor windowText = QColor(0, 0, 0);        // the platform's window text (audio envelope)
    QColor buttonHighlight = QColor(255, 255, 255);  // light edge of raised frames
    QColor buttonShadow = QColor(160, 160, 160);     // dark edge of raised frames
    // Draw the curves by walking every visible sample instead of reading the min-max pyramid.
    // The picture is the same; the walk is the slow reference (tests, benchmarks).
    bool sampleWalk = false;
};

// Draws the graph of rec's view ViewFrom..ViewTo into r (edges as left, top, right, bottom:
// a w x h bitmap is {0, 0, w, h}). Uses the statistics as they are (call makestats first);
// writes rec.YTop and rec.YBottom, the shown channels' StatParams.FromIndex/ToIndex, and on
// screen the comments' Box and the audio ScreenRect. Drawing stays inside r.
void PaintGraph(QPainter& p, const TRect& r, TRecording& rec, const GraphOptions& opt);

enum class CurveMethod { Pyramid, SampleWalk };

// The curve of k over k.StatParams.FromIndex..ToIndex into q with the painter's pen (colour and
// width); values are plotted as |v| from bottom (lower edge) to top (upper edge), clipped there.
void DrawCurve(QPainter& p, const TRect& q, double top, double bottom, const TKanal& k,
               CurveMethod method = CurveMethod::Pyramid);

// The coloured bands of the evaluation levels of unit code `code`; white without levels.
void DrawEvaluationBands(QPainter& p, char code, const TRect& q, double top, double bottom);

// The light colour of evaluation band 0..3 (green, yellow, red, violet).
QColor EvaluationBandColor(int level);

// The value axis' top for the shown channels' statistics: ManualTop when positive, otherwise the
// first of 10, 20, 50 ... 200000 not below the largest |Minimum| / |Maximum| (larger ones stay).
double GraphTop(const TRecording& rec);

// Value label k (1..9) of the value axis: "%5.1f" below a top of 20, "%5.0f" from there on.
QString ValueLabelText(int k, double top, double bottom);

// Time grid: mode 1 draws the grid lines, mode 2 the labels, for the times t0..t1 across q.
enum TimeAxisMode { TimeAxisLines = 1, TimeAxisLabels = 2 };
void DrawTimeAxis(QPainter& p, const TRect& q, int mode, TDateTime t0, TDateTime t1);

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
// and (on screen) the play button left of it; on screen it records w.ScreenRect.
void DrawAudioBar(QPainter& p, const TRect& q, TWaveFile& w, TDateTime t0, TDateTime t1, const GraphOptions& opt);

// The legend's frame in the plot's upper right corner, for the shown channels' names in the
// painter's font (the selected channel's in bold).
TRect LegendRect(const QPainter& p, const TRect& plot, const TRecording& rec);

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
std::vector<CommentBoxPlace> PlaceCommentBoxes(const std::vector<std::pair<int, QString>>& comments,
                                               const TRect& plot, const std::vector<TRect>& obstacles,
                                               const QFontMetrics& fm);

// The statistics box of one channel into r; the caller sets the font (bold for the selected
// channel). Recomputes the channel's statistics first when they are not valid.
void DrawStatsBox(QPainter& p, const TRect& r, TRecording& rec, int channel);

// The figure rows of the statistics box (label with colon, value text), seven or eight of them.
std::vector<std::pair<QString, QString>> StatsBoxRows(const TKanal& k);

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
StatsBoxGeometry StatsBoxLayout(const TKanal& k, const TRect& r, const QFont& font,
                                const QPaintDevice* device = nullptr);

// The status strip: the time of rec.CursorSample and every shown channel's value there. The
// time is written in buttonText on buttonFace (the window's palette); the values on chips of
// their channel's colour.
void PaintStatusBox(QPainter& p, const TRect& r, const TRecording& rec, const QColor& buttonFace,
                    const QColor& buttonText = Qt::black);

// The status strip's texts: the cursor time, then one "Name: value unit" per shown channel;
// empty when there is no cursor sample.
QStringList StatusBoxTexts(const TRecording& rec);

}  // namespace kav
