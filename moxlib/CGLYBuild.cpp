/*
 * Paints a preview sample of one symbol-library sign onto a QPainter and can copy the painted area
 * to the clipboard as an image. DrawSign restarts the random generator, uppercases the sign type,
 * paints a white background and then hands off to the line, area, marker or composite layer loop.
 * Each layer loop reads layers 1 to count through the virtual query and Read methods and passes
 * one record at a time to a Draw…Record method. Line and area records call back into marker
 * drawing, and horizontal hatching into line drawing, so all of them share one GlyDC; KeepTools
 * puts its pen and brush back after each step. Because seed_ is shared, the jitter and random
 * turns depend on the order things are drawn in.
 */
#include "moxlib/CGLYBuild.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using moxlib::GlyColor;
using moxlib::GlyDC;
using moxlib::GlyHandle;
using moxlib::GlyRgb;

namespace {
// Pixel lengths beyond a million are held there: nothing a sample shows
// depends on them, and sums of a few of them stay far inside int.
constexpr int kMaxPixels = 1000000;
// Patterns and fills start at most this far left of or above the picture;
// whole periods before that cannot show and are skipped.
constexpr std::int64_t kMargin = 2 * 4096;
} // namespace

namespace moxlib {

// Truncates toward zero before clamping, so 25 hundredths gives 2 pixels and −25 gives −2.
int HundredthsToLinePixels(int hundredths)
{
    return std::clamp(static_cast<int>(hundredths * 0.1), -kMaxPixels, kMaxPixels);
}

// Half the line scale: 25 hundredths gives 1 pixel (1.25 truncated), 39 gives 1, 40 gives 2.
int HundredthsToMarkerPixels(int hundredths)
{
    return std::clamp(static_cast<int>(hundredths * 0.05), -kMaxPixels, kMaxPixels);
}

} // namespace moxlib

namespace {

GlyColor ColourOf(int r, int g, int b) { return GlyRgb(r, g, b); }

// The first of start, start + step, start + 2·step, … that is at least `low`
// (start itself when it already is); step > 0.
std::int64_t SkipTo(std::int64_t start, std::int64_t step, std::int64_t low)
{
    // A start already at or past the bound is returned unchanged, even when it is far to the
    // right.
    if (start >= low) return start;
    // Moves forward by the whole steps that fit in low − start, so the result is at most low and
    // less than one step below it. Example: start −100000, step 300, low −8492 gives 91508 / 300 =
    // 305 steps and a result of −8500.
    return start + ((low - start) / step) * step;
}

// Holds positions within half the int range, so the small sums callers form from a clipped value
// (p − 1, p + h, Y + 1) cannot overflow int.
int Clip(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

// Puts the pen and brush back when a drawing step ends.
class KeepTools {
public:
    // Captures the pen and brush in effect now. Nested steps, such as a marker drawn inside a line
    // pattern, each restore their own pair in reverse order.
    explicit KeepTools(GlyDC& dc) : dc_(dc), pen_(dc.CurrentPen()), brush_(dc.CurrentBrush()) {}
    ~KeepTools()
    {
        dc_.SelectPen(pen_);
        dc_.SelectBrush(brush_);
    }

private:
    GlyDC& dc_;
    GlyDC::Pen pen_;
    GlyColor brush_;
};

} // namespace

void tagAREADATA::SetFlags(const std::string& flags)
{
    // A flag text shorter than the position leaves that flag false. Example: "00110" sets jitter
    // and spin but not wallpaper.
    auto set = [&](std::size_t pos) { return flags.size() > pos && flags[pos] == '1'; };
    jitter = set(2);
    spin = set(3);
    wallpaper = set(4);
}

// Leaves catalog_ and core_ null, so such a painter gets everything it draws from its overrides of
// the query and Read methods.
CGLYBuild::CGLYBuild(NoEngine) {}

// Linear congruential step on the shared seed_. From the restart state 1 the next seed is 1 ·
// 214013 + 2531011 = 2745024, and the first value returned is 2745024 >> 16 = 41.
int CGLYBuild::Random()
{
    // The run-time library's generator: 0 … 32767, starting from state 1.
    seed_ = seed_ * 214013u + 2531011u;
    return static_cast<int>((seed_ >> 16) & 0x7FFF);
}

void CGLYBuild::DrawSample(QPainter& dc, int index, int cx, int cy)
{
    // The catalogue index is first turned into the sign's code through ItemId; after that it takes
    // the same path as DrawSymbolSample.
    DrawSign(dc, ItemId(index), cx, cy);
    CopyToClipboard(dc, cx, cy);
}

void CGLYBuild::DrawSymbolSample(QPainter& dc, int code, int cx, int cy, bool toClipboard)
{
    DrawSign(dc, code, cx, cy);
    if (toClipboard) CopyToClipboard(dc, cx, cy);
}

void CGLYBuild::DrawSign(QPainter& painter, int code, int cx, int cy)
{
    // Restarting first makes every jittered position and random turn in this sample come out the
    // same on each drawing.
    RestartRandom();
    GlyDC dc(painter);
    // Uppercasing lets "pen", "Pen" and "PEN" reach the same branch. A type matching none of the
    // four branches leaves only the white background.
    std::string type = SymbolType(code);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const GlyHandle symbol = Symbol(code);

    // White background; the black border shows along the right and bottom.
    {
        KeepTools keep(dc);
        dc.SelectBrush(GlyRgb(255, 255, 255));
        dc.SelectPen({0, 1});
        // The pen is colour 0 at width 1. The rectangle starts one pixel outside the top-left
        // corner.
        dc.Rectangle(-1, -1, cx - 1, cy - 1);
    }
    if (type == "PEN")
        DrawLineLayers(dc, symbol, cx, cy, cy / 2, 0);
    else if (type == "FILL")
        DrawAreaLayers(dc, symbol, cx, cy);
    else if (type == "MARKER")
        DrawMarkerLayers(dc, symbol, 0, -1, -1, 0, 0, true, true, cx, cy, false);
    else if (type == "COMPOSITE")
        DrawComposite(dc, code, cx, cy);
}

void CGLYBuild::CopyToClipboard(QPainter& painter, int cx, int cy)
{
    // Returns without copying when the area is empty or the process has no GUI application,
    // because the clipboard needs one.
    if (cx <= 0 || cy <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Mapping the origin through the painter's transform copies the part of the device that was
    // actually painted when the painter was translated.
    const QPoint origin = painter.transform().map(QPoint(0, 0));
    const QRect area(origin, QSize(cx, cy));
    QImage picture;
    QPaintDevice* device = painter.device();
    if (!device) return;
    // Only image and pixmap devices can be read back. For a widget, printer or any other device
    // nothing is copied.
    if (device->devType() == QInternal::Image)
        picture = static_cast<QImage*>(device)->copy(area);
    else if (device->devType() == QInternal::Pixmap)
        picture = static_cast<QPixmap*>(device)->copy(area).toImage();
    if (picture.isNull()) return;
    QGuiApplication::clipboard()->setImage(picture);
}

// ---------------------------------------------------------------- layers

void CGLYBuild::DrawLineLayers(GlyDC& dc, GlyHandle symbol, int cx, int cy, int y, int x0)
{
    // Layer numbers start at 1. A count of 0 or less draws nothing for lines, areas and outlines.
    const int count = Layers(symbol);
    for (int n = 1; n <= count; ++n) {
        tagLINEDATA d;
        const GlyHandle layer = SymbolLayer(symbol, n);
        ReadLine(layer, d);
        // The pen marker is looked up only when the pattern contains element '4'; otherwise 0 is
        // passed, and DrawLineRecord uses it only for that element.
        const GlyHandle penMarker = d.TEMPLT.find('4') != std::string::npos ? PenMarker(layer) : 0;
        DrawLineRecord(dc, d, penMarker, cx, cy, y, x0);
    }
}

// Reads the same line records as DrawLineLayers but draws them as a framed outline, with no begin,
// end or pen markers.
void CGLYBuild::DrawOutlineLayers(GlyDC& dc, GlyHandle symbol, int cx, int cy, int y, int x0)
{
    const int count = Layers(symbol);
    for (int n = 1; n <= count; ++n) {
        tagLINEDATA d;
        ReadLine(SymbolLayer(symbol, n), d);
        DrawOutlineRecord(dc, d, cx, cy, y, x0);
    }
}

void CGLYBuild::DrawAreaLayers(GlyDC& dc, GlyHandle symbol, int cx, int cy)
{
    const int count = Layers(symbol);
    for (int n = 1; n <= count; ++n) {
        tagAREADATA a;
        ReadArea(SymbolLayer(symbol, n), a);
        DrawAreaRecord(dc, a, cx, cy);
    }
}

void CGLYBuild::DrawMarkerLayers(GlyDC& dc, GlyHandle symbol, GlyColor colour, int x, int y, int w, int h,
                                 bool centreX, bool centreY, int aw, int ah, bool randomTurn)
{
    const int count = Layers(symbol);
    // A symbol with no layers still shows as a dot, so a marker with a missing symbol remains
    // visible in a grid or pattern.
    if (count <= 0) {
        KeepTools keep(dc);
        dc.SelectPen({colour, 1});
        dc.Rectangle(x - 1, y - 1, x + 1, y + 1);
        return;
    }
    for (int n = 1; n <= count; ++n) {
        tagMARKERDATA m;
        ReadMarker(SymbolLayer(symbol, n), m);
        DrawMarkerRecord(dc, m, colour, x, y, w, h, centreX, centreY, aw, ah, randomTurn);
    }
}

// Called with the sign's code rather than a handle, because ReadComposite works from the code.
void CGLYBuild::DrawComposite(GlyDC& dc, int code, int cx, int cy)
{
    tagCOMPOSITEDATA k;
    ReadComposite(code, k);
    // The outline's own layer count only decides whether an outline is
    // drawn; the layers drawn are the sign's.
    if (k.outlineLayers > 0) DrawOutlineLayers(dc, Symbol(code), cx, cy, 0, 0);
    // The fill is painted after the outline, so where the two overlap the fill covers it.
    if (k.fillLayers > 0) DrawAreaLayers(dc, k.fill, cx, cy);
}

int CGLYBuild::MarkerExtent(GlyHandle symbol)
{
    const int count = Layers(symbol);
    // Starts at the 2-pixel size of the no-layer dot. Width is halved the same way as in
    // DrawMarkerRecord, so the result matches the size the markers are drawn at.
    int extent = 2;
    for (int n = 1; n <= count; ++n) {
        tagMARKERDATA m;
        ReadMarker(SymbolLayer(symbol, n), m);
        extent = std::max({extent, std::abs((m.b3 - m.b1) / 2), std::abs(m.b4 - m.b2)});
    }
    // The cap keeps extent plus a period, used as a margin by the area grids, inside the 64-bit
    // range with room to spare.
    return std::min(extent, kMaxPixels);
}

// ---------------------------------------------------------------- lines

namespace {

// How far one pass over a line pattern moves the pen.
std::int64_t LinePassAdvance(const tagLINEDATA& d)
{
    // Must move the same way as the element switch in DrawLineRecord, or FirstPass would skip to a
    // phase that does not match the drawn pattern. Example: "10" with DASH 5 and GAP 3 gives 6 + 3
    // = 9.
    std::int64_t a = 0;
    for (char c : d.TEMPLT) {
        switch (c) {
        case '0': a += d.GAP; break;
        case '1': a += std::int64_t(d.DASH) + 1; break;
        case '2': a += 1; break;
        // Elements '3', '5' and '6' draw without moving the pen, so they add nothing here.
        case '4': a += d.DASH; break;
        default: break;
        }
    }
    return a;
}

// Only '0' and '1' move the pen in the outline loop; a dot '2' stays in place there, unlike in the
// line loop.
std::int64_t OutlinePassAdvance(const tagLINEDATA& d)
{
    std::int64_t a = 0;
    for (char c : d.TEMPLT) {
        if (c == '0') a += d.GAP;
        else if (c == '1') a += std::int64_t(d.DASH) + 1;
    }
    return a;
}

// Where the pattern's passes start: at x0 + DELAY + 1, less the whole passes
// that end far left of the picture and so show nothing.
std::int64_t FirstPass(const tagLINEDATA& d, int x0, std::int64_t advance)
{
    // Example: x0 0 and DELAY 4 put the first pass at 5.
    const std::int64_t pos = std::int64_t(x0) + d.DELAY + 1;
    // With no forward movement nothing can be skipped; the drawing loop then draws that single
    // pass and stops.
    if (advance <= 0) return pos;
    // The bound leaves one pass plus a dash length of slack left of the margin, so a dash that
    // starts off-picture but reaches into it is still drawn.
    return SkipTo(pos, advance, -kMargin - advance - std::abs(std::int64_t(d.DASH)));
}

} // namespace

void CGLYBuild::DrawLineRecord(GlyDC& dc, const tagLINEDATA& d, GlyHandle penMarker, int cx, int cy, int y,
                               int x0)
{
    (void)cy;
    // Markers are centred on the base line y, before the line's own OFFSET is applied, at the
    // begin offset before x0 and the end offset past the right edge less 2.
    if (d.hasBeginMarker)
        DrawMarkerLayers(dc, d.beginMarker, 0, Clip(std::int64_t(x0) - d.beginOffset), y, 0, 0, true, true, 0, 0,
                         false);
    if (d.hasEndMarker)
        DrawMarkerLayers(dc, d.endMarker, 0, Clip(std::int64_t(d.endOffset) + cx + x0 - 2), y, 0, 0, true, true, 0,
                         0, false);

    KeepTools keep(dc);
    const GlyColor colour = ColourOf(d.red, d.green, d.blue);
    const int Y = Clip(std::int64_t(y) + d.OFFSET);
    // A solid line ignores the pattern and DELAY and spans the full width at the offset height.
    if (d.STYLE == 0) {
        dc.SelectBrush(GlyRgb(255, 255, 255));
        dc.SelectPen({colour, d.WIDTH});
        dc.Segment(0, Y, cx, Y);
        return;
    }
    dc.SelectPen({colour, d.WIDTH});
    // pos stays 64-bit through the pass so long patterns cannot overflow; it is clipped to int
    // only where a segment is drawn.
    std::int64_t pos = FirstPass(d, x0, LinePassAdvance(d));
    // Half the dash, used by the diagonal elements, so their centre stays on the line.
    const int h = d.DASH / 2;
    while (pos < cx) {
        const std::int64_t passStart = pos;
        for (char c : d.TEMPLT) {
            const int p = Clip(pos);
            switch (c) {
            case '0': pos += d.GAP; break;
            case '1':
                // A dash covers DASH pixels and the pen then moves DASH + 1, leaving one pixel
                // before the next element.
                dc.Segment(p, Y, Clip(pos + d.DASH), Y);
                pos += std::int64_t(d.DASH) + 1;
                break;
            case '2':
                dc.Rectangle(p - 1, Y - 1, p + 1, Y + 1);
                pos += 1;
                break;
            // A vertical tick hangs DASH pixels below the line without moving the pen; a negative
            // DASH makes it point up.
            case '3': dc.Segment(p, Y, p, Clip(std::int64_t(Y) + d.DASH)); break;
            case '4':
                DrawMarkerLayers(dc, penMarker, 0, p, Y, 0, 0, true, true, 0, 0, false);
                pos += d.DASH;
                break;
            // '5' and '6' draw diagonals through the current point, rising and falling
            // respectively when DASH is positive.
            case '5': dc.Segment(p - h, Y + h, p + h, Clip(std::int64_t(Y) + h - d.DASH)); break;
            case '6': dc.Segment(p - h, Y - h, p + h, Clip(std::int64_t(Y) - h + d.DASH)); break;
            default: break;
            }
        }
        // A pass that does not move the pen on is drawn once.
        if (pos <= passStart) break;
    }
}

// Draws the pattern along two horizontal lines, one at y 10 and one 10 pixels above the bottom
// plus OFFSET, standing for the edges of an area.
void CGLYBuild::DrawOutlineRecord(GlyDC& dc, const tagLINEDATA& d, int cx, int cy, int y, int x0)
{
    (void)y;
    KeepTools keep(dc);
    const GlyColor colour = ColourOf(d.red, d.green, d.blue);
    if (d.STYLE == 0) {
        dc.SelectBrush(GlyRgb(255, 255, 255));
        dc.SelectPen({colour, d.WIDTH});
        // The solid case is a closed frame 7 pixels inside the picture; the fifth point repeats
        // the first to close it.
        const QPoint frame[] = {{7, 7}, {cx - 7, 7}, {cx - 7, cy - 7}, {7, cy - 7}, {7, 7}};
        dc.Polyline(frame, 5);
        return;
    }
    dc.SelectPen({colour, d.WIDTH});
    // Only the bottom line takes OFFSET; the top line always stays at y 10.
    const int Yb = Clip(std::int64_t(d.OFFSET) + cy - 10);
    std::int64_t pos = FirstPass(d, x0, OutlinePassAdvance(d));
    while (pos < cx) {
        const std::int64_t passStart = pos;
        for (char c : d.TEMPLT) {
            const int p = Clip(pos);
            switch (c) {
            case '0': pos += d.GAP; break;
            case '1':
                dc.Segment(p, Yb, Clip(pos + d.DASH), Yb);
                // Each dash is drawn twice, at the same x on the bottom and top lines.
                dc.Segment(p, 10, Clip(pos + d.DASH), 10);
                pos += std::int64_t(d.DASH) + 1;
                break;
            case '2':
                dc.Rectangle(p - 1, Yb - 1, p + 1, Yb + 1);
                dc.Rectangle(p - 1, 9, p + 1, 11);
                break;
            // Both ticks start from the bottom line, one going down and one going up, each DASH +
            // 1 long.
            case '3':
                dc.Segment(p, Yb, p, Clip(std::int64_t(Yb) + d.DASH + 1));
                dc.Segment(p, Yb, p, Clip(std::int64_t(Yb) - d.DASH - 1));
                break;
            default: break;
            }
        }
        // Also ends the loop when a negative GAP moves the pen backwards, so a damaged pattern
        // cannot loop forever.
        if (pos <= passStart) break;
    }
}

// ---------------------------------------------------------------- areas

void CGLYBuild::DrawAreaRecord(GlyDC& dc, const tagAREADATA& a, int cx, int cy)
{
    KeepTools keep(dc);
    const GlyColor colour = ColourOf(a.red, a.green, a.blue);
    // Periods are widened to 64 bits, so the loop sums and margins cannot overflow int.
    const std::int64_t px = a.periodX, py = a.periodY;

    // Places a value between base and base + step according to the next random number. Example:
    // base 20, step 20, draw 16383 gives about 29.99, truncated to 29.
    auto jittered = [this](std::int64_t base, std::int64_t step) {
        const int r = Random();
        return Clip(static_cast<std::int64_t>(r / 32767.0 * double(step) + double(base)));
    };
    // randomTurn follows the spin flag, so each spun marker takes one more random number after any
    // jitter draw.
    auto marker = [&](std::int64_t x, int y) {
        DrawMarkerLayers(dc, a.fillMarker, colour, Clip(x), y, 0, 0, true, true, 0, 0, a.spin);
    };

    switch (a.type) {
    case 0: {  // markers on a rectangular grid
        // A period of zero or less would never advance the loops, so the fill is left out.
        if (px <= 0 || py <= 0) return;
        // The margin lets markers whose centre lies above or left of the picture, or that jitter
        // can move into it, still be drawn.
        const std::int64_t margin = MarkerExtent(a.fillMarker) + py;
        // Rows are drawn top to bottom and markers left to right, so random numbers are taken in
        // that order; changing the loop order changes a jittered sample.
        for (std::int64_t y = SkipTo(a.offsetY, py, -margin); y < cy; y += py) {
            for (std::int64_t x = SkipTo(a.offsetX, px, -margin); x < cx; x += px)
                marker(x, a.jitter ? jittered(y - py, py) : Clip(y));
        }
        return;
    }
    case 1: {  // markers on a chessboard grid
        // By default chessboard rows are half a period apart, so every other row lines up; with
        // wallpaper they are a full period apart.
        const std::int64_t rowStep = a.wallpaper ? py : py / 2;
        const std::int64_t half = px / 2;
        // Checked after the halving, so a periodY of 1 without wallpaper gives a row step of 0 and
        // the fill is left out.
        if (px <= 0 || rowStep <= 0) return;
        const std::int64_t margin = MarkerExtent(a.fillMarker) + rowStep + px;
        const std::int64_t y0 = SkipTo(a.offsetY, rowStep, -margin);
        // The row number counts from offsetY and is zero or negative here. −1 % 2 is −1 in C++,
        // which is still odd, so the alternation holds above the offset.
        std::int64_t row = (y0 - a.offsetY) / rowStep;
        for (std::int64_t y = y0; y < cy; y += rowStep, ++row) {
            const bool odd = row % 2 != 0;
            // Without jitter, odd rows are shifted half a period from offsetX. With jitter the
            // shift goes to even rows and offsetX is not used.
            std::int64_t x = a.jitter ? (odd ? 0 : half) : a.offsetX + (odd ? half : 0);
            for (x = SkipTo(x, px, -margin); x < cx; x += px)
                marker(x, a.jitter ? jittered(y - rowStep, rowStep) : Clip(y));
        }
        return;
    }
    case 2: {  // vertical hatching
        if (px <= 0) return;
        dc.SelectPen({colour, a.WIDTH});
        // Vertical lines run from offsetY down to the bottom edge at every period across the
        // width.
        for (std::int64_t x = SkipTo(a.offsetX, px, -kMargin); x < cx; x += px)
            dc.Segment(Clip(x), a.offsetY, Clip(x), cy);
        return;
    }
    case 3: {  // horizontal hatching, with a line symbol when there is one
        if (py <= 0) return;
        // With a line symbol, each row is drawn as that symbol's layers at height y, with the
        // pattern phase starting at offsetX.
        if (Layers(a.fillLine) >= 1) {
            for (std::int64_t y = SkipTo(a.offsetY, py, -kMargin); y < cy; y += py)
                DrawLineLayers(dc, a.fillLine, cx, cy, Clip(y), a.offsetX);
            return;
        }
        dc.SelectPen({colour, a.WIDTH});
        for (std::int64_t y = SkipTo(a.offsetY, py, -kMargin); y < cy; y += py)
            dc.Segment(a.offsetX, Clip(y), cx, Clip(y));
        return;
    }
    case 4: {  // hatching at 45°, from the corner
        if (px <= 0) return;
        dc.SelectPen({colour, a.WIDTH});
        // Each line runs from (s, 0) down to (s − cy, cy). s runs to cx + cy so lines starting
        // past the right edge still cross the bottom-right corner. The offsets are not used.
        for (std::int64_t s = 0, t = -std::int64_t(cy); s < std::int64_t(cx) + cy; s += px, t += px)
            dc.Segment(Clip(s), 0, Clip(t), cy);
        return;
    }
    case 5: {  // hatching at 135°
        if (px <= 0) return;
        dc.SelectPen({colour, a.WIDTH});
        // Starting at −cy lets the lines from (x, 0) to (x + cy, cy) cover the bottom-left corner
        // too.
        for (std::int64_t x = -std::int64_t(cy); x < cx; x += px) dc.Segment(Clip(x), 0, Clip(x + cy), cy);
        return;
    }
    case 6:  // solid fill
        dc.SelectBrush(colour);
        // The rectangle's border is drawn with pen colour 0, width 1, around the fill.
        dc.SelectPen({0, 1});
        dc.Rectangle(0, 0, cx, cy);
        return;
    // Fill types 7 to 9, and any other value, take no pen and draw nothing.
    default:  // transparent, raster and metafile fills show nothing
        return;
    }
}

// ---------------------------------------------------------------- markers

void CGLYBuild::DrawMarkerRecord(GlyDC& dc, const tagMARKERDATA& m, GlyColor colour, int x, int y, int w, int h,
                                 bool centreX, bool centreY, int aw, int ah, bool randomTurn)
{
    // Width is half the box width, as in MarkerExtent. Example: b1 0, b3 20 gives 10.
    int fw = std::abs((m.b3 - m.b1) / 2);
    int fh = std::abs(m.b4 - m.b2);
    // Nonzero w or h passed in override the box.
    if (w != 0) fw = w;
    if (h != 0) fh = h;
    // Forced to at least 1, because a zero height or width in a logical font does not ask for a
    // small size.
    if (fw == 0) fw = 1;
    if (fh == 0) fh = 1;

    platform::LogFont font;
    // The height and width are set directly in pixels, with no conversion from points.
    font.lfHeight = fh;
    font.lfWidth = fw;
    font.lfWeight = 200;
    font.lfCharSet = platform::ANSI_CHARSET;
    font.lfQuality = 2;  // proof
    font.lfPitchAndFamily = 0x12;  // variable pitch, roman family
    font.SetFaceName(m.face);      // at most 31 bytes
    if (m.rotated) {
        // Escapement is in tenths of a degree, so 900 is a quarter turn. Height and width swap so
        // the turned character keeps the box's proportions.
        font.lfEscapement = font.lfOrientation = 900;
        font.lfHeight = fw;
        font.lfWidth = fh;
    }
    // Replaces any quarter turn with a whole-degree angle. Example: a draw of 41 gives 410, which
    // is 41°.
    if (randomTurn) font.lfEscapement = font.lfOrientation = (Random() % 360) * 10;

    // −1 is taken as no position and becomes 0 before any centring.
    int x0 = x == -1 ? 0 : x;
    int y0 = y == -1 ? 0 : y;
    // Centring on the area uses its middle, otherwise the given point. Example: aw 160, fw 20
    // gives 80 − 10 = 70.
    if (centreX) x0 = (aw != 0 ? aw / 2 : x0) - fw / 2;
    if (centreY) y0 = (ah != 0 ? ah / 2 : y0) - fh / 2;

    // A nonzero colour passed in, such as an area fill's colour, replaces the marker's own.
    const GlyColor previous = dc.SetTextColor(colour != 0 ? colour : ColourOf(m.red, m.green, m.blue));
    dc.SetBkTransparent(true);
    // The character number is a UTF-16 code unit of the face; a lone
    // surrogate or 0 draws nothing.
    const char32_t ch = static_cast<char32_t>(m.character & 0xFFFF);
    if (ch != 0 && (ch < 0xD800 || ch > 0xDFFF)) dc.TextOut(x0, y0, ch, font);
    // Transparency is switched off and the text colour set to 0 after every marker, whatever was
    // in effect before.
    dc.SetBkTransparent(false);
    dc.SetTextColor(0);
    (void)previous;
}
