#include "keyva/CCTester.h"

#include "platform/uithread.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace {

constexpr int kSplashWidth = 220;
constexpr int kCloseDelayMs = 100;

// Shared by every CC_Tester of the process. Never destroyed, so that testers
// destroyed late at exit still find it.
struct Splash {
    QPointer<QWidget> window;     // the splash window
    QPointer<QPushButton> text;   // its face, showing the module name
    QPointer<QTimer> timer;       // the close timer, owned by the window
    std::string shownName;

    std::mutex mutex;             // guards the two below
    bool pending = false;         // an announcement waits for the application
    std::string pendingName;
};

Splash& State()
{
    static Splash* splash = new Splash;
    return *splash;
}

// Widgets exist only in a process with a QApplication, and only on its thread.
bool HaveGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void CloseSplash()
{
    Splash& s = State();
    if (!HaveGui()) {
        // The application is gone (exit): its widgets must not be touched.
        s.window = nullptr;
        s.text = nullptr;
        s.timer = nullptr;
        return;
    }
    if (!platform::IsUiThread()) {
        QMetaObject::invokeMethod(qApp, [] { CloseSplash(); }, Qt::QueuedConnection);
        return;
    }
    if (s.timer) s.timer->stop();
    if (QWidget* w = s.window) {
        // Hidden at once; deleted once control is back in the event loop, as
        // the close may come from the window's own timer.
        w->hide();
        w->deleteLater();
    }
    s.window = nullptr;
    s.text = nullptr;
    s.timer = nullptr;
}

void CreateSplash()
{
    Splash& s = State();
    QStyle* style = QApplication::style();
    const int caption = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
    const int edge = style ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 2;
    QRect work(0, 0, 0, 0);
    if (QScreen* screen = QGuiApplication::primaryScreen()) work = screen->availableGeometry();
    const keyva::SplashRect r = keyva::SplashGeometry(work.width(), work.height(), caption, edge);

    auto* w = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                       Qt::WindowTitleHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setWindowTitle(QString::fromUtf8("Загрузка программы ..."));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* face = new QPushButton(w);
    face->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(face);
    auto* timer = new QTimer(w);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { CloseSplash(); });

    // The rectangle is the whole window; the system's frame takes one caption
    // and two edges of it.
    w->move(work.x() + r.x, work.y() + r.y);
    w->resize(r.width, std::max(1, r.height - caption - 2 * edge));
    w->show();  // on top of the others through its flags

    s.window = w;
    s.text = face;
    s.timer = timer;
}

void Announce(const std::string& name)
{
    Splash& s = State();
    if (!HaveGui()) {
        std::lock_guard lock(s.mutex);
        s.pending = true;
        s.pendingName = name;
        return;
    }
    if (!platform::IsUiThread()) {
        QMetaObject::invokeMethod(qApp, [name] { Announce(name); }, Qt::QueuedConnection);
        return;
    }
    {
        std::lock_guard lock(s.mutex);
        s.pending = false;
        s.pendingName.clear();
    }
    if (s.timer) s.timer->stop();
    if (!s.window) CreateSplash();
    if (!s.window || !s.text) return;
    s.shownName = name;
    s.text->setText(QString::fromStdString(name));
    s.timer->start(kCloseDelayMs);
}

// Announcements made during static initialization wait for the application;
// when it is created they are shown as soon as its event loop runs (widgets
// cannot be made while the QApplication is still being constructed).
void ShowPendingAnnouncement()
{
    if (!HaveGui()) return;
    Splash& s = State();
    std::string name;
    {
        std::lock_guard lock(s.mutex);
        if (!s.pending) return;
        name = s.pendingName;
    }
    Announce(name);
}

void OnApplicationCreated()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { ShowPendingAnnouncement(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(OnApplicationCreated)

// ------------------------------------------------------------------ CC_Tester

CC_Tester::CC_Tester(const char* path) : name_(keyva::SplashNameFromPath(path ? path : ""))
{
    Announce(name_);
}

CC_Tester::CC_Tester(const CC_Tester& other) : name_(other.name_) {}

CC_Tester& CC_Tester::operator=(const CC_Tester& other)
{
    name_ = other.name_;
    return *this;
}

CC_Tester::~CC_Tester() { Close(); }

void CC_Tester::Close()
{
    {
        Splash& s = State();
        std::lock_guard lock(s.mutex);
        s.pending = false;
        s.pendingName.clear();
    }
    CloseSplash();
}

// ----------------------------------------------------------- free functions

namespace keyva {

std::string SplashNameFromPath(std::string_view path)
{
    std::size_t slash = path.rfind('\\');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return std::string(path);
}

SplashRect SplashGeometry(int workWidth, int workHeight, int captionHeight, int edgeHeight)
{
    const int height = 2 * captionHeight + 4 * edgeHeight;
    return {workWidth / 2 - kSplashWidth / 2, workHeight / 2 - height / 2, kSplashWidth, height};
}

SplashState GetSplashState()
{
    Splash& s = State();
    SplashState st;
    {
        std::lock_guard lock(s.mutex);
        st.pending = s.pending;
        if (s.pending) st.shownName = s.pendingName;
    }
    if (HaveGui() && platform::IsUiThread() && s.window) {
        st.visible = s.window->isVisible();
        st.shownName = s.shownName;
        st.timerActive = s.timer && s.timer->isActive();
    }
    return st;
}

} // namespace keyva

// The settings library announces itself like every module of the suite.
static CC_Tester g_keyvaTester("KeyvaDLL");
