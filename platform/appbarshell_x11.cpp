// The desktop-toolbar shell on X11 with the EWMH conventions: a docked bar
// is a dock window; when it registers a rectangle, its struts reserve that
// edge and the window manager takes them out of the work area it publishes
// in _NET_WORKAREA; with an empty rectangle it reserves nothing.
#include "platform/appbarshell.h"

#include "platform/winmsg.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Tracks registered bars itself and writes EWMH window type and strut properties on their native
// windows. As a native event filter, it turns root-window property changes into ABN_POSCHANGED and
// ABN_FULLSCREENAPP posted to the bars.
class X11AppBarShell : public AppBarShell, public QAbstractNativeEventFilter {
public:
    explicit X11AppBarShell(xcb_connection_t* c) : c_(c)
    {
        // Only the connection's first screen is used; its root carries _NET_WORKAREA and the other
        // desktop properties.
        const xcb_setup_t* setup = xcb_get_setup(c_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        screen_ = it.data;
        root_ = screen_->root;
        // Each Atom call waits for the server's reply.
        type_ = Atom("_NET_WM_WINDOW_TYPE");
        typeDock_ = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        typeNormal_ = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
        strut_ = Atom("_NET_WM_STRUT");
        strutPartial_ = Atom("_NET_WM_STRUT_PARTIAL");
        workArea_ = Atom("_NET_WORKAREA");
        currentDesktop_ = Atom("_NET_CURRENT_DESKTOP");
        activeWindow_ = Atom("_NET_ACTIVE_WINDOW");
        wmState_ = Atom("_NET_WM_STATE");
        fullScreen_ = Atom("_NET_WM_STATE_FULLSCREEN");
        // The window manager announces work-area changes on the root window.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11AppBarShell() override
    {
        // The shell can outlive the application object, as the static platform shell does at exit,
        // so the filter is removed only while an application exists.
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    const char* Name() const override { return "x11"; }

    quintptr Message(unsigned message, APPBARDATA& d) override
    {
        bars_.erase(std::remove_if(bars_.begin(), bars_.end(), [](const Bar& b) { return !b.window; }),
                    bars_.end());
        switch (message) {
        case ABM_NEW:
            if (!d.hWnd || Find(d.hWnd)) return 0;
            // Nothing is written to the window until ABM_SETPOS.
            bars_.push_back(Bar{d.hWnd, d.uCallbackMessage});
            return 1;
        case ABM_REMOVE: {
            autohide_.Forget(d.hWnd);
            auto it = std::find_if(bars_.begin(), bars_.end(), [&](const Bar& b) { return b.window == d.hWnd; });
            if (it == bars_.end()) return 0;
            bars_.erase(it);
            // Only a window that already has a native handle is touched, since winId() would
            // create one; the window manager gets the edge back once struts are gone and the type
            // is normal.
            if (d.hWnd && d.hWnd->testAttribute(Qt::WA_WState_Created)) ClearStrut(Window(d.hWnd));
            return 1;
        }
        case ABM_QUERYPOS:
            QueryPos(d);
            return 1;
        case ABM_SETPOS:
            if (!Find(d.hWnd)) return 0;
            // QueryPos clips d.rc to the work area before the struts are written, and the caller
            // gets the clipped rectangle back.
            if (d.uEdge <= ABE_BOTTOM && !d.rc.IsEmpty()) {
                QueryPos(d);
                SetStrut(Window(d.hWnd), d.uEdge, d.rc);
            } else {
                // An edge with an empty rectangle: a dock window that takes
                // no space from the work area; floating: a normal window.
                ClearStrut(Window(d.hWnd), d.uEdge <= ABE_BOTTOM);
            }
            return 1;
        case ABM_GETSTATE:
            return 0;  // no desktop panel tells its auto-hide setting here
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

    // Returns false for every event so Qt still handles it.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // The high bit marks events sent by another client; masking it accepts those too.
        if ((ev->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->window != root_) return false;
        // Every work-area change goes to every bar, including the one whose strut caused it.
        if (p->atom == workArea_) Broadcast(ABN_POSCHANGED, 0);
        // A full-screen application is the active window with the
        // full-screen state; the bars step back while it is active.
        if (p->atom == activeWindow_ && !bars_.empty()) {
            // The active window is ignored when it is none or one of the bars.
            const std::vector<uint32_t> active = Values(root_, activeWindow_, XCB_ATOM_WINDOW, 1);
            bool full = false;
            if (!active.empty() && active[0] != 0 && !IsBar(active[0]))
                for (uint32_t a : Values(active[0], wmState_, XCB_ATOM_ATOM, 32))
                    if (a == fullScreen_) full = true;
            // Bars hear only transitions, which fullScreenOpen_ keeps track of.
            if (full != fullScreenOpen_) {
                fullScreenOpen_ = full;
                Broadcast(ABN_FULLSCREENAPP, full ? 1 : 0);
            }
        }
        return false;
    }

private:
    struct Bar {
        QPointer<QWidget> window;
        unsigned callback = 0;
    };

    const Bar* Find(const QWidget* w) const
    {
        for (const Bar& b : bars_)
            if (b.window == w) return &b;
        return nullptr;
    }

    void Broadcast(unsigned notification, qintptr param)
    {
        for (const Bar& b : bars_)
            if (b.window) PostMessage(b.window.data(), b.callback, notification, param);
    }

    // Skips widgets without a native window so the check does not create one.
    bool IsBar(xcb_window_t w) const
    {
        for (const Bar& b : bars_)
            if (b.window && b.window->testAttribute(Qt::WA_WState_Created) &&
                static_cast<xcb_window_t>(b.window->winId()) == w)
                return true;
        return false;
    }

    static xcb_window_t Window(QWidget* w) { return static_cast<xcb_window_t>(w->winId()); }

    xcb_atom_t Atom(const char* name)
    {
        // only_if_exists is 0, so a missing atom is created; a failed request gives XCB_ATOM_NONE.
        xcb_intern_atom_cookie_t ck = xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, ck, nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // CARDINAL values of a property, or an empty list.
    std::vector<uint32_t> Cardinals(xcb_window_t w, xcb_atom_t prop, uint32_t max)
    {
        return Values(w, prop, XCB_ATOM_CARDINAL, max);
    }

    // 32-bit values of a property of the given type, or an empty list.
    std::vector<uint32_t> Values(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t max)
    {
        std::vector<uint32_t> out;
        // max counts 32-bit units; a property of another type returns format 0, so it yields an
        // empty list, as does a failed request.
        xcb_get_property_cookie_t ck = xcb_get_property(c_, 0, w, prop, type, 0, max);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c_, ck, nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            // The value length is in bytes, hence the division for 32-bit items.
            const int n = xcb_get_property_value_length(r) / 4;
            out.assign(v, v + n);
        }
        std::free(r);
        return out;
    }

    // The monitor rectangle the bar asks for, cut to the work area the
    // window manager publishes, that area first given back the strip the
    // bar's own strut takes.
    void QueryPos(APPBARDATA& d)
    {
        ScreenRect wa{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
        // _NET_WORKAREA holds x, y, width and height per desktop; up to 64 desktops are read.
        const std::vector<uint32_t> areas = Cardinals(root_, workArea_, 4 * 64);
        if (areas.size() >= 4) {
            std::size_t desktop = 0;
            const std::vector<uint32_t> cur = Cardinals(root_, currentDesktop_, 1);
            // The current desktop's entry is used only when it lies inside the list; otherwise
            // desktop 0.
            if (!cur.empty() && (cur[0] + 1) * 4 <= areas.size()) desktop = cur[0];
            const uint32_t* a = &areas[desktop * 4];
            wa = ScreenRect{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[0] + a[2]),
                            static_cast<int>(a[1] + a[3])};
            // The published area already leaves out this bar's own strut, so that strip is given
            // back when the area's edge matches it exactly. Example: on a 1920x1080 screen with
            // its own bottom strut of 40, a work-area bottom of 1040 equals 1080 - 40 and returns
            // to 1080. A larger cut by another panel stays.
            if (d.hWnd && d.hWnd->testAttribute(Qt::WA_WState_Created)) {
                const std::vector<uint32_t> own = Cardinals(Window(d.hWnd), strut_, 4);
                if (own.size() == 4) {
                    if (own[0] && wa.left == static_cast<int>(own[0])) wa.left = 0;
                    if (own[1] && wa.right == screen_->width_in_pixels - static_cast<int>(own[1]))
                        wa.right = screen_->width_in_pixels;
                    if (own[2] && wa.top == static_cast<int>(own[2])) wa.top = 0;
                    if (own[3] && wa.bottom == screen_->height_in_pixels - static_cast<int>(own[3]))
                        wa.bottom = screen_->height_in_pixels;
                }
            }
        }
        // Without _NET_WORKAREA the whole root screen is the limit; the rectangle only shrinks.
        d.rc.left = std::max(d.rc.left, wa.left);
        d.rc.top = std::max(d.rc.top, wa.top);
        d.rc.right = std::min(d.rc.right, wa.right);
        d.rc.bottom = std::min(d.rc.bottom, wa.bottom);
    }

    void SetStrut(xcb_window_t w, unsigned edge, const ScreenRect& r)
    {
        const int W = screen_->width_in_pixels, H = screen_->height_in_pixels;
        // Twelve _NET_WM_STRUT_PARTIAL values: left, right, top and bottom widths, then the start
        // and end of each edge's span; ends are inclusive, hence the - 1.
        uint32_t s[12] = {};
        switch (edge) {
        case ABE_LEFT:
            s[0] = static_cast<uint32_t>(std::max(0, r.right));
            s[4] = static_cast<uint32_t>(std::max(0, r.top));
            s[5] = static_cast<uint32_t>(std::max(0, r.bottom - 1));
            break;
        case ABE_RIGHT:
            s[1] = static_cast<uint32_t>(std::max(0, W - r.left));
            s[6] = static_cast<uint32_t>(std::max(0, r.top));
            s[7] = static_cast<uint32_t>(std::max(0, r.bottom - 1));
            break;
        case ABE_TOP:
            s[2] = static_cast<uint32_t>(std::max(0, r.bottom));
            s[8] = static_cast<uint32_t>(std::max(0, r.left));
            s[9] = static_cast<uint32_t>(std::max(0, r.right - 1));
            break;
        default:
            // Callers pass only ABE_BOTTOM here. A bar at top = 1040 on a 1080-pixel screen
            // reserves 40 rows.
            s[3] = static_cast<uint32_t>(std::max(0, H - r.top));
            s[10] = static_cast<uint32_t>(std::max(0, r.left));
            s[11] = static_cast<uint32_t>(std::max(0, r.right - 1));
            break;
        }
        // Writes the dock type, then the partial strut, and the same array's first four values as
        // _NET_WM_STRUT for window managers reading only that.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, type_, XCB_ATOM_ATOM, 32, 1, &typeDock_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, strutPartial_, XCB_ATOM_CARDINAL, 32, 12, s);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, strut_, XCB_ATOM_CARDINAL, 32, 4, s);
        xcb_flush(c_);
    }

    void ClearStrut(xcb_window_t w, bool dock = false)
    {
        xcb_delete_property(c_, w, strutPartial_);
        xcb_delete_property(c_, w, strut_);
        // dock keeps an edge bar with an empty rectangle a dock that reserves nothing; otherwise
        // the window becomes a normal window.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, type_, XCB_ATOM_ATOM, 32, 1, dock ? &typeDock_ : &typeNormal_);
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t type_ = 0, typeDock_ = 0, typeNormal_ = 0, strut_ = 0, strutPartial_ = 0, workArea_ = 0,
               currentDesktop_ = 0, activeWindow_ = 0, wmState_ = 0, fullScreen_ = 0;
    bool fullScreenOpen_ = false;
    std::vector<Bar> bars_;
    AutohideBars autohide_;
};

} // namespace

// Null when the application is not a Qt GUI application on xcb or has no X connection;
// CurrentAppBarShell then falls back to the model shell.
std::unique_ptr<AppBarShell> CreateX11AppBarShell()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return nullptr;
    return std::make_unique<X11AppBarShell>(x11->connection());
}

} // namespace platform
