#pragma once
// The arithmetic of the desktop toolbar (CAppBar), free of any window: the
// edge a dragged bar proposes, the docked rectangle on an edge, the shown
// and hidden places of an auto-hiding bar, the slide steps, the snapping of
// the size to the bar's increments, the hit test of a docked bar and the
// following of the taskbar's settings. CAppBar feeds these with numbers
// taken from its window and the shell, and tests call them directly.
#include "tessel/layout/ResizeMath.h"

namespace tessel {

struct Point {
    int x = 0;
    int y = 0;
};

// States of a bar: an edge (0 left, 1 top, 2 right, 3 bottom), not
// registered with the shell, or floating.
enum : unsigned {
    APPBAR_LEFT = 0, APPBAR_TOP = 1, APPBAR_RIGHT = 2, APPBAR_BOTTOM = 3,
    APPBAR_UNKNOWN = 257, APPBAR_FLOAT = 258,
};

// What a bar may do (its `flags`).
enum : unsigned {
    ABF_ALLOWLEFTRIGHT = 0x01,           // may dock on the left or right edge
    ABF_ALLOWTOPBOTTOM = 0x02,           // may dock on the top or bottom edge
    ABF_ALLOWFLOAT = 0x04,               // may float
    ABF_MIMICTASKBARAUTOHIDE = 0x10,     // follows the taskbar's auto-hide setting
    ABF_MIMICTASKBARALWAYSONTOP = 0x20,  // follows the taskbar's always-on-top setting
};

// Hit-test answers, as the window system numbers them.
enum : unsigned {
    HTCLIENT = 1, HTCAPTION = 2, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
    HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18,
};

// The system sizes the bar's rules are measured in.
struct AppBarMetrics {
    int cxVScroll = 17;    // width of a vertical scroll bar
    int cyHScroll = 17;    // height of a horizontal scroll bar
    int cxBorder = 1;      // thin border
    int cyBorder = 1;
    int cyCaption = 23;    // caption height
    int cxDoubleClk = 4;   // double-click rectangle
    int cyDoubleClk = 4;
};

inline bool IsEdgeLeftOrRight(unsigned s) { return s == APPBAR_LEFT || s == APPBAR_RIGHT; }
inline bool IsEdgeTopOrBottom(unsigned s) { return s == APPBAR_TOP || s == APPBAR_BOTTOM; }
inline bool IsEdge(unsigned s) { return s <= APPBAR_BOTTOM; }

// The state a screen point proposes: floating inside the virtual screen less
// one scroll-bar size on every side (when floating is allowed), else the edge
// of the dominant direction from the centre (ties to left/right), or
// floating when that pair of edges is not allowed.
unsigned AppBarEdgeFromPoint(unsigned flags, Point pt, const Rect& virtualScreen, const AppBarMetrics& m);

// The docked rectangle on `edge` from the monitor rectangle (as trimmed by
// the shell) and the thickness `dim` kept for that edge.
Rect AppBarDockedRect(unsigned edge, Rect monitorPart, int dim);

// Moves a docked rectangle to the place of a shown or hidden auto-hiding
// bar on `monitor`; a hidden bar keeps two border widths on screen. False,
// and nothing changed, for a bar that floats, is not registered or does not
// auto-hide.
bool AppBarAutohideRect(unsigned state, bool autohide, bool show, const Rect& monitor,
                        const AppBarMetrics& m, Rect& rect);

// One frame of a slide from `from` to `to` at the fraction f (0..1): each
// edge moves by f of its way, truncated toward zero.
Rect AppBarSlideStep(const Rect& from, const Rect& to, double f);

// A rectangle being sized on `side` (1 left .. 8 bottom right, as the window
// system numbers them), its client size rounded to the nearest multiple of
// the increments; `frame` is the non-client width and height. An increment
// of 0 leaves that dimension as it is.
Rect AppBarSizingRect(unsigned side, Rect rect, Size frame, Size sizeInc);

// The drag outline when a drag turns into floating: the floating rectangle
// centred horizontally on the cursor, its caption under the cursor.
Rect AppBarFloatDragRect(const Rect& floatRect, Point cursor, const AppBarMetrics& m);

// Following the taskbar: what the bar's two settings become and whether the
// state is to be applied again.
struct AppBarMimic {
    bool autohide = false;
    bool alwaysOnTop = false;
    bool reapply = false;
};
AppBarMimic AppBarMimicState(unsigned flags, unsigned changedMask, unsigned taskbarState, bool autohide,
                             bool alwaysOnTop);

// The taskbar bits (auto-hide, always-on-top) that differ between two states.
unsigned AppBarStateChangeMask(unsigned before, unsigned now);

// The hit test of a bar: the client area drags the bar while the primary
// button is down; a docked bar sizes only on its inner edge, and not at all
// when its increment across the bar is 0. `client` is the client area in
// screen coordinates.
unsigned AppBarHitTest(unsigned state, unsigned defaultHit, bool primaryDown, Point pt, const Rect& client,
                       Size sizeInc);

} // namespace tessel
