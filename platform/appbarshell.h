#pragma once
// The desktop's interface for desktop toolbars ("application bars"): a bar
// registers with the shell, asks where it may dock on an edge, tells the
// shell where it sits so the edge is reserved (the work area of the other
// windows shrinks), may become the one auto-hiding bar of an edge, and
// receives the shell's notifications as a message event (wParam the
// notification, lParam its parameter) of the callback message it registered.
//
// Two realisations:
// - X11 with EWMH: a docked bar is a window of type _NET_WM_WINDOW_TYPE_DOCK
//   whose _NET_WM_STRUT_PARTIAL / _NET_WM_STRUT reserve its edge; positions
//   are checked against the monitor and _NET_WORKAREA.
// - ModelAppBarShell: the shell's rules in-process (bars per edge, the work
//   area less the docked bars, one auto-hide bar per edge, notifications),
//   for tests and for window systems without edge reservation.
#include "platform/monitors.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

enum : unsigned { ABE_LEFT = 0, ABE_TOP = 1, ABE_RIGHT = 2, ABE_BOTTOM = 3 };
enum : unsigned {
    ABM_NEW = 0, ABM_REMOVE = 1, ABM_QUERYPOS = 2, ABM_SETPOS = 3, ABM_GETSTATE = 4,
    ABM_GETTASKBARPOS = 5, ABM_ACTIVATE = 6, ABM_GETAUTOHIDEBAR = 7, ABM_SETAUTOHIDEBAR = 8,
    ABM_WINDOWPOSCHANGED = 9,
};
enum : unsigned { ABN_STATECHANGE = 0, ABN_POSCHANGED = 1, ABN_FULLSCREENAPP = 2, ABN_WINDOWARRANGE = 3 };
enum : unsigned { ABS_AUTOHIDE = 1, ABS_ALWAYSONTOP = 2 };

struct APPBARDATA {
    std::uint32_t cbSize = 36;
    QWidget* hWnd = nullptr;
    unsigned uCallbackMessage = 0;
    unsigned uEdge = 0;
    ScreenRect rc;
    qintptr lParam = 0;
};

class AppBarShell {
public:
    virtual ~AppBarShell();
    // One shell call; the answer as the shell gives it (TRUE/FALSE, state
    // bits, or for ABM_GETAUTOHIDEBAR the bar's window as a number).
    virtual quintptr Message(unsigned message, APPBARDATA& data) = 0;
    // Whether a docked bar really keeps other windows off its edge here.
    virtual bool CanReserveEdges() const { return true; }
    // "x11", "model", ...: for the log and the gallery.
    virtual const char* Name() const = 0;
};

// The shell in use: one installed with SetAppBarShell, else the one fitting
// the window system (X11 under xcb; otherwise the process's model shell,
// which under Wayland cannot reserve edges).
AppBarShell& CurrentAppBarShell();
// Installs a shell (not owned) for the whole process; null restores the
// system's. Returns the one installed before.
AppBarShell* SetAppBarShell(AppBarShell* shell);

// The EWMH shell over the X connection of the running application; null
// when the application does not run on xcb.
std::unique_ptr<AppBarShell> CreateX11AppBarShell();

// The one auto-hiding bar of each edge, as every shell keeps it:
// ABM_GETAUTOHIDEBAR, ABM_SETAUTOHIDEBAR and the forgetting at ABM_REMOVE.
class AutohideBars {
public:
    quintptr Get(unsigned edge) const;
    quintptr Set(const APPBARDATA& d);
    void Forget(const QWidget* w);
    QWidget* At(unsigned edge) const { return edge < 4 ? bars_[edge].data() : nullptr; }

private:
    QPointer<QWidget> bars_[4];
};

class ModelAppBarShell : public AppBarShell {
public:
    struct Bar {
        QPointer<QWidget> window;
        unsigned callback = 0;
        unsigned edge = 0;
        ScreenRect rect;         // reserved rectangle; empty: reserves nothing
    };

    ModelAppBarShell();
    ~ModelAppBarShell() override;

    quintptr Message(unsigned message, APPBARDATA& data) override;
    bool CanReserveEdges() const override { return reserves_; }
    const char* Name() const override { return reserves_ ? "model" : "model-noreserve"; }
    void SetCanReserveEdges(bool on) { reserves_ = on; }

    // The taskbar's own state (ABS_AUTOHIDE, ABS_ALWAYSONTOP); a change is
    // announced to every bar with ABN_STATECHANGE.
    void SetTaskbarState(unsigned bits);
    unsigned TaskbarState() const { return taskbarState_; }
    // A full-screen application opened or closed: ABN_FULLSCREENAPP.
    void SetFullScreenApp(bool open);

    const std::vector<Bar>& Bars() const { return bars_; }
    const Bar* FindBar(const QWidget* w) const;
    QWidget* AutohideBar(unsigned edge) const;
    // The work area of a monitor: its work rectangle less the docked bars.
    ScreenRect WorkArea(int monitor) const;
    // Every message received, in order (for tests).
    const std::vector<unsigned>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    void Trim(const QWidget* self, unsigned edge, ScreenRect& rc) const;
    void Notify(const QWidget* except, unsigned notification, qintptr param);
    Bar* Find(const QWidget* w);

    std::vector<Bar> bars_;  // in registration order
    AutohideBars autohide_;
    unsigned taskbarState_ = 0;
    bool reserves_ = true;
    std::vector<unsigned> calls_;
};

} // namespace platform
