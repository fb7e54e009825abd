/*
 * Reports monitor rectangles, taken either from the application's screens or from a layout
 * installed by tests, and picks the monitor a rectangle or window belongs to. Every query goes
 * through Monitors. Under a mutex, Monitors returns a copy of the test layout when one is set;
 * otherwise it reads QScreen geometry with the primary screen at index 0. The lookup functions
 * take a fresh snapshot on each call, so any index they return refers to that snapshot's order.
 */
#include "platform/monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <mutex>

namespace platform {
namespace {

// Guards only the test layout; the Qt screens are read outside the lock.
std::mutex g_mutex;
std::vector<MonitorInfo>& TestLayout()
{
    static std::vector<MonitorInfo> layout;
    return layout;
}

ScreenRect FromQRect(const QRect& r)
{
    // x plus width gives an exclusive right edge, matching ScreenRect: QRect(0,0,1920,1080)
    // becomes {0,0,1920,1080}.
    return ScreenRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

long long Overlap(const ScreenRect& a, const ScreenRect& b)
{
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Because right and bottom are exclusive, rectangles that only touch share an edge of zero
    // width and count as no overlap.
    return (w > 0 && h > 0) ? w * h : 0;
}

// Distance between two rectangles along each axis (0 where they overlap).
long long Distance(const ScreenRect& a, const ScreenRect& b)
{
    // Takes the gap along each axis and returns the squared Euclidean distance, which orders
    // monitors the same way as the true distance without a square root. Gaps of 3 and 4 give 25.
    const long long dx = std::max({0, b.left - a.right, a.left - b.right});
    const long long dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

} // namespace

std::vector<MonitorInfo> Monitors()
{
    {
        std::lock_guard lock(g_mutex);
        if (!TestLayout().empty()) return TestLayout();
    }
    std::vector<MonitorInfo> out;
    // Screens are queried only under a QGuiApplication; without one, the list stays empty and the
    // 1024 x 768 default below is used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) out.push_back({FromQRect(primary->geometry()), FromQRect(primary->availableGeometry())});
        for (QScreen* s : QGuiApplication::screens())
            if (s != primary) out.push_back({FromQRect(s->geometry()), FromQRect(s->availableGeometry())});
    }
    if (out.empty()) out.push_back({{0, 0, 1024, 768}, {0, 0, 1024, 768}});
    return out;
}

int MonitorFromRect(const ScreenRect& r)
{
    const std::vector<MonitorInfo> all = Monitors();
    int best = 0;
    // Starting at -1 makes the first monitor win even with zero overlap. Ties keep the lower
    // index, so the primary monitor wins a tie.
    long long bestOverlap = -1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const long long o = Overlap(r, all[i].full);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = static_cast<int>(i);
        }
    }
    // With no overlap on any monitor, fall back to the nearest one by gap; ties again keep the
    // lower index.
    if (bestOverlap > 0) return best;
    long long bestDistance = LLONG_MAX;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const long long d = Distance(r, all[i].full);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int MonitorFromWindow(const QWidget* window)
{
    if (!window) return 0;
    const QWidget* top = window->window();
    const QRect g = top->frameGeometry();
    ScreenRect r = FromQRect(g);
    // A zero-sized frame is widened to one pixel at its top-left corner, so it can still overlap a
    // monitor.
    if (r.IsEmpty()) r = ScreenRect{g.x(), g.y(), g.x() + 1, g.y() + 1};
    return MonitorFromRect(r);
}

ScreenRect VirtualScreenRect()
{
    const std::vector<MonitorInfo> all = Monitors();
    // Starting from the first monitor is sound because Monitors never returns an empty list.
    ScreenRect v = all.front().full;
    for (const MonitorInfo& m : all) {
        v.left = std::min(v.left, m.full.left);
        v.top = std::min(v.top, m.full.top);
        v.right = std::max(v.right, m.full.right);
        v.bottom = std::max(v.bottom, m.full.bottom);
    }
    return v;
}

void SetMonitorsForTesting(std::vector<MonitorInfo> monitors)
{
    std::lock_guard lock(g_mutex);
    TestLayout() = std::move(monitors);
}

} // namespace platform
