/*
 * Pure arithmetic behind the resizable-dialog layout, working only on its arguments and keeping no
 * state of its own. ComputeCoefficients turns a control's flags, the caller's coefficient pairs
 * and the design rectangles into four factors. LayoutRect then applies those factors to the
 * window's size change to place the control relative to its design rectangle. The remaining
 * helpers keep a window or a dragged rectangle at its minimum size, test centres against
 * containers, write and read the six-number placement text, build profile entry names, swap
 * standard-button captions and convert dialog units to pixels.
 */
#include "tessel/layout/ResizeMath.h"

#include <cmath>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace tessel {

const char* const kPlacementSection = "Окна диалогов";

namespace {

// v truncated toward zero, kept inside the int range.
int T(double v)
{
    // NaN becomes 0 and values beyond the int range saturate, so 3e9 gives INT_MAX instead of an
    // undefined cast.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    // Truncation toward zero makes -2.5 give -2 and 2.5 give 2, so opposite halves of an odd
    // change lose one pixel between them.
    return static_cast<int>(std::trunc(v));
}

// Saturates the long long edge sums of LayoutRect back into int.
int Clamp(long long v)
{
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// One component: the given value, else the proportional default, else the
// plain flag default.
double Component(double given, bool givenCounts, int flags, int flag, int propFlag,
                 int designMeasure, int windowMeasure)
{
    // The caller decides what counts as given: move components only when positive, size components
    // when non-zero, so a negative size factor is used as it is but a negative move factor falls
    // back to the flags.
    if (givenCounts) return given;
    // Proportional default, e.g. a centre at 150 in a window 300 wide gives 0.5, so the control
    // moves half of dx; a zero-sized window gives 0.
    if ((flags & flag) && (flags & propFlag))
        return windowMeasure != 0 ? static_cast<double>(designMeasure) / windowMeasure : 0.0;
    return (flags & flag) ? 1.0 : 0.0;
}

} // namespace

Coefficients ComputeCoefficients(int flags, CR_Coff move, CR_Coff size,
                                 const Rect& control, const Rect& window)
{
    const int W = window.Width();
    const int H = window.Height();
    Coefficients c;
    // Move proportions use the control's centre, by integer halving of the edge sum.
    c.moveX = Component(move.x, move.x > 0, flags, CR_MOVE_X, CR_MOVE_X_PROP,
                        (control.left + control.right) / 2, W);
    c.moveY = Component(move.y, move.y > 0, flags, CR_MOVE_Y, CR_MOVE_Y_PROP,
                        (control.top + control.bottom) / 2, H);
    // Size proportions use the extent, e.g. a width of 100 in a window 400 wide gives 0.25 of dx.
    c.sizeX = Component(size.x, size.x != 0, flags, CR_SIZE_X, CR_SIZE_X_PROP,
                        control.right - control.left, W);
    c.sizeY = Component(size.y, size.y != 0, flags, CR_SIZE_Y, CR_SIZE_Y_PROP,
                        control.bottom - control.top, H);
    return c;
}

Rect LayoutRect(const Rect& d, int flags, const Coefficients& c, int dx, int dy)
{
    // Both edges get the same truncated shift, so moving never changes the width, and starting
    // from the design rectangle keeps truncation from piling up over passes.
    long long left = d.left + static_cast<long long>(T(dx * c.moveX));
    long long right = d.right + static_cast<long long>(T(dx * c.moveX));
    // CR_GROW_LEFT wins over CR_GROW_RIGHT, and either counts only together with CR_SIZE_X.
    if ((flags & CR_SIZE_X) && (flags & CR_GROW_LEFT))
        left -= T(dx * c.sizeX);
    else if ((flags & CR_SIZE_X) && (flags & CR_GROW_RIGHT))
        right += T(dx * c.sizeX);
    else {
        // Otherwise growth is split around the centre: dx 10 with sizeX 1 moves left by -5 and
        // right by +5, while dx 5 gives -2 and +2, losing a pixel; with sizeX 0 nothing changes.
        left += T(dx * (c.sizeX * -0.5));
        right += T(dx * (c.sizeX * 0.5));
    }

    long long top = d.top + static_cast<long long>(T(dy * c.moveY));
    long long bottom = d.bottom + static_cast<long long>(T(dy * c.moveY));
    if ((flags & CR_SIZE_Y) && (flags & CR_GROW_UP))
        top -= T(dy * c.sizeY);
    else if ((flags & CR_SIZE_Y) && (flags & CR_GROW_DOWN))
        bottom += T(dy * c.sizeY);
    else {
        top += T(dy * (c.sizeY * -0.5));
        bottom += T(dy * (c.sizeY * 0.5));
    }
    return Rect{Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
}

bool CentreInside(const Rect& child, const Rect& container)
{
    // Sums in long long so that edges near the int limits cannot overflow before halving.
    const long long cx = (static_cast<long long>(child.left) + child.right) / 2;
    const long long cy = (static_cast<long long>(child.top) + child.bottom) / 2;
    // Half-open test: a centre on the container's right or bottom edge is outside.
    return cx >= container.left && cx < container.right && cy >= container.top &&
           cy < container.bottom;
}

bool IsPlausiblePosition(const Rect& r)
{
    return r.left >= kMinimisedLimit && r.top >= kMinimisedLimit;
}

MinimumFix FixToMinimum(const Rect& current, const Rect& last, Size minimum)
{
    MinimumFix fix{current, false, false};
    Rect& r = fix.rect;
    // Example: minimum height 200, rect top 50 bottom 200, last bottom 200: the bottom stayed, so
    // top becomes 0 and moved is set.
    if (r.Height() < minimum.cy) {
        fix.corrected = true;
        if (r.bottom == last.bottom) {  // the top edge was dragged
            r.top = r.bottom - minimum.cy;
            fix.moved = true;
        } else {
            r.bottom = r.top + minimum.cy;
        }
    }
    // Width is checked after height and by itself; either correction alone sets corrected.
    if (r.Width() < minimum.cx) {
        fix.corrected = true;
        if (r.right == last.right) {  // the left edge was dragged
            r.left = r.right - minimum.cx;
            fix.moved = true;
        } else {
            r.right = r.left + minimum.cx;
        }
    }
    return fix;
}

bool FixSizingRect(unsigned edge, Rect& rect, Size minimum)
{
    bool changed = false;
    if (rect.Height() < minimum.cy) {
        // Only bottom-edge drags extend the bottom; every other edge, including pure left or right
        // drags, pushes the top up.
        if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
            rect.bottom = rect.top + minimum.cy;
        else
            rect.top = rect.bottom - minimum.cy;
        changed = true;
    }
    if (rect.Width() < minimum.cx) {
        // Only right-edge drags extend the right; all other edges pull the left edge out.
        if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
            rect.right = rect.left + minimum.cx;
        else
            rect.left = rect.right - minimum.cx;
        changed = true;
    }
    return changed;
}

QString FormatPlacement(const Rect& r, Size m)
{
    return QString::asprintf("%ld %ld %ld %ld %ld %ld", long(r.left), long(r.top), long(r.right),
                             long(r.bottom), long(m.cx), long(m.cy));
}

Placement ParsePlacement(const QString& text, const Rect& design, Size designMinimum)
{
    // Read up to six decimal numbers separated by white space, as the
    // format "%ld %ld %ld %ld %ld %ld" does; stop at the first non-number.
    const std::string s = text.toStdString();
    long long v[6] = {};
    int n = 0;
    bool inRange = true;
    std::size_t i = 0;
    // Stops after six numbers, at the end of the text, or at a token with no digit after its
    // optional sign.
    while (n < 6) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
        if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) break;
        long long value = 0;
        for (; j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++j) {
            // Digits beyond 10^10 are dropped, so a long digit run cannot overflow long long yet
            // still lands outside int and marks the entry damaged.
            if (value < 10000000000LL) value = value * 10 + (s[j] - '0');
        }
        value = negative ? -value : value;
        // One out-of-range number rejects the whole entry, whatever the count read.
        if (value < INT_MIN || value > INT_MAX) inRange = false;
        v[n++] = value;
        i = j;
    }

    Placement p{design, designMinimum};
    if (!inRange) return p;  // numbers no window can have: damaged entry
    // Only four or six numbers are taken; five or fewer than four keep the design values.
    if (n == 6 || n == 4) {
        p.rect = Rect{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
        if (n == 6) {
            // A negative or huge minimum would pin the window to an absurd size.
            const bool sane = v[4] >= 0 && v[4] <= 32767 && v[5] >= 0 && v[5] <= 32767;
            // An insane minimum keeps the design minimum, while the rectangle read alongside it is
            // still used.
            if (sane) p.minimum = Size{int(v[4]), int(v[5])};
        }
    }
    const Rect& r = p.rect;
    // A minimised position or an empty or inverted rectangle falls back to the design rectangle,
    // but a minimum already read stays.
    if (r.left < kMinimisedLimit || r.top < kMinimisedLimit || r.left >= r.right ||
        r.top >= r.bottom)
        p.rect = design;
    return p;
}

QString ProfileEntryName(std::uint32_t key, const QString& caption)
{
    const QString text = caption.isEmpty() ? QStringLiteral("Диалог с изменяемым размером окна")
                                           : caption;
    // The key is printed as eight upper-case hex digits, e.g. key 0xABCD gives "0x0000ABCD - "
    // before the caption.
    return QString::asprintf("0x%08X", static_cast<unsigned>(key)) + QStringLiteral(" - ") + text;
}

QString TranslateCaption(const QString& caption, const QString& keywords,
                         const QString& replacement, bool translate)
{
    QString probe = caption;
    // "&OK" is probed as "ok"; the lookup is substring containment, so a probe matching only part
    // of a keyword also counts.
    if (translate) probe = probe.toLower().remove(QLatin1Char('&'));
    // An empty caption "occurs" in every text; a button without caption keeps it.
    if (probe.isEmpty() || !keywords.contains(probe)) return caption;
    return replacement;
}

int MulDiv(int number, int numerator, int denominator)
{
    // A zero denominator returns -1 instead of dividing.
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long q = denominator;
    const bool negative = (p < 0) != (q < 0);
    p = std::llabs(p);
    q = std::llabs(q);
    // Example: 7 * 6 / 4 = 10.5, and (42 + 2) / 4 gives 11; the negative case gives -11.
    const long long r = (p + q / 2) / q;  // half away from zero
    return Clamp(negative ? -r : r);
}

// Example with x = 6: dx 10 and cx 20 give left 60 / 4 = 15 and right 180 / 4 = 45.
Rect DialogBaseUnits::ToPixels(int dx, int dy, int cx, int cy) const
{
    // Edges are converted one by one, so controls that touch in dialog units
    // touch in pixels.
    return Rect{MulDiv(dx, x, 4), MulDiv(dy, y, 8), MulDiv(dx + cx, x, 4), MulDiv(dy + cy, y, 8)};
}

} // namespace tessel
