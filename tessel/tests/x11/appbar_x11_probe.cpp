// Runs a desktop toolbar on a real X server (the test starts one) and reads
// back with its own X connection what the bar's window tells the window
// manager: its window type and its struts, docked on the top edge and then
// floating. Prints one "key=value" line per fact; exit 0 when it could look.
#include "tessel/controls/AppBar.h"

#include "platform/appbarshell.h"
#include "platform/profile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// kTemplate points at this array, so the array must be defined before it.
const tessel::ControlTemplate kControls[] = {
    {1001, tessel::CtlKind::PushButton, "Слои", 4, 4, 40, 14},
};
const tessel::DialogTemplate kTemplate{7201, "Панель", 120, 22, "MS Shell Dlg", 8, tessel::DLG_RESIZABLE,
                                       kControls};

class Bar : public CAppBar {
public:
    Bar() : CAppBar(kTemplate)
    {
        // Allows docking on any edge and floating, so both states main switches to, APPBAR_TOP and
        // APPBAR_FLOAT, are permitted.
        flags = tessel::ABF_ALLOWLEFTRIGHT | tessel::ABF_ALLOWTOPBOTTOM | tessel::ABF_ALLOWFLOAT;
    }
};

// Interns with only_if_exists set to 0, so a missing name is created. A failed reply gives
// XCB_ATOM_NONE. The reply is malloc'd by xcb, so it is released with free, which accepts a null
// reply.
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Reads up to 64 32-bit units without deleting the property. Anything other than format 32 of the
// requested type yields an empty vector. The value length is in bytes, hence the division: a
// 12-cardinal _NET_WM_STRUT_PARTIAL is 48 bytes, giving 12 entries.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    std::vector<uint32_t> out;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 64), nullptr);
    if (r && r->format == 32 && r->type == type) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}

// An absent or empty property prints as "none", for example "float.strut=none", rather than an
// empty value.
std::string Join(const std::vector<uint32_t>& v)
{
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s.empty() ? "none" : s;
}

// Pumps Qt events for 200 ms in 20 ms slices, so the bar's requests reach the server and its
// replies are handled before anything is read back.
void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A temporary profile named after the process id keeps concurrent runs apart and leaves any
    // real profile untouched. It is removed before exit.
    platform::SetProfilePathForTesting(QDir::temp().filePath(QStringLiteral("appbar-x11-probe-%1.ini")
                                                                 .arg(QCoreApplication::applicationPid())));
    std::printf("platform=%s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("shell=%s\n", platform::CurrentAppBarShell().Name());

    // A connection separate from Qt's, so the properties are read as the server holds them.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        std::printf("error=no X connection\n");
        return 2;
    }
    const xcb_atom_t strut = Atom(c, "_NET_WM_STRUT");
    const xcb_atom_t partial = Atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");

    // Without the slide, SetState reaches its final geometry within one Settle.
    CAppBar::SetSlideAnimation(false);
    Bar bar;
    CAppBar::APPBARSTATE s;
    bar.GetState(&s);
    // The state is set before Create, so the first top dock is 37 high and floating later uses
    // this rectangle.
    s.dockedDims[tessel::APPBAR_TOP] = 37;
    s.floatRect = tessel::Rect{200, 200, 420, 240};
    bar.SetState(s);
    bar.Create();
    bar.SetState(tessel::APPBAR_TOP);
    Settle();
    const auto w = static_cast<xcb_window_t>(bar.winId());
    const tessel::Rect r = bar.WindowRect();
    std::printf("docked.rect=%d,%d,%d,%d\n", r.left, r.top, r.right, r.bottom);
    std::printf("docked.strut=%s\n", Join(Property(c, w, strut, XCB_ATOM_CARDINAL)).c_str());
    std::printf("docked.partial=%s\n", Join(Property(c, w, partial, XCB_ATOM_CARDINAL)).c_str());
    const auto types = Property(c, w, type, XCB_ATOM_ATOM);
    // Prints 1 only when the first listed window type is the dock type.
    std::printf("docked.dock=%d\n", !types.empty() && types[0] == dock ? 1 : 0);

    // Another client becomes the active window in full-screen state, then
    // no window is active: the bar hears of both.
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t wmState = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t fullScreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The other window is never mapped; only its state and the root's active-window property are
    // written.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, other, wmState, XCB_ATOM_ATOM, 32, 1, &fullScreen);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &other);
    xcb_flush(c);
    Settle();
    std::printf("fullscreen.open=%d\n", bar.IsFullScreenAppOpen() ? 1 : 0);
    // Window id 0 is None: no window is active.
    const uint32_t none = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &none);
    xcb_flush(c);
    Settle();
    // Inverted on purpose: 1 means the bar no longer reports a full-screen application.
    std::printf("fullscreen.closed=%d\n", bar.IsFullScreenAppOpen() ? 0 : 1);

    bar.SetState(tessel::APPBAR_FLOAT);
    Settle();
    std::printf("float.strut=%s\n", Join(Property(c, w, strut, XCB_ATOM_CARDINAL)).c_str());
    std::printf("float.partial=%s\n", Join(Property(c, w, partial, XCB_ATOM_CARDINAL)).c_str());

    // The window is destroyed before disconnecting. stdout is flushed because printf output is
    // buffered when piped.
    bar.DestroyWindow();
    xcb_disconnect(c);
    QFile::remove(platform::ProfilePath());
    std::fflush(stdout);
    return 0;
}
