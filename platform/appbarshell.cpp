/*
 * Holds the process's application-bar shell and implements the in-process model of one.
 * CurrentAppBarShell returns a shell installed with SetAppBarShell, or else one built once for the
 * platform. ModelAppBarShell::Message keeps bars in registration order and fits each requested
 * rectangle beside the bars registered before it. It records what each bar reserves and notifies
 * the other bars when reservations change. AutohideBars keeps the one auto-hide bar per edge for
 * both this shell and the X11 one.
 */
#include "platform/appbarshell.h"

#include "platform/winmsg.h"

#include <QGuiApplication>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

// Rectangles are half-open, so bars that only touch do not overlap: a.right = 100 and b.left = 100
// give 100 < 100, false.
bool Intersects(const ScreenRect& a, const ScreenRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Takes the part of `r` that a bar docked on `edge` covers away from it.
void Reduce(ScreenRect& r, unsigned edge, const ScreenRect& bar)
{
    // Only the side facing the screen's interior moves, and max/min never let it grow back: a left
    // bar with right = 64 turns r.left = 0 into 64. Edges above ABE_BOTTOM leave r unchanged.
    switch (edge) {
    case ABE_LEFT: r.left = std::max(r.left, bar.right); break;
    case ABE_TOP: r.top = std::max(r.top, bar.bottom); break;
    case ABE_RIGHT: r.right = std::min(r.right, bar.left); break;
    case ABE_BOTTOM: r.bottom = std::min(r.bottom, bar.top); break;
    default: break;
    }
}

// Guards g_installed only; the reference CurrentAppBarShell returns is used after the lock is
// released.
std::mutex g_mutex;
AppBarShell* g_installed = nullptr;

} // namespace

AppBarShell::~AppBarShell() = default;

quintptr AutohideBars::Get(unsigned edge) const
{
    // Gives 0 when the edge holds no bar or is not one of the four; the QPointer reads null once
    // its widget is destroyed.
    return edge < 4 ? reinterpret_cast<quintptr>(bars_[edge].data()) : 0;
}

quintptr AutohideBars::Set(const APPBARDATA& d)
{
    // Nonzero lParam registers the window as the edge's auto-hide bar, zero unregisters it; 1
    // means success.
    if (d.uEdge >= 4 || !d.hWnd) return 0;
    QPointer<QWidget>& slot = bars_[d.uEdge];
    // Registering the same window again succeeds; a different live window already on the edge
    // makes it fail.
    if (d.lParam) {
        if (slot && slot != d.hWnd) return 0;  // one auto-hide bar per edge
        slot = d.hWnd;
        return 1;
    }
    if (slot != d.hWnd) return 0;
    slot = nullptr;
    return 1;
}

void AutohideBars::Forget(const QWidget* w)
{
    for (auto& b : bars_)
        if (b == w) b = nullptr;
}

AppBarShell* SetAppBarShell(AppBarShell* shell)
{
    std::lock_guard lock(g_mutex);
    AppBarShell* before = g_installed;
    g_installed = shell;
    return before;
}

AppBarShell& CurrentAppBarShell()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_installed) return *g_installed;
    }
    // Built on first use when nothing is installed and kept for the rest of the process;
    // installing a shell later does not destroy it.
    static std::once_flag once;
    static std::unique_ptr<AppBarShell> system;
    std::call_once(once, [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb")) system = CreateX11AppBarShell();
        // Reached off xcb, or when the X11 shell cannot be made.
        if (!system) {
            auto model = std::make_unique<ModelAppBarShell>();
            // A Wayland client cannot keep other windows off an edge.
            if (platform.startsWith(QLatin1String("wayland"))) model->SetCanReserveEdges(false);
            system = std::move(model);
        }
    });
    return *system;
}

// --------------------------------------------------------------- model shell

ModelAppBarShell::ModelAppBarShell() = default;
ModelAppBarShell::~ModelAppBarShell() = default;

ModelAppBarShell::Bar* ModelAppBarShell::Find(const QWidget* w)
{
    for (Bar& b : bars_)
        if (b.window == w) return &b;
    return nullptr;
}

const ModelAppBarShell::Bar* ModelAppBarShell::FindBar(const QWidget* w) const
{
    for (const Bar& b : bars_)
        if (b.window == w) return &b;
    return nullptr;
}

QWidget* ModelAppBarShell::AutohideBar(unsigned edge) const
{
    return autohide_.At(edge);
}

// Bars registered earlier keep their place; a later one is fitted beside
// them, which is how the taskbar (always first) keeps its edge.
void ModelAppBarShell::Trim(const QWidget* self, unsigned, ScreenRect& rc) const
{
    // Breaking at self means only bars registered earlier count. Example: a taskbar registered
    // first on the bottom edge with top = 1040 cuts a later bottom bar asking for 1000..1080 down
    // to 1000..1040. An unregistered self is trimmed by every bar; the edge argument is not used.
    for (const Bar& b : bars_) {
        if (b.window == self) break;
        if (!b.window || b.rect.IsEmpty() || !Intersects(b.rect, rc)) continue;
        Reduce(rc, b.edge, b.rect);
    }
}

ScreenRect ModelAppBarShell::WorkArea(int monitor) const
{
    const std::vector<MonitorInfo> all = Monitors();
    // An index outside the monitor list yields an empty rectangle.
    if (monitor < 0 || monitor >= static_cast<int>(all.size())) return {};
    ScreenRect r = all[static_cast<std::size_t>(monitor)].work;
    for (const Bar& b : bars_)
        if (b.window && !b.rect.IsEmpty() && Intersects(b.rect, all[static_cast<std::size_t>(monitor)].full))
            Reduce(r, b.edge, b.rect);
    return r;
}

void ModelAppBarShell::Notify(const QWidget* except, unsigned notification, qintptr param)
{
    for (const Bar& b : bars_)
        if (b.window && b.window != except) PostMessage(b.window.data(), b.callback, notification, param);
}

quintptr ModelAppBarShell::Message(unsigned message, APPBARDATA& d)
{
    // Recorded before any check, so unknown and refused messages also appear in Calls().
    calls_.push_back(message);
    // Bars whose windows are gone are forgotten.
    bars_.erase(std::remove_if(bars_.begin(), bars_.end(), [](const Bar& b) { return !b.window; }),
                bars_.end());
    switch (message) {
    case ABM_NEW:
        // A null window or one already registered is refused; a new bar starts on ABE_TOP
        // reserving nothing.
        if (!d.hWnd || Find(d.hWnd)) return 0;
        bars_.push_back(Bar{d.hWnd, d.uCallbackMessage, ABE_TOP, {}});
        return 1;
    case ABM_REMOVE: {
        // The auto-hide slot is freed even when the window was never registered as a bar.
        autohide_.Forget(d.hWnd);
        auto it = std::find_if(bars_.begin(), bars_.end(), [&](const Bar& b) { return b.window == d.hWnd; });
        if (it == bars_.end()) return 0;
        // The others are told only when the removed bar reserved space, since only then does the
        // work area change.
        const bool reserved = !it->rect.IsEmpty();
        bars_.erase(it);
        if (reserved) Notify(d.hWnd, ABN_POSCHANGED, 0);
        return 1;
    }
    case ABM_QUERYPOS:
        Trim(d.hWnd, d.uEdge, d.rc);
        return 1;
    case ABM_SETPOS: {
        Bar* bar = Find(d.hWnd);
        if (!bar) return 0;
        ScreenRect rc = d.rc;
        if (d.uEdge <= ABE_BOTTOM && !rc.IsEmpty()) {
            Trim(d.hWnd, d.uEdge, rc);
            d.rc = rc;
        }
        // Without edge reservation the bar covers windows but takes nothing.
        const ScreenRect reserved = (reserves_ && d.uEdge <= ABE_BOTTOM) ? rc : ScreenRect{};
        // Others are notified when the reservation changes, or when a reserving bar changes edge;
        // an edge change with nothing reserved is silent.
        const bool changed = !(bar->rect == reserved) || (bar->edge != d.uEdge && !reserved.IsEmpty());
        bar->rect = reserved;
        bar->edge = d.uEdge;
        if (changed) Notify(d.hWnd, ABN_POSCHANGED, 0);
        return 1;
    }
    case ABM_GETSTATE:
        return taskbarState_;
    case ABM_GETTASKBARPOS:
        return 0;
    case ABM_ACTIVATE:
    case ABM_WINDOWPOSCHANGED:
        return 1;
    case ABM_GETAUTOHIDEBAR:
        return autohide_.Get(d.uEdge);
    case ABM_SETAUTOHIDEBAR:
        return autohide_.Set(d);
    default:
        return 0;
    }
}

void ModelAppBarShell::SetTaskbarState(unsigned bits)
{
    // Repeating the current bits notifies no one.
    if (bits == taskbarState_) return;
    taskbarState_ = bits;
    Notify(nullptr, ABN_STATECHANGE, 0);
}

void ModelAppBarShell::SetFullScreenApp(bool open)
{
    // Sent on every call, even when the state repeats.
    Notify(nullptr, ABN_FULLSCREENAPP, open ? 1 : 0);
}

} // namespace platform
