/*
 * Ties the help lookup to the running application. The object installs itself as an
 * application-wide event filter and turns F1, Shift+F1, help commands and app messages into topic
 * searches. Each entry point sets or appends to trace_. ZentHelpOnExecute then resolves module,
 * folder and page file, may show the developer box with that trace, shows the page and clears
 * trace_ and anchor_. The object owns the heap checker between InitInstance and ExitInstance and
 * can pause and resume an external shell around the run.
 */
#include "HelpApp/HelpApp.h"

#include "HelpApp/FrameLog.h"
#include "HelpApp/HeapChecker.h"
#include "HelpApp/HelpWindow.h"
#include "components/quillon/ZENTInternalToolbar.h"
#include "keyva/ZentKeyva.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/namedlock.h"
#include "platform/trace.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QWhatsThis>


namespace {

// Each constructor makes its object current and keeps the earlier one in previous_, which the
// destructor restores.
ZentHelpApp* g_app = nullptr;

// Box flags of the developer box: system-modal, brought to the foreground.
constexpr unsigned kSystemModal = 0x1000;
constexpr unsigned kSetForeground = 0x10000;

QString Hex8(unsigned long long v) { return QString::asprintf("0x%08llx", v); }


} // namespace

bool ZentAppMessage::IsAppMessage(const QEvent* e)
{
    const int t = e->type();
    return t == TypeOf(ZHSM_HELP_REQUEST) || t == TypeOf(ZHSM_HELP_ACTIVE) || t == TypeOf(ZHSM_HELP_CONTROL);
}

ZentHelpApp::ZentHelpApp(bool helpEnabled, QObject* parent) : QObject(parent), helpEnabled_(helpEnabled)
{
    setObjectName(QStringLiteral("ZentHelpApp"));
    moduleFile_ = QCoreApplication::applicationFilePath();
    previous_ = g_app;
    g_app = this;
    // Without an application object no filter is installed, so keys, clicks and app messages sent
    // to the application are not seen; only direct calls work.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

ZentHelpApp::~ZentHelpApp()
{
    LeaveContextHelpMode();
    delete heapChecker_;
    heapChecker_ = nullptr;
    // A help window without an owner would outlive the application.
    if (ZENTHelpWindow* w = ZENTHelpWindow::Existing(); w && !w->parentWidget()) delete w;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The previous instance is restored only while this one is still current, so out-of-order
    // destruction leaves a newer instance in place.
    if (g_app == this) g_app = previous_;
}

ZentHelpApp* ZentHelpApp::Instance() { return g_app; }

QString ZentHelpApp::AppName() const
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    return name;
}

int ZentHelpApp::Run()
{
    // ExitInstance runs even when InitInstance fails; exitCode_ then keeps its earlier value
    // because the event loop never ran.
    if (InitInstance()) exitCode_ = QCoreApplication::exec();
    return ExitInstance();
}

bool ZentHelpApp::InitInstance()
{
    ZentFrameLog(228, QStringLiteral("=============================\r\n\t%1 - Started\r\n=============================\r\n")
                          .arg(AppName()));
    if (!heapChecker_) {
        heapChecker_ = new ZentHeapChecker(this);
        // The guard keeps a single checker when InitInstance is called again.
        heapChecker_->Start();
    }
    if (helpEnabled_) {
        // Enabled help starts active, with the contents topic as default. Otherwise help commands
        // take the FrameworkHelp path until a ZHSM_HELP_ACTIVE message turns help on.
        defaultTopic_ = ZHSM_TOPIC_CONTENT;
        helpActive_ = true;
    }
    // Developer mode is switched on by the event loop, like any module would.
    if (ShiftKeyDown()) ZentPostAppMessage(ZHSM_HELP_CONTROL, 0, 1);
    return true;
}

int ZentHelpApp::ExitInstance()
{
    ZENTInternalToolbar::DestroyAll();
    if (heapChecker_) {
        heapChecker_->Stop();
        delete heapChecker_;
        heapChecker_ = nullptr;
    }
    // Undoes SuspendShell: a shell that is still running is signalled back on, and one that has
    // gone away is started again from the program folder.
    if (shellSuspended_) {
        if (IsShellRunning()) {
            platform::SignalNamedEvent(kZentShellEventOn);
        } else {
            const QString folder = QString::fromStdString(platform::ProgramFolder());
            StartShell(folder + QString::fromLatin1(kZentShellProgram), folder);
        }
    }
    ZentFrameLog(298, QStringLiteral("=============================\r\n\t%1 - Stopped\r\n=============================\r\n")
                          .arg(AppName()));
    return exitCode_;
}

bool ZentHelpApp::IsShellRunning()
{
    // The probe takes and drops the shell's lock at once, so nothing remains.
    return platform::NamedLock::IsHeld(kZentShellMutex);
}

void ZentHelpApp::SuspendShell(bool suspend)
{
    // The flag is set only when the off signal was actually sent, so ExitInstance resumes only a
    // shell that this object paused.
    shellSuspended_ = false;
    if (suspend && IsShellRunning()) {
        platform::SignalNamedEvent(kZentShellEventOff);
        shellSuspended_ = true;
    }
}

bool ZentHelpApp::StartShell(const QString& program, const QString& folder)
{
    return QProcess::startDetached(program, {}, folder);
}

bool ZentHelpApp::ShiftKeyDown() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

QString ZentHelpApp::HelpFolderSetting() const
{
    // Copied at once: the facade overwrites its text at the next call.
    return QString::fromStdString(__GetKeyvaObj()->GetValue("Directories", "Help"));
}

void ZentHelpApp::FrameworkHelp(int commandId)
{
    // Only the context-help command has a fallback, Qt's What's This mode; every other id does
    // nothing here.
    if (commandId == ZENT_ID_CONTEXT_HELP) QWhatsThis::enterWhatsThisMode();
}

// ---- help entry points ----------------------------------------------------

void ZentHelpApp::OnHelp()
{
    if (!helpActive_) return FrameworkHelp(ZENT_ID_HELP);
    // Assignment rather than append, so each F1 request starts a fresh trace.
    trace_ = QStringLiteral("OnHelp() Call ZentHelpTopicID() to determinate the current context\n");
    QWidget* window = nullptr;
    const ZentHelpProbeStarts starts = ZentHelpCurrentStarts(MainWindow());
    const int topic = ZentHelpTopicWalk(starts, window, trace_);
    // The anchor comes from the first start lying inside the widget whose number the walk used; a
    // null window gives no anchor.
    anchor_ = ZentHelpAnchor(starts, window);
    trace_ += QStringLiteral("OnHelp() Call ZentHelpOnExecute( ") + Hex8(reinterpret_cast<quintptr>(window))
              + QString::asprintf(", %ld(0x%08x) )\n", static_cast<long>(topic), static_cast<unsigned>(topic));
    ZentHelpOnExecute(window, topic);
}

void ZentHelpApp::OnHelpIndex()
{
    if (!helpActive_) return FrameworkHelp(ZENT_ID_HELP_INDEX);
    // ZentHelpOnExecute replaces ZHSM_TOPIC_CONTENT with defaultTopic_.
    trace_ = QStringLiteral("OnHelpIndex() Call ZentHelpOnExecute( NULL, ZHSM_TOPIC_CONTENT )\n");
    ZentHelpOnExecute(nullptr, ZHSM_TOPIC_CONTENT);
}

void ZentHelpApp::OnHelpFinder()
{
    if (!helpActive_) return FrameworkHelp(ZENT_ID_HELP_FINDER);
    trace_ = QStringLiteral("OnHelpFinder() Call ZentHelpOnExecute( NULL, ZHSM_TOPIC_FIRST )\n");
    ZentHelpOnExecute(nullptr, ZHSM_TOPIC_FIRST);
}

void ZentHelpApp::OnContextHelp()
{
    // Without a main window the click mode is not entered; Qt's What's This mode is used instead.
    if (!helpActive_ || !MainWindow()) return FrameworkHelp(ZENT_ID_CONTEXT_HELP);
    trace_ = QStringLiteral("OnContextHelp() Post message to Main window (WM_SYSCOMMAND, SC_CONTEXTHELP)\n");
    // Click-for-help: the next click names the widget whose help is wanted.
    if (!contextMode_) {
        contextMode_ = true;
        QGuiApplication::setOverrideCursor(Qt::WhatsThisCursor);
    }
}

void ZentHelpApp::LeaveContextHelpMode()
{
    if (!contextMode_) return;
    contextMode_ = false;
    QGuiApplication::restoreOverrideCursor();
}

bool ZentHelpApp::OnCommand(int id)
{
    switch (id) {
    case ZENT_ID_CONTEXT_HELP: OnContextHelp(); return true;
    case ZENT_ID_HELP_INDEX: OnHelpIndex(); return true;
    case ZENT_ID_HELP_FINDER:
    // The default-help command shares the finder path and opens the first page.
    case ZENT_ID_DEFAULT_HELP: OnHelpFinder(); return true;
    case ZENT_ID_HELP: OnHelp(); return true;
    case ZENT_ID_HELP_USING: FrameworkHelp(id); return true;
    default: return false;
    }
}

void ZentHelpApp::WinHelpInternal(quint32 data, unsigned command)
{
    if (!helpActive_) return FrameworkHelp(ZENT_ID_HELP);
    int topic = 0;
    // Only the low 16 bits of data become the topic, so 0x00030015 gives topic 21. Commands other
    // than context and contents use topic 0.
    if (command == ZENT_HELP_CONTEXT) topic = static_cast<int>(data & 0xFFFF);
    else if (command == ZENT_HELP_CONTENTS) topic = defaultTopic_;
    // Appends, keeping any trace an earlier caller left; ZentHelpOnExecute clears it afterwards.
    trace_ += QString::asprintf("Direct Call WinHelpInternal( 0x%08x(%ld), 0x%08x )\n", data, static_cast<long>(topic),
                                command);
    ZentHelpOnExecute(nullptr, topic);
}

int ZentHelpApp::ZentHelpTopicID(QWidget*& window)
{
    return ZentHelpTopicWalk(ZentHelpCurrentStarts(MainWindow()), window, trace_);
}

QString ZentHelpApp::ModuleFileFor(QWidget* reference) const
{
    // The nearest widget with a non-empty module property decides; with none, the program's own
    // file names the pages.
    for (QWidget* w = reference; w; w = w->parentWidget()) {
        const QVariant module = w->property(kZentHelpModuleProperty);
        if (module.isValid() && !module.toString().isEmpty()) return module.toString();
    }
    return moduleFile_;
}

void ZentHelpApp::ZentHelpOnExecute(QWidget* window, int topic)
{
    // ZHSM_TOPIC_CONTENT is never looked up itself. It maps to the default topic, which a
    // ZHSM_HELP_CONTROL message can set to any number.
    if (topic == ZHSM_TOPIC_CONTENT) topic = defaultTopic_;
    QWidget* reference = window ? window : QApplication::activeWindow();
    const QString module = ZentHelpModuleName(ModuleFileFor(reference));
    const QString folder = ZentHelpFolder(HelpFolderSetting(), QString::fromStdString(platform::ProgramFolder()));
    const QString page = ZentHelpPageFile(folder, module, topic);
    trace_ += QStringLiteral("HTML File is \"") + page + QStringLiteral("\"\n");
    const QString label = ZentHelpTopicLabel(topic, defaultTopic_);
    bool found = false;
    const QString result = ZentHelpPageResult(page, &found);
    // The box appears in developer mode, while tracing is on, or whenever the page cannot be
    // opened; the page is shown afterwards in every case.
    if (developerMode_ != 0 || platform::TraceEnabled() || !found) {
        platform::MessageBox(ZentHelpDeveloperText(module, topic, label, trace_, result),
                             QStringLiteral("Справочно-информационная система ЗЕНТ-10"),
                             platform::MB_OK | platform::MB_ICONWARNING | kSystemModal | kSetForeground);
    }
    ShowHelpPage(page);
    trace_.clear();
    anchor_.clear();
}

void ZentHelpApp::ShowHelpPage(const QString& pageFile)
{
    // Without a widget application, for example a plain core application, nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = MainWindow();
    // The owner is raised to its top-level window so the help window attaches to a window, not to
    // a child widget.
    if (owner && owner->window() != owner) owner = owner->window();
    ZENTHelpWindow* w = ZENTHelpWindow::Obtain(owner);
    w->SetHomePage(pageFile, anchor_);
    w->PlaceAndShow();
}

// ---- messages and keys ----------------------------------------------------

void ZentHelpApp::HandleAppMessage(const ZentAppMessage& m)
{
    switch (m.Message()) {
    case ZHSM_HELP_REQUEST: ZentHelpOnExecute(m.Window(), static_cast<int>(m.Second())); break;
    case ZHSM_HELP_ACTIVE: helpActive_ = m.First() != 0; break;
    case ZHSM_HELP_CONTROL:
        // First selects what Second sets: 0 sets the developer mode, 1 sets the default topic, and
        // other values are ignored.
        if (m.First() == 0) developerMode_ = static_cast<int>(m.Second());
        else if (m.First() == 1) defaultTopic_ = static_cast<int>(m.Second());
        break;
    default: break;
    }
}

void ZentHelpApp::customEvent(QEvent* event)
{
    if (ZentAppMessage::IsAppMessage(event)) HandleAppMessage(*static_cast<ZentAppMessage*>(event));
}

bool ZentHelpApp::eventFilter(QObject* watched, QEvent* event)
{
    // App messages sent to the application object are handled and consumed here; those sent to
    // this object arrive through customEvent instead.
    if (watched == QCoreApplication::instance() && ZentAppMessage::IsAppMessage(event)) {
        HandleAppMessage(*static_cast<ZentAppMessage*>(event));
        return true;
    }
    if (!watched->isWidgetType()) return false;

    if (contextMode_) {
        // In click mode the pressed widget is the only start. A miss still calls
        // ZentHelpOnExecute, with a null window and topic 0, and the press is consumed so the
        // widget never sees the click.
        if (event->type() == QEvent::MouseButtonPress) {
            LeaveContextHelpMode();
            QWidget* window = nullptr;
            int topic = 0;
            ZentHelpProbe(static_cast<QWidget*>(watched), window, topic, trace_);
            anchor_ = ZentHelpAnchor(static_cast<QWidget*>(watched), window);
            ZentHelpOnExecute(window, topic);
            return true;
        }
        // Escape leaves click mode and drops the trace without opening help.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            LeaveContextHelpMode();
            trace_.clear();
            return true;
        }
    }
    // The filter sees every widget's events. Consuming F1 here keeps widgets from handling it, and
    // Shift+F1 enters click mode instead of searching at once.
    if (event->type() == QEvent::KeyPress && helpActive_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            if (key->modifiers() & Qt::ShiftModifier) OnContextHelp();
            else OnHelp();
            return true;
        }
    }
    return false;
}
