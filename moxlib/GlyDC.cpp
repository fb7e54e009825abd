#include "moxlib/GlyDC.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace moxlib {
namespace {

// Font sizes beyond this are cut: a sample is a few hundred pixels, and a
// damaged library must not make the painter render a glyph of a million
// pixels.
constexpr int kMaxFontPixels = 4096;

} // namespace

QColor ToQColor(GlyColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

GlyDC::GlyDC(QPainter& painter) : painter_(painter)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

GlyDC::~GlyDC() = default;

GlyDC::Pen GlyDC::SelectPen(Pen pen)
{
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
    painter_.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

void GlyDC::LineTo(int x, int y)
{
    if (pen_.width <= 1)
        ThinLine(cur_.x(), cur_.y(), x, y, ToQColor(pen_.color));
    else
        WideLine(cur_.x(), cur_.y(), x, y);
    cur_ = QPoint(x, y);
}

void GlyDC::Rectangle(int left, int top, int right, int bottom)
{
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    if (pen_.width <= 1) {
        const QColor pc = ToQColor(pen_.color);
        if (w > 2 && h > 2) painter_.fillRect(QRect(left + 1, top + 1, w - 2, h - 2), ToQColor(brush_));
        painter_.fillRect(QRect(left, top, w, 1), pc);
        painter_.fillRect(QRect(left, bottom - 1, w, 1), pc);
        painter_.fillRect(QRect(left, top, 1, h), pc);
        painter_.fillRect(QRect(right - 1, top, 1, h), pc);
        return;
    }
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

QFont GlyDC::MakeFont(const GlyFontSpec& spec)
{
    for (const FontEntry& e : fonts_)
        if (e.spec == spec) return e.font;

    QFont font;
    const QString face = spec.faceName.left(kFaceNameLimit);
    if (!face.isEmpty()) font.setFamily(face);
    const int family = spec.pitchAndFamily & 0xF0;
    font.setStyleHint(family == 0x10   ? QFont::Serif
                      : family == 0x20 ? QFont::SansSerif
                      : family == 0x30 ? QFont::TypeWriter
                      : family == 0x40 ? QFont::Cursive
                      : family == 0x50 ? QFont::Decorative
                                       : QFont::AnyStyle);
    const int weight = spec.weight <= 0 ? 400 : std::clamp(spec.weight, 100, 900);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    if (spec.quality == 3) font.setStyleStrategy(QFont::NoAntialias);

    // A positive height is the whole character cell (ascent + descent), a
    // negative one the em height; Qt sizes fonts by the em.
    int cell = std::clamp(std::abs(spec.height), 1, kMaxFontPixels);
    int pixels = cell;
    if (spec.height > 0) {
        QFont probe = font;
        probe.setPixelSize(100);
        QFontMetricsF m(probe);
        const qreal ratio = (m.ascent() + m.descent()) / 100.0;
        if (ratio > 0.1) pixels = std::max(1, int(cell / ratio + 0.5));
    }
    font.setPixelSize(pixels);
    if (spec.width > 0) {
        const qreal natural = QFontMetricsF(font).averageCharWidth();
        if (natural > 0) {
            const int width = std::min(spec.width, kMaxFontPixels);
            font.setStretch(std::clamp(int(100.0 * width / natural + 0.5), 1, 4000));
        }
    }
    fonts_.append({spec, font, QFontMetricsF(font).ascent()});
    return font;
}

void GlyDC::TextOut(int x, int y, char32_t ch, const GlyFontSpec& spec)
{
    const QFont font = MakeFont(spec);
    qreal ascent = 0;
    for (const FontEntry& e : fonts_)
        if (e.spec == spec) ascent = e.ascent;
    const QString text = QString::fromUcs4(&ch, 1);

    painter_.save();
    painter_.translate(x, y);
    if (spec.escapement % 3600 != 0) painter_.rotate(-spec.escapement / 10.0);
    painter_.setFont(font);
    if (!transparent_) {
        const QFontMetricsF m(font);
        painter_.fillRect(QRectF(0, 0, m.horizontalAdvance(text), m.height()), Qt::white);
    }
    painter_.setPen(ToQColor(text_));
    painter_.drawText(QPointF(0, ascent), text);
    painter_.restore();
}

} // namespace moxlib
