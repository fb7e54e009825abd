#pragma once
// The drawing surface of the symbol sample painter: a small device context
// over a QPainter with the drawing rules the painter's pictures are defined
// by, so that a sample comes out the same pixel for pixel on every machine.
//
//  - Coordinates are whole pixels; pixel (x, y) is the square whose top-left
//    corner is (x, y).
//  - A pen of width 0 or 1 is one pixel wide. A segment from A to B lights
//    the pixels of the Bresenham line from A towards B, B itself excluded
//    (so segments joined end to start never light a pixel twice).
//  - A rectangle (l, t)–(r, b) covers the pixels l … r − 1 and t … b − 1: its
//    one-pixel border runs on the first and last of them, the brush fills the
//    inside. A rectangle (x − 1, y − 1)–(x + 1, y + 1) is a 2 × 2 dot.
//  - A wider pen draws with round ends and round joins centred on the pixels
//    of the path.
//  - Text is placed by the top-left corner of its character cell; a font is
//    described by the suite's font record (platform::LogFont: cell height,
//    average width, angle in tenths of a degree counter-clockwise, weight,
//    face); heights and widths beyond 4096 pixels are held there.
//
// The painter's transformation is honoured as a whole-pixel translation
// (tests use it to look at pixels left and above of the picture).
#include "platform/logfont.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>

#include <cstdint>

class QPainter;

namespace moxlib {

// A colour as the suite stores it: 0x00BBGGRR. 0 is black.
using GlyColor = std::uint32_t;
constexpr GlyColor GlyRgb(int r, int g, int b)
{
    // Each component keeps its low byte, as the suite's colour macro does.
    return static_cast<GlyColor>(r & 0xFF) | (static_cast<GlyColor>(g & 0xFF) << 8) |
           (static_cast<GlyColor>(b & 0xFF) << 16);
}
QColor ToQColor(GlyColor c);

class GlyDC {
public:
    // Pen black, one pixel; brush white; text colour black; background mode
    // opaque — the state of a fresh device context.
    explicit GlyDC(QPainter& painter);
    ~GlyDC();
    GlyDC(const GlyDC&) = delete;
    GlyDC& operator=(const GlyDC&) = delete;

    QPainter& Painter() { return painter_; }

    // The current pen and brush; each returns the previous one so that a
    // caller can put it back.
    struct Pen { GlyColor color = 0; int width = 1; };
    Pen SelectPen(Pen pen);
    GlyColor SelectBrush(GlyColor color);
    const Pen& CurrentPen() const { return pen_; }
    GlyColor CurrentBrush() const { return brush_; }

    void MoveTo(int x, int y) { cur_ = QPoint(x, y); }
    void LineTo(int x, int y);  // the end point excluded (one-pixel pen)
    void Segment(int x1, int y1, int x2, int y2)
    {
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    void Rectangle(int left, int top, int right, int bottom);
    void Polyline(const QPoint* points, int count);

    // Text colour and transparent background for TextOut.
    GlyColor SetTextColor(GlyColor color);
    void SetBkTransparent(bool transparent) { transparent_ = transparent; }
    // Draws one character (a Unicode code point) with its cell's top-left
    // corner at (x, y), turned by the font's escapement around that corner.
    void TextOut(int x, int y, char32_t ch, const platform::LogFont& font);

    // The Qt font a font record stands for (cached per record).
    QFont MakeFont(const platform::LogFont& font);

private:
    void Plot(int x, int y, int length, const QColor& color);  // a horizontal run
    void ThinLine(int x1, int y1, int x2, int y2, const QColor& color);
    void WideLine(int x1, int y1, int x2, int y2);

    QPainter& painter_;
    Pen pen_;
    GlyColor brush_ = 0xFFFFFF;
    GlyColor text_ = 0;
    bool transparent_ = false;
    QPoint cur_;
    struct FontEntry { platform::LogFont spec; QFont font; qreal ascent; };
    QList<FontEntry> fonts_;  // a handful at most per sample
};

} // namespace moxlib
