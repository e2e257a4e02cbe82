/*
 * Paints two pictures with QPainter on a QImage: the splash of fixed size and a square icon of the
 * size asked for. DrawSplash works back to front, background first, then wave lines, texts and the
 * two buttons, since each layer covers what lies below it. The graph drawing is shared by one
 * button and the icon and scales with the box it gets. The drawing helpers save and restore the
 * painter's state, so their pens, brushes and fonts do not leak into the caller, but they rely on
 * the caller to have switched antialiasing on.
 */
#include "render/splash.h"
#include "core/text/texts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace kav {

namespace {

// The edges belong to a TRect, so width and height need the + 1: Left 830 and Right 1052 give 223
// pixels, not 222.
QRectF AreaRect(const TRect& r) { return QRectF(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1); }

// A small time graph: axes, grid and two curves.
void DrawGraphIcon(QPainter& p, const QRectF& box) {
    const QRectF plot = box.adjusted(box.width() * 0.12, box.height() * 0.1, -box.width() * 0.06, -box.height() * 0.14);
    p.save();
    p.setBrush(QColor(221, 255, 221));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(plot.left(), plot.top() + plot.height() * 0.55, plot.width(), plot.height() * 0.45));
    p.setBrush(QColor(255, 255, 170));
    p.drawRect(QRectF(plot.left(), plot.top() + plot.height() * 0.25, plot.width(), plot.height() * 0.3));
    p.setBrush(QColor(255, 221, 221));
    p.drawRect(QRectF(plot.left(), plot.top(), plot.width(), plot.height() * 0.25));
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
    for (int k = 1; k < 4; ++k) {
        const double y = plot.top() + plot.height() * k / 4;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // The inner sine only varies the swing between 0.2 and 1 times amp, so v stays within base +-
    // amp. The blue curve (0.42, 0.22) thus keeps to 0.20 ... 0.64 of the plot's height and the
    // red one (0.7, 0.12) to 0.58 ... 0.82; neither leaves the plot.
    const auto curve = [&](double phase, double amp, double base) {
        QPainterPath path;
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0;
            const double v = base + amp * std::sin(t * 9 + phase) * (0.6 + 0.4 * std::sin(t * 3 + phase));
            const QPointF pt(plot.left() + t * plot.width(), plot.bottom() - v * plot.height());
            if (i == 0) path.moveTo(pt);
            else path.lineTo(pt);
        }
        return path;
    };
    // Without this the last band's brush would fill the area each curve encloses.
    p.setBrush(Qt::NoBrush);
    const double w = std::max(1.5, box.width() / 60);
    p.setPen(QPen(QColor(0, 0, 255), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve(0.3, 0.22, 0.42));
    p.setPen(QPen(QColor(255, 0, 0), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve(2.1, 0.12, 0.7));
    p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, box.width() / 90)));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.restore();
}

// A gear: a toothed wheel with a hole.
void DrawGearIcon(QPainter& p, const QPointF& c, double radius) {
    constexpr int teeth = 10;
    const double outer = radius;
    const double inner = radius * 0.78;
    QPolygonF wheel;
    // Four points make one tooth of 36 degrees, 9 degrees apart. The half step back centres the
    // first tooth on angle 0: outer points at -4.5 and 4.5, inner ones at 13.5 and 22.5, and the
    // next tooth starts at 31.5.
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = 2 * std::numbers::pi * (i - 0.5) / (teeth * 4);
        const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        wheel << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(wheel);
    path.closeSubpath();
    // A QPainterPath fills by the odd-even rule unless told otherwise, so this circle inside the
    // wheel becomes the hole.
    path.addEllipse(c, radius * 0.3, radius * 0.3);
    p.save();
    p.setPen(QPen(QColor(60, 70, 85), 2));
    QLinearGradient g(c.x(), c.y() - radius, c.x(), c.y() + radius);
    g.setColorAt(0, QColor(160, 172, 188));
    g.setColorAt(1, QColor(96, 110, 130));
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

void DrawButton(QPainter& p, const TRect& area, const QString& caption, const QString& hint, bool gear) {
    const QRectF r = AreaRect(area);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow goes first, shifted right and down, so that the button's face covers all but its
    // edge.
    p.drawRoundedRect(r.translated(4, 5), 18, 18);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(226, 234, 242));
    p.setBrush(g);
    p.setPen(QPen(QColor(92, 120, 150), 2));
    // The pen is 2 wide and centred on the outline; one pixel of inset keeps the border inside the
    // button's area.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 18, 18);

    // The icon, caption and hint are stacked with fixed text heights: for a button 221 high the
    // icon ends at about 140, the caption at 184 and the hint at 210.
    const QRectF iconBox(r.left() + 36, r.top() + 18, r.width() - 72, r.height() * 0.55);
    if (gear) DrawGearIcon(p, iconBox.center(), iconBox.height() / 2);
    else DrawGraphIcon(p, iconBox);

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 52, 80));
    const QRectF capRect(r.left(), iconBox.bottom() + 6, r.width(), 38);
    p.drawText(capRect, Qt::AlignCenter, caption);
    f.setPixelSize(17);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(70, 90, 115));
    p.drawText(QRectF(r.left(), capRect.bottom(), r.width(), 26), Qt::AlignCenter, hint);
    p.restore();
}

}  // namespace

QImage DrawSplash() {
    QImage img(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient bg(0, 0, 0, kSplashHeight);
    bg.setColorAt(0, QColor(236, 241, 246));
    bg.setColorAt(1, QColor(204, 216, 228));
    // A new QImage holds undefined pixels, so this fill has to cover the whole picture.
    p.fillRect(img.rect(), bg);

    // Calm field lines across the lower part.
    for (int k = 0; k < 5; ++k) {
        QPainterPath wave;
        for (int x = 0; x <= kSplashWidth; x += 8) {
            const double y = 560 + k * 26 + 24 * std::sin(x / 150.0 + k * 0.7);
            if (x == 0) wave.moveTo(x, y);
            else wave.lineTo(x, y);
        }
        p.setPen(QPen(QColor(90, 130, 175, 60 - k * 8), 3));
        p.drawPath(wave);
    }

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(118);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    // The light copy lies 4 pixels right and below and must come before the dark one, which then
    // stands on top of it.
    p.drawText(QPointF(84, 332), QStringLiteral("KAVsoft"));
    p.setPen(QColor(30, 58, 92));
    p.drawText(QPointF(80, 328), QStringLiteral("KAVsoft"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(30);
    p.setFont(sub);
    p.setPen(QColor(66, 92, 122));
    p.drawText(QPointF(86, 392), Tr(TextId::SplashSubtitle));
    sub.setPixelSize(22);
    p.setFont(sub);
    p.drawText(QPointF(86, 432), Tr(TextId::SplashTagline));

    DrawButton(p, kSplashViewerArea, QStringLiteral("KAVsee"), Tr(TextId::SplashViewer), false);
    DrawButton(p, kSplashEditorArea, QStringLiteral("KAVset"), Tr(TextId::SplashEditor), true);
    return img;
}

QImage DrawAppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // The corners outside the rounded square stay transparent, and the new image has no defined
    // pixels before this.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the outline on pixel centres: up to size 32 the pen is 1 wide and covers
    // whole pixels.
    const QRectF r(0.5, 0.5, size - 1, size - 1);
    p.setPen(QPen(QColor(60, 90, 125), std::max(1.0, size / 32.0)));
    p.setBrush(QColor(245, 248, 252));
    p.drawRoundedRect(r, size / 6.0, size / 6.0);
    DrawGraphIcon(p, r.adjusted(size * 0.08, size * 0.1, -size * 0.08, -size * 0.06));
    return img;
}

}  // namespace kav
