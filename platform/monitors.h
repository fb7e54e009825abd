#pragma once
// The monitors of the desktop: each one's full rectangle and work area, in
// the virtual-screen coordinates of the window system. Read from the screens
// of the running application; tests install a layout of their own (two
// monitors side by side, a monitor left of the primary one, ...).
//
// Rectangles here are window-system rectangles: right and bottom exclusive.
#include <vector>

class QWidget;

namespace platform {

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct MonitorInfo {
    ScreenRect full;  // the whole monitor
    ScreenRect work;  // less the panels the desktop reserves
};

// Every monitor; the primary one first. Never empty: without any screen a
// 1024 x 768 monitor at the origin stands in.
std::vector<MonitorInfo> Monitors();

// The index of the monitor a rectangle lies on: the one it overlaps most,
// else the nearest one.
int MonitorFromRect(const ScreenRect& r);
int MonitorFromWindow(const QWidget* window);

// The bounding rectangle of all monitors.
ScreenRect VirtualScreenRect();

// Replaces the screens of the application by this layout until called with
// an empty list.
void SetMonitorsForTesting(std::vector<MonitorInfo> monitors);

} // namespace platform
