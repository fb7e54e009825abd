#pragma once
// CAppBar: a desktop toolbar. A modeless dialog that registers with the
// desktop shell (platform/appbarshell.h), docks on an edge of the monitor it
// is on (lying over other windows: it takes no space from the work area,
// so maximised windows keep the whole screen) or floats, may hide
// at its edge and slide out when the mouse comes near, and snaps to an edge
// or to its floating rectangle while the user drags it by its client area.
// It mixes in the layout engine, so its controls follow its size.
//
// A program derives its bar with its own dialog template and sets `flags`
// and `sizeInc` in its constructor:
//
//   class CToolsBar : public CAppBar {
//   public:
//       CToolsBar() : CAppBar(kToolsBarTemplate) {
//           flags = tessel::ABF_ALLOWLEFTRIGHT | tessel::ABF_ALLOWTOPBOTTOM | tessel::ABF_ALLOWFLOAT;
//           sizeInc = {0, 0};
//       }
//   };
//   CToolsBar bar;
//   bar.SetState(remembered);   // an APPBARSTATE read from the profile
//   bar.Create();               // registers with the shell, shows the bar
//   bar.SetState();             // docks (or floats) as the state says
//   ...
//   bar.GetState(&remembered);  // before destruction
//
// CMonitor and GetVirtualScreenRect give the monitor geometry.
#include "tessel/controls/AppBarMath.h"
#include "tessel/layout/ProResize.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>

class QWidget;

// One monitor of the desktop; null until FromWindow.
class CMonitor {
public:
    CMonitor() = default;
    virtual ~CMonitor();

    // The monitor nearest to the window.
    void FromWindow(const QWidget* window);
    bool IsNull() const { return handle_ == 0; }
    // The monitor's whole rectangle (not its work area); empty when null.
    void GetMonitorRect(tessel::Rect* rect) const;
    // Its work area (less the desktop's panels); empty when null.
    void GetWorkRect(tessel::Rect* rect) const;

private:
    int handle_ = 0;  // monitor index + 1
};

// The bounding rectangle of all monitors.
void GetVirtualScreenRect(tessel::Rect* rect);

class CAppBar : public QDialog, public CProResizeBase {
    Q_OBJECT
public:
    // The bar's state as a host remembers it: 48 bytes, read and written whole.
    struct APPBARSTATE {
        std::uint32_t size = 48;
        std::uint32_t state = tessel::APPBAR_BOTTOM;
        std::int32_t autohide = 0;
        std::int32_t alwaysOnTop = 0;
        std::int32_t dockedDims[4] = {0, 0, 0, 0};  // thickness per edge
        tessel::Rect floatRect;                     // screen coordinates
    };

    // The message the shell's notifications arrive with ("AppBarNotify").
    static const unsigned s_uAppBarNotifyMsg;

    explicit CAppBar(int templateId, QWidget* parent = nullptr);
    explicit CAppBar(const tessel::DialogTemplate& tmpl, QWidget* parent = nullptr);
    ~CAppBar() override;

    // Creates the window: registers the bar with the shell, runs
    // OnInitDialog and shows it. True when the window exists.
    bool Create();
    // Unregisters the bar and hides the window (the destructor does it too).
    void DestroyWindow();
    bool IsCreated() const { return created_; }

    unsigned GetState() const;
    void GetState(APPBARSTATE* out) const;
    void SetState(const APPBARSTATE& in);
    void SetState();
    void SetState(unsigned newState);

    bool IsBarAutohide() const { return barState.autohide != 0; }
    bool IsBarAlwaysOnTop() const { return barState.alwaysOnTop != 0; }
    void GetFloatRect(tessel::Rect* out) const;
    int GetDockedDim(unsigned edge) const;
    unsigned GetAutohideEdge();
    void MimicState(unsigned changedMask, unsigned taskbarState);
    void ShowGripIcon(bool show);

    static bool IsEdgeLeftOrRight(unsigned s) { return tessel::IsEdgeLeftOrRight(s); }
    static bool IsEdgeTopOrBottom(unsigned s) { return tessel::IsEdgeTopOrBottom(s); }
    static unsigned GetEdgeFromPoint(unsigned flags, tessel::Point pt);
    static void ResetSystemKnowledge() {}

    // Whether state changes slide the bar (over 800 ms) or place it at once;
    // on by default, the desktop's "show window contents while dragging".
    static void SetSlideAnimation(bool on);
    static bool SlideAnimation();
    // The system sizes the bar measures with.
    static const tessel::AppBarMetrics& Metrics();

    // What the bar knows, for hosts and tests.
    unsigned GetFlags() const { return flags; }
    unsigned GetTaskbarState() const { return taskbarState; }
    unsigned GetProposedState() const { return proposedState; }
    bool IsAutohideVisible() const { return autohideVisible; }
    bool IsFullScreenAppOpen() const { return fullScreenAppOpen; }
    bool IsSliding() const { return slide_.isActive(); }
    bool IsAutohideTimerActive() const { return autohideTimer_.isActive(); }
    tessel::Rect WindowRect() const;
    bool HasToolWindowStyle() const;

protected:
    using CProResizeBase::GetRect;

    quintptr SHAppBarMessage(unsigned message, unsigned edge, qintptr param = 0, tessel::Rect* rect = nullptr);
    unsigned CalcProposedState(const tessel::Point& pt);
    void GetRect(unsigned state, tessel::Rect* rect);
    bool AdjustLocationForAutohide(bool show, tessel::Rect* rect);
    void SlideWindow(const tessel::Rect& target);
    void ShowHiddenAppBar(bool show);

    virtual void OnAppBarStateChange(bool proposed, unsigned state);
    virtual void OnAppBarForcedToDocked();
    virtual void OnABNFullScreenApp(bool open);
    virtual void OnABNPosChanged();
    virtual void OnABNStateChange(unsigned changedMask, unsigned taskbarState);
    virtual void OnABNWindowArrange(bool beginning);

    virtual bool OnInitDialog();
    std::uint32_t GetRKey() const override;
    tessel::Rect GetIntitialRectangle() const override;
    void DoSize(unsigned, int, int) override {}
    void DoSizing(unsigned, tessel::Rect*) override {}
    void DoMove(int, int) override {}
    void DoTimer(unsigned) override {}

    // The handlers of the window's events, callable with numbers.
    void OnAppBarCallbackMsg(unsigned notification, qintptr param);
    int OnCreate();
    void OnDestroy();
    void OnEnterSizeMove();
    void OnMoving(tessel::Rect* rect, tessel::Point cursor);
    void OnSizing(unsigned side, tessel::Rect* rect);
    void OnExitSizeMove();
    unsigned OnNcHitTest(tessel::Point pt, bool primaryDown);
    void OnActivate(bool active);
    void OnWindowPosChanged();
    void OnNcMouseMove();
    void OnTimer(tessel::Point cursor);
    // Not routed by the bar itself; a derived bar calls them from its own
    // resize handling and size limits.
    void OnSize();
    void OnGetMinMaxInfo(tessel::Size* minTrack, tessel::Size* maxTrack);

    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

    // Set by a derived bar's constructor.
    unsigned flags = 0;
    tessel::Size sizeInc{0, 0};

    // The bar's state.
    unsigned taskbarState = 0;
    APPBARSTATE barState;
    tessel::Point createPos{0, 0};
    tessel::Size createClientSize{100, 100};
    unsigned proposedState = tessel::APPBAR_UNKNOWN;
    bool fullScreenAppOpen = false;
    bool autohideVisible = true;
    std::atomic<long> reentryGuard{0};

private:
    // Raises the re-entry guard for a scope; First() when nothing else of
    // the guarded handlers runs further up the stack.
    class Guard {
    public:
        explicit Guard(std::atomic<long>& g) : g_(g), first_(++g_ == 1) {}
        ~Guard() { --g_; }
        bool First() const { return first_; }

    private:
        std::atomic<long>& g_;
        bool first_;
    };

    void Init();
    void SetToolWindowStyle(bool tool);
    void ApplyZOrder();
    void PlaceWindow(const tessel::Rect& r);
    void SlideTick();
    void StopSlide();
    bool SlideInputFilter(QEvent* e);
    tessel::Rect MonitorRect() const;
    tessel::Size Frame() const { return {0, 0}; }
    unsigned BorderHit(const QPoint& local) const;

    int templateId_ = 0;
    bool resizable_ = false;
    bool destroying_ = false;
    bool created_ = false;
    bool initialized_ = false;
    QTimer autohideTimer_;

    // The slide in progress.
    QTimer slide_;
    QElapsedTimer slideClock_;
    tessel::Rect slideFrom_, slideTo_, slideLast_;
    QPointer<QObject> slideWatcher_;

    // The drag in progress (by the client area or a sizing border).
    enum class Drag { None, Move, Size };
    Drag drag_ = Drag::None;
    unsigned dragSide_ = 0;
    QPoint dragPress_, dragLast_;
    tessel::Rect dragStart_;
};
