#pragma once
// Arithmetic of the resizable-dialog layout engine, free of any window: the
// Qt glue in ProResize.cpp only feeds these functions with rectangles taken
// from widgets and applies what they return.
#include <QString>
#include <cstdint>
#include <string>

// Anchoring flags of a registered control.
enum : int {
    CR_SIZE_X = 0x1,
    CR_SIZE_Y = 0x2,
    CR_MOVE_X = 0x10,
    CR_MOVE_Y = 0x20,
    CR_SIZE_X_PROP = 0x100,
    CR_SIZE_Y_PROP = 0x200,
    CR_MOVE_X_PROP = 0x1000,
    CR_MOVE_Y_PROP = 0x2000,
    CR_GROW_LEFT = 0x10000,
    CR_GROW_RIGHT = 0x20000,
    CR_GROW_UP = 0x40000,
    CR_GROW_DOWN = 0x80000,
    CR_CONTAINED = 0x10000000,
    CR_SPLITTER = 0x20000000,
};

// A pair of coefficients; 0 in a component means "take it from the flags".
struct CR_Coff {
    double x = 0.0;
    double y = 0.0;
};

namespace tessel {

// A rectangle as the window system gives it: right and bottom are exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Effective coefficients of one registered control.
struct Coefficients {
    double moveX = 0.0;
    double moveY = 0.0;
    double sizeX = 0.0;
    double sizeY = 0.0;
};

// Coefficients from the flags and the caller's pairs. `control` is the
// control's design rectangle, `window` the owner's design rectangle.
// Every component is decided by itself: a zero takes the flag default.
Coefficients ComputeCoefficients(int flags, CR_Coff move, CR_Coff size,
                                 const Rect& control, const Rect& window);

// The control's rectangle for a window that changed its size by (dx, dy)
// since the design; always computed from the design rectangle.
Rect LayoutRect(const Rect& design, int flags, const Coefficients& c, int dx, int dy);

// Centre by integer halves of the sums of the edges, inside the container
// (right and bottom exclusive).
bool CentreInside(const Rect& child, const Rect& container);

// Window positions at or below this value belong to a minimised window.
constexpr int kMinimisedLimit = -31999;
bool IsPlausiblePosition(const Rect& r);  // left and top both >= -31999

// The correction of the window rectangle in a layout pass: a rectangle
// smaller than the minimum grows back, keeping the edge that did not move
// since the last pass.
struct MinimumFix {
    Rect rect;
    bool corrected = false;
    bool moved = false;  // the top or the left edge changed
};
MinimumFix FixToMinimum(const Rect& current, const Rect& last, Size minimum);

// Edges of a border drag, numbered as the window system does.
enum SizingEdge : unsigned {
    WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
    WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8,
};
// Keeps a dragged rectangle at least at the minimum size; true when changed.
bool FixSizingRect(unsigned edge, Rect& rect, Size minimum);

// The remembered placement: "left top right bottom minWidth minHeight".
struct Placement {
    Rect rect;
    Size minimum;
};
QString FormatPlacement(const Rect& rect, Size minimum);
// Reads a remembered placement; anything damaged or absurd falls back to
// the design values.
Placement ParsePlacement(const QString& text, const Rect& design, Size designMinimum);

// "0x%08X - caption"; an empty caption gets the engine's generic name.
QString ProfileEntryName(std::uint32_t key, const QString& caption);

// Profile section of the remembered dialog placements.
extern const char* const kPlacementSection;

// Caption translation of the standard buttons: the caption is lower-cased,
// its '&' removed, and looked up within the keyword text. Returns the new
// caption, or the old one when it is not found. With `translate` false the
// caption is looked up as it is.
QString TranslateCaption(const QString& caption, const QString& keywords,
                         const QString& replacement, bool translate);

// Dialog units to pixels with the base units of the dialog font:
// x * baseX / 4 and y * baseY / 8, rounded as the window system does.
int MulDiv(int number, int numerator, int denominator);
struct DialogBaseUnits {
    int x = 6;   // average character width
    int y = 13;  // character height
    Rect ToPixels(int x, int y, int cx, int cy) const;
};

} // namespace tessel
