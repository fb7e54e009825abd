/*
 * Implements a device-context style drawing layer over QPainter. It keeps a current pen, brush,
 * text colour and position, and each drawing call reads them. Pens one pixel wide or less are
 * drawn as pixel runs with fillRect, wider pens as round-capped QPen strokes through pixel
 * centres. Fonts are cached by their spec together with their ascent, so TextOut can place a
 * single character below its given top.
 */
#include "moxlib/GlyDC.h"

#include "moxlib/SignFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace moxlib {
namespace {

// Font sizes beyond this are cut: a sample is a few hundred pixels, and a
// damaged library must not make the painter render a glyph of a million
// pixels.
constexpr int kMaxFontPixels = 4096;

} // namespace

QColor ToQColor(GlyColor c)
{
    // Colours are packed with red in the low byte: 0x00336699 gives red 0x99, green 0x66, blue
    // 0x33.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

GlyDC::GlyDC(QPainter& painter) : painter_(painter)
{
    // Point signs are characters of the suite's sign fonts.
    LoadSignFonts();
    // Antialiasing is off so thin lines and fills land on whole pixels.
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

GlyDC::~GlyDC() = default;

GlyDC::Pen GlyDC::SelectPen(Pen pen)
{
    // Each Select or Set call returns the previous value so callers can restore it.
    Pen old = pen_;
    pen_ = pen;
    return old;
}

GlyColor GlyDC::SelectBrush(GlyColor color)
{
    GlyColor old = brush_;
    brush_ = color;
    return old;
}

GlyColor GlyDC::SetTextColor(GlyColor color)
{
    GlyColor old = text_;
    text_ = color;
    return old;
}

void GlyDC::Plot(int x, int y, int length, const QColor& color)
{
    painter_.fillRect(QRect(x, y, length, 1), color);
}

// The start point is drawn and the end point is not. Horizontal example: 2 to 5 fills x 2 to 4,
// while 5 to 2 fills x 3 to 5.
void GlyDC::ThinLine(int x1, int y1, int x2, int y2, const QColor& color)
{
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {  // horizontal: one run
        const int left = x2 > x1 ? x1 : x2 + 1;
        painter_.fillRect(QRect(left, y1, dx, 1), color);
        return;
    }
    if (dx == 0) {  // vertical: one column
        const int top = y2 > y1 ? y1 : y2 + 1;
        painter_.fillRect(QRect(x1, top, 1, dy), color);
        return;
    }
    const int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
    // x-major Bresenham that merges the pixels of one row into a single fillRect, flushed when y
    // steps or at the last pixel. Example (0, 0) to (4, 2): runs (0..1, 0) and (2..3, 1), with (4,
    // 2) left out.
    if (dx >= dy) {
        // x-major: collect the pixels of one row into a run.
        int err = 2 * dy - dx;
        int y = y1, runStart = x1, x = x1;
        for (int i = 0; i < dx; ++i) {
            const bool stepY = err > 0;
            if (stepY) err -= 2 * dx;
            err += 2 * dy;
            if (stepY || i == dx - 1) {
                const int a = std::min(runStart, x), b = std::max(runStart, x);
                Plot(a, y, b - a + 1, color);
                runStart = x + sx;
            }
            if (stepY) y += sy;
            x += sx;
        }
    } else {
        // y-major lines plot one pixel per row, dy pixels in all, again leaving out the end point.
        int err = 2 * dx - dy;
        int x = x1, y = y1;
        for (int i = 0; i < dy; ++i) {
            Plot(x, y, 1, color);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

void GlyDC::WideLine(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2) return;
    QPen pen(ToQColor(pen_.color), pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the stroke on pixels.
    painter_.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

void GlyDC::LineTo(int x, int y)
{
    if (pen_.width <= 1)
        ThinLine(cur_.x(), cur_.y(), x, y, ToQColor(pen_.color));
    else
        WideLine(cur_.x(), cur_.y(), x, y);
    // The current position moves to the end point whichever way the line was drawn.
    cur_ = QPoint(x, y);
}

void GlyDC::Rectangle(int left, int top, int right, int bottom)
{
    // Corners are normalised and right/bottom are exclusive: left 0, right 10 gives width 10 with
    // border columns 0 and 9; a zero width or height draws nothing.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    if (pen_.width <= 1) {
        const QColor pc = ToQColor(pen_.color);
        // The interior is filled only when at least one pixel lies inside the one-pixel border.
        if (w > 2 && h > 2) painter_.fillRect(QRect(left + 1, top + 1, w - 2, h - 2), ToQColor(brush_));
        painter_.fillRect(QRect(left, top, w, 1), pc);
        painter_.fillRect(QRect(left, bottom - 1, w, 1), pc);
        painter_.fillRect(QRect(left, top, 1, h), pc);
        painter_.fillRect(QRect(right - 1, top, 1, h), pc);
        return;
    }
    // Wide pens fill the whole box, then stroke its outline through the outer pixel centres.
    painter_.fillRect(QRect(left, top, w, h), ToQColor(brush_));
    QPen pen(ToQColor(pen_.color), pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(left + 0.5, top + 0.5, w - 1, h - 1));
}

void GlyDC::Polyline(const QPoint* points, int count)
{
    if (count < 2) return;
    if (pen_.width <= 1) {
        // Thin polylines reuse LineTo, so each segment leaves out its end and the next one starts
        // there, plotting each joint once.
        MoveTo(points[0].x(), points[0].y());
        for (int i = 1; i < count; ++i) LineTo(points[i].x(), points[i].y());
        return;
    }
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << QPointF(points[i].x() + 0.5, points[i].y() + 0.5);
    QPen pen(ToQColor(pen_.color), pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolyline(poly);
    cur_ = points[count - 1];
}

namespace {
bool Same(const platform::LogFont& a, const platform::LogFont& b)
{
    // Two specs match only when every byte of their structs is equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

QFont GlyDC::MakeFont(const platform::LogFont& spec)
{
    // The cache key is the spec as given, before clamping, so a repeated spec hits the cache.
    for (const FontEntry& e : fonts_)
        if (Same(e.spec, spec)) return e.font;
    platform::LogFont held = spec;
    // Example: an lfHeight of −10000 becomes −4096.
    held.lfHeight = std::clamp(held.lfHeight, -kMaxFontPixels, kMaxFontPixels);
    held.lfWidth = std::clamp(held.lfWidth, -kMaxFontPixels, kMaxFontPixels);
    const QFont font = platform::FontFromLogFont(held, painter_.device());
    fonts_.append({spec, font, QFontMetricsF(font, painter_.device()).ascent()});
    return font;
}

void GlyDC::TextOut(int x, int y, char32_t ch, const platform::LogFont& spec)
{
    const QFont font = MakeFont(spec);
    qreal ascent = 0;
    // MakeFont has just ensured an entry exists; the last match supplies the ascent.
    for (const FontEntry& e : fonts_)
        if (Same(e.spec, spec)) ascent = e.ascent;
    const QString text = QString::fromUcs4(&ch, 1);

    painter_.save();
    painter_.translate(x, y);
    // lfEscapement is in tenths of a degree counterclockwise, and a positive QPainter angle turns
    // clockwise, so 900 becomes rotate(−90); whole turns skip rotation.
    if (spec.lfEscapement % 3600 != 0) painter_.rotate(-spec.lfEscapement / 10.0);
    painter_.setFont(font);
    // In opaque mode the character's advance × height box is filled white first.
    if (!transparent_) {
        const QFontMetricsF m(font);
        painter_.fillRect(QRectF(0, 0, m.horizontalAdvance(text), m.height()), Qt::white);
    }
    painter_.setPen(ToQColor(text_));
    // (x, y) is the top of the character cell; the baseline lies one ascent below it.
    painter_.drawText(QPointF(0, ascent), text);
    painter_.restore();
}

} // namespace moxlib
