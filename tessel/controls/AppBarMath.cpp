/*
 * Computes the geometry of a desktop toolbar without any window: the edge a drag point proposes,
 * the docked and auto-hide rectangles, slide frames, the size snapped to increments, the float
 * drag outline, the taskbar-following settings and the hit test of a docked bar. The inputs are
 * the virtual screen, monitor rectangles and system metrics. No function keeps state between
 * calls; AppBarAutohideRect writes its answer through its rect parameter. The states 0 to 3 are
 * edges and IsEdge gates every edge-specific branch, so floating or unregistered states fall
 * through to defaults.
 */
#include "tessel/controls/AppBarMath.h"

#include "platform/appbarshell.h"

#include <cstdlib>

namespace tessel {

unsigned AppBarEdgeFromPoint(unsigned flags, Point pt, const Rect& v, const AppBarMetrics& m)
{
    // Held as long long because the direction test multiplies an offset by a whole screen
    // dimension.
    const long long W = v.Width();
    const long long H = v.Height();
    const bool leftRight = flags & ABF_ALLOWLEFTRIGHT;
    const bool topBottom = flags & ABF_ALLOWTOPBOTTOM;
    if (flags & ABF_ALLOWFLOAT) {
        // The float zone is the virtual screen shrunk by one scroll-bar size on every side.
        const Rect inner{v.left + m.cxVScroll, v.top + m.cyHScroll, v.right - m.cxVScroll, v.bottom - m.cyHScroll};
        const bool inside = pt.x >= inner.left && pt.x < inner.right && pt.y >= inner.top && pt.y < inner.bottom;
        // A point inside the zone floats; so does any point when neither pair of edges is allowed,
        // since no edge could be returned.
        if (inside || (!leftRight && !topBottom)) return APPBAR_FLOAT;
    }
    const long long dx = pt.x - (v.left + v.Width() / 2);
    const long long dy = pt.y - (v.top + v.Height() / 2);
    // Compares |dy|/H with |dx|/W by cross-multiplying, so the choice follows the screen's aspect:
    // on a 2000x1000 screen a point 400 right and 199 below the centre gives 199*2000 = 398000 <=
    // 400*1000 = 400000 and takes the right edge. Equality goes to left/right.
    if (std::llabs(dy) * W <= std::llabs(dx) * H) {
        // Only the dominant direction decides, so a left/right point floats here even when
        // top/bottom is allowed.
        if (!leftRight) return APPBAR_FLOAT;
        return dx < 0 ? APPBAR_LEFT : APPBAR_RIGHT;
    }
    if (!topBottom) return APPBAR_FLOAT;
    return dy < 0 ? APPBAR_TOP : APPBAR_BOTTOM;
}

// Keeps the outer side of r on the monitor edge and moves the inner side dim away: r from 0 to
// 1920 on APPBAR_LEFT with dim 80 gets right 80. A non-edge state returns r unchanged.
Rect AppBarDockedRect(unsigned edge, Rect r, int dim)
{
    switch (edge) {
    case APPBAR_LEFT: r.right = r.left + dim; break;
    case APPBAR_TOP: r.bottom = r.top + dim; break;
    case APPBAR_RIGHT: r.left = r.right - dim; break;
    case APPBAR_BOTTOM: r.top = r.bottom - dim; break;
    default: break;
    }
    return r;
}

bool AppBarAutohideRect(unsigned state, bool autohide, bool show, const Rect& M, const AppBarMetrics& m,
                        Rect& rect)
{
    if (!IsEdge(state) || !autohide) return false;
    // A hidden bar keeps two borders on screen: with cxBorder 1, a bar 80 wide on a monitor whose
    // left is 0 gets left 0 + 2 - 80 = -78, so columns 0 and 1 stay visible.
    const int bx = 2 * m.cxBorder;
    const int by = 2 * m.cyBorder;
    const int w = rect.Width();
    const int h = rect.Height();
    switch (state) {
    case APPBAR_LEFT: rect.left = show ? M.left : M.left + bx - w; break;
    case APPBAR_TOP: rect.top = show ? M.top : M.top + by - h; break;
    case APPBAR_RIGHT: rect.left = show ? M.right - w : M.right - bx; break;
    // The default case is APPBAR_BOTTOM, the only edge left after IsEdge.
    default: rect.top = show ? M.bottom - h : M.bottom - by; break;
    }
    // Right and bottom are rebuilt from the saved w and h, so only the position changes.
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    return true;
}

Rect AppBarSlideStep(const Rect& from, const Rect& to, double f)
{
    // Each coordinate moves f of its way and the cast truncates toward zero: from 0 to 100 at f
    // 0.25 gives 25. f 0 yields from and f 1 yields to.
    auto edge = [f](int a, int b) { return static_cast<int>(a - f * (a - b)); };
    return Rect{edge(from.left, to.left), edge(from.top, to.top), edge(from.right, to.right),
                edge(from.bottom, to.bottom)};
}

Rect AppBarSizingRect(unsigned side, Rect rect, Size frame, Size inc)
{
    // Rounds to the nearest multiple, halves up: v 25 with step 10 gives (25+5)/10*10 = 30, and v
    // 24 gives 20.
    auto snap = [](int v, int step) { return step > 0 ? (v + step / 2) / step * step : v; };
    // The frame is removed before snapping and added back, so only the client part takes whole
    // increments.
    const int W = snap(rect.Width() - frame.cx, inc.cx) + frame.cx;
    const int H = snap(rect.Height() - frame.cy, inc.cy) + frame.cy;
    switch (side) {
    // Left sides keep the right edge fixed and right sides the left one; top and bottom sides
    // leave the width alone.
    case WMSZ_LEFT: case WMSZ_TOPLEFT: case WMSZ_BOTTOMLEFT: rect.left = rect.right - W; break;
    case WMSZ_RIGHT: case WMSZ_TOPRIGHT: case WMSZ_BOTTOMRIGHT: rect.right = rect.left + W; break;
    default: break;
    }
    // A second switch handles the vertical part on its own, so the corner sides adjust both
    // dimensions.
    switch (side) {
    case WMSZ_TOP: case WMSZ_TOPLEFT: case WMSZ_TOPRIGHT: rect.top = rect.bottom - H; break;
    case WMSZ_BOTTOM: case WMSZ_BOTTOMLEFT: case WMSZ_BOTTOMRIGHT: rect.bottom = rect.top + H; break;
    default: break;
    }
    return rect;
}

Rect AppBarFloatDragRect(const Rect& f, Point p, const AppBarMetrics& m)
{
    const int left = p.x - f.Width() / 2;
    // With cyBorder 1 and cyCaption 23 the top lies 1 + 11 = 12 pixels above the cursor.
    const int top = p.y - (m.cyBorder + m.cyCaption / 2);
    return Rect{left, top, left + f.Width(), top + f.Height()};
}

AppBarMimic AppBarMimicState(unsigned flags, unsigned mask, unsigned tb, bool autohide, bool alwaysOnTop)
{
    AppBarMimic r{autohide, alwaysOnTop, false};
    bool autohideChanged = false;
    // Auto-hide follows only when the change mask holds it, the bar mimics it, and the taskbar's
    // bit differs from the bar's current setting.
    if ((mask & platform::ABS_AUTOHIDE) && (flags & ABF_MIMICTASKBARAUTOHIDE) &&
        ((tb & platform::ABS_AUTOHIDE) != 0) != autohide) {
        r.autohide = (tb & platform::ABS_AUTOHIDE) != 0;
        autohideChanged = true;
    }
    // Always-on-top has no difference test: whenever mask and flag allow, the value is copied and
    // reapply is set, even if unchanged.
    if ((mask & platform::ABS_ALWAYSONTOP) && (flags & ABF_MIMICTASKBARALWAYSONTOP)) {
        r.alwaysOnTop = (tb & platform::ABS_ALWAYSONTOP) != 0;
        r.reapply = true;
    } else {
        r.reapply = autohideChanged;
    }
    return r;
}

unsigned AppBarStateChangeMask(unsigned before, unsigned now)
{
    // XOR keeps the bits that differ; the mask keeps just the two taskbar bits.
    return (before ^ now) & (platform::ABS_AUTOHIDE | platform::ABS_ALWAYSONTOP);
}

unsigned AppBarHitTest(unsigned state, unsigned hit, bool primaryDown, Point pt, const Rect& client, Size inc)
{
    // A press in the client area reads as the caption, so the client area drags the bar.
    if (hit == HTCLIENT && primaryDown) hit = HTCAPTION;
    // Floating or unregistered bars, and answers outside HTLEFT..HTBOTTOMRIGHT, pass through
    // unchanged.
    if (!IsEdge(state) || hit < HTLEFT || hit > HTBOTTOMRIGHT) return hit;
    const int across = IsEdgeLeftOrRight(state) ? inc.cx : inc.cy;
    if (across == 0) return HTBORDER;
    // Only the inner edge sizes: a left bar beyond its client's right side answers HTRIGHT. Every
    // other sizing answer becomes HTBORDER.
    if (state == APPBAR_LEFT && pt.x >= client.right) return HTRIGHT;
    if (state == APPBAR_TOP && pt.y >= client.bottom) return HTBOTTOM;
    if (state == APPBAR_RIGHT && pt.x < client.left) return HTLEFT;
    if (state == APPBAR_BOTTOM && pt.y < client.top) return HTTOP;
    return HTBORDER;
}

} // namespace tessel
