/*
 * Implements a dialog used as a desktop bar that either floats or docks to a screen edge, driving
 * the current app-bar shell with numbered requests and reacting to its notifications. barState is
 * the remembered state. proposedState is set only between the start and end of a drag, and while
 * it is set it overrides barState in GetState. SetState(unsigned) is the hub: it releases
 * auto-hide, registers with the shell, computes a rectangle and then slides or places the window,
 * and notifications and the end of a drag route back through it. The dialog draws no frame, so its
 * mouse handlers do their own hit testing, moving and sizing, feeding OnMoving, OnSizing and
 * OnExitSizeMove.
 */
#include "tessel/controls/AppBar.h"

#include "platform/appbarshell.h"
#include "platform/monitors.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "tessel/support/Logger.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

using tessel::Point;
using tessel::Rect;
using tessel::Size;

namespace {

// Converts a shell screen rectangle to a tessel Rect field for field; ToScreen does the reverse.
Rect FromScreen(const platform::ScreenRect& r)
{
    return Rect{r.left, r.top, r.right, r.bottom};
}

platform::ScreenRect ToScreen(const Rect& r)
{
    return platform::ScreenRect{r.left, r.top, r.right, r.bottom};
}

// Process-wide switch; while it is off, SlideWindow places the bar at once.
bool g_slideAnimation = true;

// Watches the whole application for input while a bar slides: any key or
// mouse button ends the slide where it is.
class SlideInputWatcher : public QObject {
public:
    // Installs itself on the application, so every event of every object passes through f_; a true
    // result from f_ would swallow the event.
    explicit SlideInputWatcher(std::function<bool(QEvent*)> f) : f_(std::move(f))
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override { return f_(e); }

private:
    std::function<bool(QEvent*)> f_;
};

constexpr int kBorder = 4;  // width of the sizing border inside the bar

} // namespace

// ------------------------------------------------------------------ monitors

CMonitor::~CMonitor() = default;

// Stores the monitor index plus one, as GetMonitorRect and GetWorkRect subtract one before
// indexing.
void CMonitor::FromWindow(const QWidget* window)
{
    handle_ = platform::MonitorFromWindow(window) + 1;
}

void CMonitor::GetMonitorRect(Rect* rect) const
{
    if (!rect) return;
    // Valid handles run from 1 to the number of monitors; any other value gives an empty Rect.
    const auto all = platform::Monitors();
    *rect = (handle_ > 0 && handle_ <= static_cast<int>(all.size()))
                ? FromScreen(all[static_cast<std::size_t>(handle_ - 1)].full)
                : Rect{};
}

// Same lookup as GetMonitorRect, but it returns the work area.
void CMonitor::GetWorkRect(Rect* rect) const
{
    if (!rect) return;
    const auto all = platform::Monitors();
    *rect = (handle_ > 0 && handle_ <= static_cast<int>(all.size()))
                ? FromScreen(all[static_cast<std::size_t>(handle_ - 1)].work)
                : Rect{};
}

void GetVirtualScreenRect(Rect* rect)
{
    if (rect) *rect = FromScreen(platform::VirtualScreenRect());
}

// -------------------------------------------------------------------- the bar

static_assert(sizeof(CAppBar::APPBARSTATE) == 48, "the remembered state is 48 bytes");

// Obtained once at static initialisation; because the same name always gives the same number,
// every bar shares it, and ABM_NEW passes it to the shell as the callback.
const unsigned CAppBar::s_uAppBarNotifyMsg = platform::RegisterWindowMessage(QStringLiteral("AppBarNotify"));

// Builds the controls from the registered template when the id is known; otherwise the dialog
// stays empty but is still initialised.
CAppBar::CAppBar(int templateId, QWidget* parent) : QDialog(parent), templateId_(templateId)
{
    if (const tessel::DialogTemplate* t = tessel::FindDialogTemplate(templateId)) {
        tessel::BuildDialog(this, *t);
        // Only a template marked DLG_RESIZABLE gets the sizing border that BorderHit reports.
        resizable_ = t->style & tessel::DLG_RESIZABLE;
    }
    Init();
}

CAppBar::CAppBar(const tessel::DialogTemplate& tmpl, QWidget* parent) : QDialog(parent), templateId_(tmpl.id)
{
    tessel::BuildDialog(this, tmpl);
    resizable_ = tmpl.style & tessel::DLG_RESIZABLE;
    Init();
}

void CAppBar::Init()
{
    // The bar draws no frame of its own making: it is dragged by its client
    // area and sized on its inner edge, both handled here.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Showing the bar does not take focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Lifts any size limits the template may have set, so that a docked bar can take the thickness
    // of its edge.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Tracking gives move events with no button held, which mouseMoveEvent uses for the sizing
    // cursor and for bringing out a hidden bar.
    setMouseTracking(true);
    // Snapshot of the taskbar state; ABN_STATECHANGE later compares the new state against it.
    taskbarState = static_cast<unsigned>(SHAppBarMessage(platform::ABM_GETSTATE, 0));
    // Every 800 ms OnTimer checks the cursor against the bar to decide whether an auto-hidden bar
    // should retract.
    autohideTimer_.setInterval(800);
    connect(&autohideTimer_, &QTimer::timeout, this, [this] {
        const QPoint c = QCursor::pos();
        OnTimer(Point{c.x(), c.y()});
    });
    // About 66 ticks a second during a slide; SlideTick works from the elapsed time, not from the
    // number of ticks.
    slide_.setInterval(15);
    connect(&slide_, &QTimer::timeout, this, [this] { SlideTick(); });
}

CAppBar::~CAppBar()
{
    // Unregisters the bar from the shell before the widget goes; this does nothing when the bar
    // was never created.
    DestroyWindow();
}

void CAppBar::SetSlideAnimation(bool on) { g_slideAnimation = on; }
bool CAppBar::SlideAnimation() { return g_slideAnimation; }

const tessel::AppBarMetrics& CAppBar::Metrics()
{
    // Computed on first use only; without a QApplication the AppBarMetrics defaults stay, and each
    // value read from the style is at least 1.
    static const tessel::AppBarMetrics m = [] {
        tessel::AppBarMetrics r;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyle* s = QApplication::style();
            r.cxVScroll = r.cyHScroll = std::max(1, s->pixelMetric(QStyle::PM_ScrollBarExtent));
            r.cyCaption = std::max(1, s->pixelMetric(QStyle::PM_TitleBarHeight));
        }
        return r;
    }();
    return m;
}

Rect CAppBar::WindowRect() const
{
    const QRect g = geometry();
    return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

bool CAppBar::HasToolWindowStyle() const
{
    // Only the window type bits are compared, so extra hint flags do not change the answer.
    return (windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

void CAppBar::SetToolWindowStyle(bool tool)
{
    // Changing the window's kind hides it, as the style change does elsewhere.
    Qt::WindowFlags f = windowFlags() & ~Qt::WindowType_Mask;
    // FramelessWindowHint is set again because the whole flag set is replaced.
    f |= (tool ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
    setWindowFlags(f);
}

void CAppBar::PlaceWindow(const Rect& r)
{
    // A negative width or height from an inverted Rect is clamped to 0.
    setGeometry(QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())));
}

Rect CAppBar::MonitorRect() const
{
    // The full area (not the work area) of the monitor that holds the window's current rectangle.
    const auto all = platform::Monitors();
    const int i = platform::MonitorFromRect(ToScreen(WindowRect()));
    return FromScreen(all[static_cast<std::size_t>(i)].full);
}

// ---------------------------------------------------------------- the shell

quintptr CAppBar::SHAppBarMessage(unsigned message, unsigned edge, qintptr param, Rect* rect)
{
    // Packs the request for the shell: the bar as the window, the notification number only with
    // ABM_NEW, the edge, and the rectangle in both directions.
    platform::APPBARDATA d;
    d.hWnd = this;
    d.uCallbackMessage = message == platform::ABM_NEW ? s_uAppBarNotifyMsg : 0;
    d.uEdge = edge;
    d.rc = rect ? ToScreen(*rect) : platform::ScreenRect{};
    d.lParam = param;
    const quintptr result = platform::CurrentAppBarShell().Message(message, d);
    // The rectangle as the shell may have adjusted it (for example by ABM_QUERYPOS) is copied back
    // to the caller.
    if (rect) *rect = FromScreen(d.rc);
    return result;
}

// ------------------------------------------------------------------- state

unsigned CAppBar::GetState() const
{
    // During a drag the proposed edge counts as the state, so the bar is placed where the cursor
    // points before the drop.
    return proposedState != tessel::APPBAR_UNKNOWN ? proposedState : barState.state;
}

void CAppBar::GetState(APPBARSTATE* out) const
{
    if (!out) return;
    // Only as many bytes as the caller's size field states are copied, and that field is restored,
    // so a shorter struct stays valid: a size of 24 copies the first 24 bytes.
    const std::uint32_t keep = out->size;
    const std::size_t n = std::min<std::size_t>(keep, sizeof(APPBARSTATE));
    std::memcpy(static_cast<void*>(out), &barState, n);
    out->size = keep;
}

void CAppBar::SetState(const APPBARSTATE& in)
{
    // A shorter struct overwrites only its own in.size bytes; the rest of barState keeps its old
    // values, and size is then set to the full 48.
    const std::size_t n = std::min<std::size_t>(in.size, sizeof(APPBARSTATE));
    std::memcpy(static_cast<void*>(&barState), &in, n);
    barState.size = sizeof(APPBARSTATE);
    // Before Create the state is only stored; a created bar is placed at once.
    if (created_) SetState(GetState());
}

void CAppBar::SetState()
{
    SetState(GetState());
}

void CAppBar::GetFloatRect(Rect* out) const
{
    if (out) *out = barState.floatRect;
}

int CAppBar::GetDockedDim(unsigned edge) const
{
    // Only edge values 0 to 3 index dockedDims; any other value gives 0.
    return edge < 4 ? barState.dockedDims[edge] : 0;
}

unsigned CAppBar::GetAutohideEdge()
{
    // Asks the shell which bar auto-hides on each edge and compares the answer with this bar's own
    // address.
    for (unsigned edge = 0; edge < 4; ++edge)
        if (SHAppBarMessage(platform::ABM_GETAUTOHIDEBAR, edge) == reinterpret_cast<quintptr>(static_cast<QWidget*>(this)))
            return edge;
    // APPBAR_UNKNOWN means this bar holds auto-hide on no edge.
    return tessel::APPBAR_UNKNOWN;
}

unsigned CAppBar::GetEdgeFromPoint(unsigned flags, Point pt)
{
    return tessel::AppBarEdgeFromPoint(flags, pt, FromScreen(platform::VirtualScreenRect()), Metrics());
}

unsigned CAppBar::CalcProposedState(const Point& pt)
{
    // Ctrl held during a drag forces floating, but only when ABF_ALLOWFLOAT is set.
    const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    if (ctrl && (flags & tessel::ABF_ALLOWFLOAT)) return tessel::APPBAR_FLOAT;
    // Where no edge can be reserved, the bar only floats.
    if (!platform::CurrentAppBarShell().CanReserveEdges()) return tessel::APPBAR_FLOAT;
    return GetEdgeFromPoint(flags, pt);
}

void CAppBar::GetRect(unsigned state, Rect* rect)
{
    if (!rect || !tessel::IsEdge(state)) return;
    *rect = MonitorRect();
    // Starts from the whole monitor. A bar that does not auto-hide lets the shell trim the
    // rectangle with ABM_QUERYPOS, and AppBarDockedRect then cuts it to the remembered thickness
    // for that edge.
    if (!IsBarAutohide()) SHAppBarMessage(platform::ABM_QUERYPOS, state, 0, rect);
    *rect = tessel::AppBarDockedRect(state, *rect, barState.dockedDims[state]);
}

bool CAppBar::AdjustLocationForAutohide(bool show, Rect* rect)
{
    if (!rect) return false;
    // Returns whether the rectangle was adjusted; ShowHiddenAppBar slides only when it was.
    return tessel::AppBarAutohideRect(GetState(), IsBarAutohide(), show, MonitorRect(), Metrics(), *rect);
}

void CAppBar::SetState(unsigned newState)
{
    // Where the shell cannot reserve edges, every docking request turns into floating, and the
    // reason is logged only once per process.
    if (tessel::IsEdge(newState) && !platform::CurrentAppBarShell().CanReserveEdges()) {
        static std::once_flag said;
        std::call_once(said, [] {
            GUIC_LOG.Trace("Оконная система не позволяет закрепить панель у края экрана: панель остаётся плавающей");
        });
        newState = tessel::APPBAR_FLOAT;
    }

    // 1. No auto-hide registration survives a change of state.
    autohideTimer_.stop();
    // Auto-hide is released on whichever edge holds it before the new state applies; step 6 takes
    // it again when it is still wanted.
    const unsigned ahEdge = GetAutohideEdge();
    if (ahEdge != tessel::APPBAR_UNKNOWN) SHAppBarMessage(platform::ABM_SETAUTOHIDEBAR, ahEdge, 0);

    // 2.
    if (proposedState == newState && newState == tessel::APPBAR_FLOAT) return;

    // 3.
    const bool changed = barState.state != newState;
    // changed is computed before the store, so step 8 runs only on a real transition.
    barState.state = newState;

    // Step 4 only unregisters from the shell; the window stays where it is.
    if (newState == tessel::APPBAR_UNKNOWN) {
        // 4.
        SHAppBarMessage(platform::ABM_REMOVE, 0);
    } else if (newState == tessel::APPBAR_FLOAT) {
        // 5. A floating bar has a taskbar button again.
        if (HasToolWindowStyle()) SetToolWindowStyle(false);
        // The shell is told that the bar holds no edge rectangle only on a transition to floating.
        if (changed) {
            Rect empty;
            SHAppBarMessage(platform::ABM_SETPOS, tessel::APPBAR_FLOAT, 0, &empty);
        }
        // A minimised bar keeps its float rectangle untouched and is not shown.
        if (!isMinimized()) {
            // A bar that never floated floats where it is.
            if (barState.floatRect.Width() <= 0 || barState.floatRect.Height() <= 0)
                barState.floatRect = WindowRect();
            StopSlide();
            PlaceWindow(barState.floatRect);
            // A bar that is not created, or that is being destroyed, is not shown.
            if (created_ && !destroying_) show();
        }
    } else {
        // 6.
        if (IsBarAutohide()) {
            // During a drag, auto-hide is requested for the proposed edge.
            const unsigned edge = proposedState != tessel::APPBAR_UNKNOWN ? proposedState : newState;
            // If the shell refuses, the bar falls back to plain docking and OnAppBarForcedToDocked
            // tells the user.
            if (!SHAppBarMessage(platform::ABM_SETAUTOHIDEBAR, edge, 1)) {
                barState.autohide = 0;
                OnAppBarForcedToDocked();
            }
        }
        const unsigned eff = GetState();
        // The bar registers its edge with an empty rectangle: it lies over
        // the other windows and takes no space from the work area, so that
        // maximised windows keep the whole screen.
        Rect empty;
        SHAppBarMessage(platform::ABM_SETPOS, eff, 0, &empty);
        Rect r;
        GetRect(eff, &r);
        // An auto-hide bar is then moved to its shown or hidden position according to
        // autohideVisible.
        AdjustLocationForAutohide(autohideVisible, &r);
        SlideWindow(r);
        // isHidden also covers a bar that SetToolWindowStyle hid when it changed the window flags.
        if (created_ && !destroying_ && isHidden()) show();
    }

    // 7.
    ApplyZOrder();

    // 8.
    if (changed) {
        // On a transition the shell gets ABM_ACTIVATE, and the OnAppBarStateChange hook gets the
        // committed state with proposed set to false.
        SHAppBarMessage(platform::ABM_ACTIVATE, 0);
        OnAppBarStateChange(false, newState);
    }

    // 9.
    if (IsBarAutohide() && tessel::IsEdge(GetState()) && created_ && !destroying_) autohideTimer_.start();
}

void CAppBar::ApplyZOrder()
{
    if (destroying_) return;
    // While a full-screen program is open, always-on-top is suspended and the flag is dropped.
    const bool top = barState.alwaysOnTop && !fullScreenAppOpen;
    const bool has = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (has != top) {
        const bool visible = isVisible();
        // Changing a window flag hides a visible widget, so the widget is shown again.
        setWindowFlag(Qt::WindowStaysOnTopHint, top);
        if (visible) show();
    }
    if (!isVisible()) return;
    // A bar that wants to stay on top goes beneath a full-screen program; otherwise a bar on top
    // is raised.
    if (barState.alwaysOnTop && fullScreenAppOpen)
        lower();
    else if (top)
        raise();
}

void CAppBar::MimicState(unsigned changedMask, unsigned tb)
{
    // The new auto-hide and always-on-top flags come from AppBarMimicState; reapply runs SetState
    // again so that the change takes effect.
    const tessel::AppBarMimic m =
        tessel::AppBarMimicState(flags, changedMask, tb, IsBarAutohide(), IsBarAlwaysOnTop());
    barState.autohide = m.autohide ? 1 : 0;
    barState.alwaysOnTop = m.alwaysOnTop ? 1 : 0;
    if (m.reapply) SetState(GetState());
}

void CAppBar::ShowGripIcon(bool show)
{
    // The grip is shown or hidden only when the template has one.
    if (QWidget* grip = tessel::FindControl(this, tessel::kSizeGripId)) grip->setVisible(show);
}

// ------------------------------------------------------------------- slides

void CAppBar::SlideWindow(const Rect& target)
{
    // An unchanged target only cancels any slide in progress.
    if (WindowRect() == target) {
        StopSlide();
        return;
    }
    StopSlide();
    // Without animation, or with the window not visible, the target is placed at once.
    if (!g_slideAnimation || !isVisible()) {
        PlaceWindow(target);
        return;
    }
    // slideLast_ starts at the starting rectangle, so a tick moves the window only once the
    // stepped rectangle differs from it.
    slideFrom_ = slideLast_ = WindowRect();
    slideTo_ = target;
    slideClock_.start();
    // From now on any key press or click anywhere in the application cuts the slide short.
    slideWatcher_ = new SlideInputWatcher([this](QEvent* e) { return SlideInputFilter(e); });
    slide_.start();
}

void CAppBar::SlideTick()
{
    constexpr qint64 kSlideMs = 800;
    const qint64 t = slideClock_.elapsed();
    // After 800 ms the bar lands exactly on the target, whatever rounding the steps made.
    if (t >= kSlideMs) {
        const Rect target = slideTo_;
        StopSlide();
        PlaceWindow(target);
        return;
    }
    // Fraction of the slide done, from 0 to just under 1: 400 ms gives 0.5.
    const Rect r = tessel::AppBarSlideStep(slideFrom_, slideTo_, static_cast<double>(t) / kSlideMs);
    // A repeated rectangle is skipped, so setGeometry is called only when the position changes.
    if (!(r == slideLast_)) {
        PlaceWindow(r);
        slideLast_ = r;
    }
}

bool CAppBar::SlideInputFilter(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
        // Input ends the slide where it is; the next step places the bar.
        QTimer::singleShot(0, this, [this] { StopSlide(); });
        slide_.stop();
        break;
    default:
        break;
    }
    // Returns false, so the input still reaches its target.
    return false;
}

void CAppBar::StopSlide()
{
    slide_.stop();
    // Deleting the watcher removes its application-wide filter; when no slide runs, the pointer is
    // null and nothing happens.
    delete slideWatcher_.data();
}

void CAppBar::ShowHiddenAppBar(bool show)
{
    Rect r = WindowRect();
    // When no adjustment applies, the bar counts as visible and does not move.
    if (AdjustLocationForAutohide(show, &r)) {
        autohideVisible = show;
        SlideWindow(r);
    } else {
        autohideVisible = true;
    }
}

// ------------------------------------------------------------ default hooks

void CAppBar::OnAppBarStateChange(bool proposed, unsigned state)
{
    // Acts only on a proposed edge while the bar still has its taskbar button.
    if (!proposed || state == tessel::APPBAR_FLOAT || HasToolWindowStyle()) return;
    // A floating bar loses its taskbar button as soon as a drag proposes an edge.
    SetToolWindowStyle(true);
    show();
    // A drag in progress grabs the mouse, so that its move and release events keep arriving after
    // the flag change.
    if (drag_ != Drag::None) grabMouse();
}

void CAppBar::OnAppBarForcedToDocked()
{
    platform::MessageBox(QString::fromUtf8("С этой стороны экрана уже имеется скрываемая панель.\n"
                                           "Только одна панель может автоматически скрываться."),
                         windowTitle(), platform::MB_OK | platform::MB_ICONERROR, nullptr);
}

void CAppBar::OnABNFullScreenApp(bool open)
{
    // Stores the flag and runs SetState again, whose ApplyZOrder lowers or raises the bar.
    fullScreenAppOpen = open;
    SetState(GetState());
}

void CAppBar::OnABNPosChanged()
{
    // GetRect skips ABM_QUERYPOS for an auto-hide bar, and a floating bar has no edge, so neither
    // needs to be placed again when other bars move.
    if (GetState() == tessel::APPBAR_FLOAT || IsBarAutohide()) return;
    SetState(GetState());
}

void CAppBar::OnABNStateChange(unsigned changedMask, unsigned tb)
{
    MimicState(changedMask, tb);
}

// Window arrangement needs nothing from the bar.
void CAppBar::OnABNWindowArrange(bool) {}

void CAppBar::OnAppBarCallbackMsg(unsigned notification, qintptr param)
{
    switch (notification) {
    case platform::ABN_STATECHANGE: {
        // The taskbar state is read again and compared with the last snapshot, so OnABNStateChange
        // learns which bits changed.
        const unsigned now = static_cast<unsigned>(SHAppBarMessage(platform::ABM_GETSTATE, 0));
        OnABNStateChange(tessel::AppBarStateChangeMask(taskbarState, now), now);
        taskbarState = now;
        break;
    }
    case platform::ABN_POSCHANGED:
        OnABNPosChanged();
        break;
    case platform::ABN_FULLSCREENAPP:
        // A non-zero param means a full-screen program opened; zero means it closed.
        OnABNFullScreenApp(param != 0);
        break;
    case platform::ABN_WINDOWARRANGE:
        OnABNWindowArrange(param != 0);
        break;
    default:
        break;
    }
}

// --------------------------------------------------------- window lifetime

bool CAppBar::Create()
{
    if (created_) return true;
    winId();  // the native window exists before the shell hears of it
    // created_ is raised before OnCreate so that SetState calls made from it through MimicState
    // can act; a result of -1 rolls it back.
    created_ = true;
    if (OnCreate() == -1) {
        created_ = false;
        return false;
    }
    // OnInitDialog runs on the first Create only, even when the bar is destroyed and created
    // again.
    if (!initialized_) {
        initialized_ = true;
        OnInitDialog();
    }
    show();
    return true;
}

void CAppBar::DestroyWindow()
{
    // A second destroy returns here and does nothing.
    if (!created_) return;
    OnDestroy();
    created_ = false;
    hide();
}

int CAppBar::OnCreate()
{
    const QRect g = geometry();
    // The position and size at creation feed GetIntitialRectangle and the grip placement in
    // OnInitDialog.
    createPos = Point{g.x(), g.y()};
    createClientSize = Size{g.width(), g.height() + 1};
    // A bar created docked starts as a tool window, without a taskbar button.
    if (tessel::IsEdge(GetState()) && !HasToolWindowStyle()) SetToolWindowStyle(true);
    // ABM_NEW is the one request that carries the callback number, so shell notifications arrive
    // as MessageEvents from here on.
    SHAppBarMessage(platform::ABM_NEW, 0);
    // Both bits are passed as changed, so AppBarMimicState weighs both against the taskbar state.
    MimicState(platform::ABS_AUTOHIDE | platform::ABS_ALWAYSONTOP, taskbarState);
    return 0;
}

void CAppBar::OnDestroy()
{
    // destroying_ keeps SetState from showing the bar, restacking it or restarting the timer while
    // it unregisters.
    destroying_ = true;
    autohideTimer_.stop();
    StopSlide();
    // APPBAR_UNKNOWN makes SetState send ABM_REMOVE.
    SetState(tessel::APPBAR_UNKNOWN);
    destroying_ = false;
}

Rect CAppBar::GetIntitialRectangle() const
{
    return Rect{createPos.x, createPos.y, createPos.x + createClientSize.cx, createPos.y + createClientSize.cy};
}

std::uint32_t CAppBar::GetRKey() const
{
    return static_cast<std::uint32_t>(templateId_);
}

bool CAppBar::OnInitDialog()
{
    // Hands the dialog to the resizing engine, then anchors the size grip at the bottom right of
    // the creation size so that it follows both edges.
    ActivateResize(this);
    if (QWidget* grip = tessel::FindControl(this, tessel::kSizeGripId)) {
        DelArea(tessel::kSizeGripId, false);
        grip->move(createClientSize.cx - grip->width(), createClientSize.cy - grip->height());
        AddArea(tessel::kSizeGripId, CR_MOVE_X | CR_MOVE_Y, CR_Coff{}, CR_Coff{});
    }
    // The engine keeps a window at its design size; a docked bar takes the
    // thickness its edge has.
    setMinimumSize(0, 0);
    return true;
}

// --------------------------------------------------------- drags and sizes

void CAppBar::OnEnterSizeMove()
{
    // Marks a drag as in progress; OnExitSizeMove takes APPBAR_UNKNOWN as no drag.
    proposedState = GetState();
}

void CAppBar::OnMoving(Rect* rect, Point cursor)
{
    Guard guard(reentryGuard);
    if (!guard.First() || !rect) return;
    const unsigned proposal = CalcProposedState(cursor);
    const bool changed = proposal != proposedState;
    proposedState = proposal;
    // On switching to floating during a drag, the remembered float size is used, or the dragged
    // size when none is remembered, and AppBarFloatDragRect places it around the cursor.
    if (changed && proposal == tessel::APPBAR_FLOAT) {
        Rect f = barState.floatRect;
        if (f.Width() <= 0 || f.Height() <= 0) f = Rect{0, 0, rect->Width(), rect->Height()};
        *rect = tessel::AppBarFloatDragRect(f, cursor, Metrics());
    }
    // GetRect leaves a non-edge proposal alone, so a floating drag keeps the moved rectangle.
    GetRect(proposal, rect);
    // The hook learns whether the proposal has just changed; the default turns the bar into a tool
    // window at the first edge proposed.
    OnAppBarStateChange(changed, proposal);
}

void CAppBar::OnSizing(unsigned side, Rect* rect)
{
    if (rect) *rect = tessel::AppBarSizingRect(side, *rect, Frame(), sizeInc);
}

void CAppBar::OnExitSizeMove()
{
    const unsigned s = proposedState;
    proposedState = tessel::APPBAR_UNKNOWN;
    // A release with no drag started leaves everything as it is.
    if (s == tessel::APPBAR_UNKNOWN) return;  // no drag was in progress
    const Rect r = WindowRect();
    // Resizing on the bar's own edge remembers the new thickness: the width for left or right, the
    // height for top or bottom.
    if (s == barState.state && tessel::IsEdge(s))
        barState.dockedDims[s] = tessel::IsEdgeLeftOrRight(s) ? r.Width() : r.Height();
    if (s == tessel::APPBAR_FLOAT) barState.floatRect = r;
    // SetState commits the drop, docking or floating from the recorded rectangles.
    SetState(s);
}

unsigned CAppBar::BorderHit(const QPoint& p) const
{
    // A bar that cannot be resized has no sizing border.
    if (!resizable_) return tessel::HTCLIENT;
    // Corners win over edges: a point at (2, 2) is within 4 pixels of both the left and top edges
    // and gives HTTOPLEFT.
    const bool left = p.x() < kBorder, right = p.x() >= width() - kBorder;
    const bool top = p.y() < kBorder, bottom = p.y() >= height() - kBorder;
    if (top && left) return tessel::HTTOPLEFT;
    if (top && right) return tessel::HTTOPRIGHT;
    if (bottom && left) return tessel::HTBOTTOMLEFT;
    if (bottom && right) return tessel::HTBOTTOMRIGHT;
    if (left) return tessel::HTLEFT;
    if (right) return tessel::HTRIGHT;
    if (top) return tessel::HTTOP;
    if (bottom) return tessel::HTBOTTOM;
    return tessel::HTCLIENT;
}

unsigned CAppBar::OnNcHitTest(Point pt, bool primaryDown)
{
    // The global point is mapped into widget coordinates for the border test.
    const unsigned hit = BorderHit(mapFromGlobal(QPoint(pt.x, pt.y)));
    Rect client = WindowRect();
    // A resizable bar's client rectangle excludes the 4-pixel sizing border.
    if (resizable_) client = Rect{client.left + kBorder, client.top + kBorder, client.right - kBorder, client.bottom - kBorder};
    return tessel::AppBarHitTest(GetState(), hit, primaryDown, pt, client, sizeInc);
}

void CAppBar::OnGetMinMaxInfo(Size* minTrack, Size* maxTrack)
{
    // The smallest tracking size is the content minimum plus the frame.
    if (minTrack) *minTrack = Size{GetMin().cx + Frame().cx, GetMin().cy + Frame().cy};
    if (!maxTrack) return;
    const unsigned s = GetState();
    const Rect r = s == tessel::APPBAR_FLOAT ? FromScreen(platform::VirtualScreenRect()) : MonitorRect();
    *maxTrack = Size{r.Width(), r.Height()};
    // A docked bar may take at most half the monitor across its edge: on a monitor 1920 wide, a
    // left bar is limited to 960.
    if (tessel::IsEdgeLeftOrRight(s)) maxTrack->cx /= 2;
    if (tessel::IsEdgeTopOrBottom(s)) maxTrack->cy /= 2;
}

void CAppBar::OnSize()
{
    Recalculate();
}

// --------------------------------------------------- activity and auto-hide

void CAppBar::OnActivate(bool active)
{
    Guard guard(reentryGuard);
    // Only activation is reported to the shell.
    if (active) SHAppBarMessage(platform::ABM_ACTIVATE, 0);
}

void CAppBar::OnWindowPosChanged()
{
    // Each move, resize or show of a created bar is reported to the shell.
    if (created_) SHAppBarMessage(platform::ABM_WINDOWPOSCHANGED, 0);
}

void CAppBar::OnNcMouseMove()
{
    Guard guard(reentryGuard);
    // An inactive bar is brought out when the pointer enters it.
    if (guard.First() && !isActiveWindow()) ShowHiddenAppBar(true);
}

void CAppBar::OnTimer(Point cursor)
{
    Guard guard(reentryGuard);
    // Only a bar that is out and inactive is checked; an active bar stays out.
    if (!guard.First() || !autohideVisible || isActiveWindow()) return;
    const tessel::AppBarMetrics& m = Metrics();
    Rect r = WindowRect();
    // The rectangle grows by twice the double-click distance on each side, so the pointer may
    // stray a little before the bar retracts: a distance of 4 gives a margin of 8.
    r.left -= 2 * m.cxDoubleClk;
    r.right += 2 * m.cxDoubleClk;
    r.top -= 2 * m.cyDoubleClk;
    r.bottom += 2 * m.cyDoubleClk;
    const bool inside = cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom;
    if (!inside) ShowHiddenAppBar(false);
}

// ------------------------------------------------------------ Qt's events

bool CAppBar::event(QEvent* e)
{
    // Shell notifications carry the notification in wParam and its argument in lParam, and they
    // are consumed here.
    if (auto* m = platform::MessageEvent::From(e, s_uAppBarNotifyMsg)) {
        OnAppBarCallbackMsg(static_cast<unsigned>(m->wParam()), m->lParam());
        return true;
    }
    switch (e->type()) {
    case QEvent::WindowActivate:
        OnActivate(true);
        break;
    case QEvent::WindowDeactivate:
        OnActivate(false);
        break;
    case QEvent::Enter:
        OnNcMouseMove();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show: {
        // Qt handles the event first, so the geometry is current before the shell is told.
        const bool r = QDialog::event(e);
        OnWindowPosChanged();
        return r;
    }
    default:
        break;
    }
    return QDialog::event(e);
}

namespace {

// Maps border hit codes to the sizing sides that OnSizing expects; 0 means the hit is not a
// border.
unsigned SideOf(unsigned hit)
{
    switch (hit) {
    case tessel::HTLEFT: return tessel::WMSZ_LEFT;
    case tessel::HTRIGHT: return tessel::WMSZ_RIGHT;
    case tessel::HTTOP: return tessel::WMSZ_TOP;
    case tessel::HTTOPLEFT: return tessel::WMSZ_TOPLEFT;
    case tessel::HTTOPRIGHT: return tessel::WMSZ_TOPRIGHT;
    case tessel::HTBOTTOM: return tessel::WMSZ_BOTTOM;
    case tessel::HTBOTTOMLEFT: return tessel::WMSZ_BOTTOMLEFT;
    case tessel::HTBOTTOMRIGHT: return tessel::WMSZ_BOTTOMRIGHT;
    default: return 0;
    }
}

// Cursor shape for each hit code; each diagonal cursor serves two opposite corners.
Qt::CursorShape CursorOf(unsigned hit)
{
    switch (hit) {
    case tessel::HTLEFT: case tessel::HTRIGHT: return Qt::SizeHorCursor;
    case tessel::HTTOP: case tessel::HTBOTTOM: return Qt::SizeVerCursor;
    case tessel::HTTOPLEFT: case tessel::HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case tessel::HTTOPRIGHT: case tessel::HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

void CAppBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(e);
        return;
    }
    const QPoint g = e->globalPosition().toPoint();
    const unsigned hit = OnNcHitTest(Point{g.x(), g.y()}, true);
    // HTCAPTION starts a move and a border starts a resize; any other hit is ordinary dialog
    // input.
    if (hit == tessel::HTCAPTION) {
        drag_ = Drag::Move;
    } else if (SideOf(hit) != 0) {
        drag_ = Drag::Size;
        dragSide_ = SideOf(hit);
    } else {
        QDialog::mousePressEvent(e);
        return;
    }
    // A move is applied step by step from dragLast_, a resize in one piece from dragPress_ and
    // dragStart_.
    dragPress_ = dragLast_ = g;
    dragStart_ = WindowRect();
    OnEnterSizeMove();
    e->accept();
}

void CAppBar::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint g = e->globalPosition().toPoint();
    if (drag_ == Drag::None) {
        setCursor(CursorOf(OnNcHitTest(Point{g.x(), g.y()}, false)));
        // Moving over a hidden bar brings it out, as an Enter event does.
        if (!autohideVisible) OnNcMouseMove();
        QDialog::mouseMoveEvent(e);
        return;
    }
    if (drag_ == Drag::Move) {
        Rect r = WindowRect();
        // The current rectangle, shifted by the step since the last event, goes to OnMoving, which
        // may replace it with an edge or float rectangle.
        const QPoint d = g - dragLast_;
        r = Rect{r.left + d.x(), r.top + d.y(), r.right + d.x(), r.bottom + d.y()};
        dragLast_ = g;
        OnMoving(&r, Point{g.x(), g.y()});
        PlaceWindow(r);
    } else {
        // A resize is recomputed from the start rectangle and the total pointer travel: dragging
        // the left side 30 pixels right from a left of 100 gives a left of 130.
        Rect r = dragStart_;
        const QPoint d = g - dragPress_;
        switch (dragSide_) {
        case tessel::WMSZ_LEFT: case tessel::WMSZ_TOPLEFT: case tessel::WMSZ_BOTTOMLEFT: r.left += d.x(); break;
        case tessel::WMSZ_RIGHT: case tessel::WMSZ_TOPRIGHT: case tessel::WMSZ_BOTTOMRIGHT: r.right += d.x(); break;
        default: break;
        }
        switch (dragSide_) {
        case tessel::WMSZ_TOP: case tessel::WMSZ_TOPLEFT: case tessel::WMSZ_TOPRIGHT: r.top += d.y(); break;
        case tessel::WMSZ_BOTTOM: case tessel::WMSZ_BOTTOMLEFT: case tessel::WMSZ_BOTTOMRIGHT: r.bottom += d.y(); break;
        default: break;
        }
        // Keeps at least 1 pixel each way before OnSizing applies its limits.
        if (r.Width() < 1) r.right = r.left + 1;
        if (r.Height() < 1) r.bottom = r.top + 1;
        OnSizing(dragSide_, &r);
        PlaceWindow(r);
    }
    e->accept();
}

void CAppBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (drag_ == Drag::None || e->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(e);
        return;
    }
    drag_ = Drag::None;
    // Releases the grab that OnAppBarStateChange may have taken.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    // Ends the drag, so that the dropped state takes effect.
    OnExitSizeMove();
    e->accept();
}

void CAppBar::closeEvent(QCloseEvent* e)
{
    // Closing the bar takes it off the desktop: the shell forgets it.
    DestroyWindow();
    e->accept();
}

void CAppBar::reject()
{
    // Escape does not close a desktop toolbar.
}
