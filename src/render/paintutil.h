#pragma once
// Small canvas helpers shared by the graph, the statistics box and the status strip.

#include "core/base/kavtypes.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

namespace kav::paint {

// Above this many samples per pixel column a curve's columns are read from the min-max pyramid;
// below it walking the samples costs no more than the pyramid's look-ups.
constexpr qsizetype kPyramidSamplesPerColumn = 32;

// Rounding of pixel and index arithmetic: nearest, halves to even; saturated to the int range
// so that absurd inputs give far-away pixels instead of undefined conversions.
inline int RoundPx(double v) {
    const double r = std::nearbyint(v);
    if (!(r > -1e9)) return -1000000000;
    if (r > 1e9) return 1000000000;
    return int(r);
}

// Fills the pixels left..right-1, top..bottom-1.
inline void Fill(QPainter& p, const TRect& r, const QColor& c) {
    if (r.Right > r.Left && r.Bottom > r.Top) p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), c);
}

// A one-pixel frame along the inside of the filled area of r.
inline void Frame(QPainter& p, const TRect& r, const QColor& c) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    p.save();
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    p.restore();
}

// A raised 3-D frame of width 1: light top and left edges, dark bottom and right edges.
inline void Frame3D(QPainter& p, const TRect& r, const QColor& light, const QColor& dark) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), light);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), light);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), dark);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), dark);
}

// Text with its top-left corner at (x, y) in the pen's colour, no background.
inline void TextOut(QPainter& p, int x, int y, const QString& s) { p.drawText(QPoint(x, y + p.fontMetrics().ascent()), s); }

inline int TextWidth(const QPainter& p, const QString& s) { return p.fontMetrics().horizontalAdvance(s); }
inline int TextHeight(const QPainter& p) { return p.fontMetrics().height(); }

// Lines of a text: a line ends at CR, LF or CR LF; a final line break adds no empty line. A tab
// (typed into comments before the dialog's Tab moved the focus) shows as a blank.
inline QStringList SplitLines(const QString& text) {
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(cur);
            cur.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else {
            cur.append(c == u'\t' ? QChar(u' ') : c);
        }
    }
    if (!cur.isEmpty()) lines.append(cur);
    return lines;
}

}  // namespace kav::paint
