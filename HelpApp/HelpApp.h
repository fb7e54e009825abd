#pragma once
// ZentHelpApp: the application base that every program of the suite shares.
// It gives a program
//  - the "Started"/"Stopped" banners in the suite log,
//  - a background heap check every 100 ms,
//  - context help (F1, Shift+F1, the help commands, messages from any module)
//    shown in the one help window "ZENTHelpWindow",
//  - the hand-over with the suite shell "ZENT" at exit.
//
// How a program uses it:
//
//   class CMyApp : public ZentHelpApp {
//   public:
//       CMyApp() : ZentHelpApp(true) {}           // true: the suite help frame
//       bool InitInstance() override {
//           ZentHelpApp::InitInstance();           // banner, heap check, help on
//           CMyDlg dlg;                            // sets the "zentHelpId" property
//           SetMainWindow(&dlg);
//           dlg.exec();
//           SetMainWindow(nullptr);
//           return false;                          // no event loop of our own
//       }
//   };
//   int main(int argc, char** argv) { return ZentRunApplication<CMyApp>(argc, argv); }
//
// Run() calls InitInstance; when it returns true the application's event loop
// runs until quit; ExitInstance always follows (it logs "Stopped") and its
// result is the exit code. ZentHelpApp is a QObject living beside the
// QApplication (construct it after the QApplication, destroy it before).
#include "HelpApp/ContextHelp.h"
#include "platform/translations.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>

class ZentHeapChecker;

// Application messages that any module may post (ZentPostAppMessage).
enum : int {
    ZHSM_HELP_REQUEST = 0x7FFE,  // first: window (or none), second: topic
    ZHSM_HELP_ACTIVE = 0x7FFF,   // help active = (first != 0)
    ZHSM_HELP_CONTROL = 0x8000,  // first 0: developer mode = second; 1: default topic = second
};

// Help command ids of the suite's menus (ZentHelpApp::OnCommand).
enum : int {
    ZENT_ID_HELP_INDEX = 0xE142,
    ZENT_ID_HELP_FINDER = 0xE143,
    ZENT_ID_HELP_USING = 0xE144,
    ZENT_ID_CONTEXT_HELP = 0xE145,
    ZENT_ID_HELP = 0xE146,
    ZENT_ID_DEFAULT_HELP = 0xE147,
};

// Commands of WinHelp.
enum : unsigned { ZENT_HELP_CONTEXT = 1, ZENT_HELP_CONTENTS = 3 };

// Names shared with the suite shell.
inline constexpr const char* kZentShellMutex = "The ZENT 10 application - ZENT Mutex";
inline constexpr const char* kZentShellEventOn = "The ZENT 10 application - ZENT EventOn";
inline constexpr const char* kZentShellEventOff = "The ZENT 10 application - ZENT EventOff";
inline constexpr const char* kZentShellProgram = "ZENT";

// One application message as a posted event. The window of a help request is
// held weakly: a window destroyed before the message is handled counts as none.
class ZentAppMessage : public QEvent {
public:
    static QEvent::Type TypeOf(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }
    static bool IsAppMessage(const QEvent* e);

    ZentAppMessage(int message, qintptr first, qintptr second)
        : QEvent(TypeOf(message)), message_(message), first_(first), second_(second)
    {
    }
    ZentAppMessage(QWidget* window, int topic)
        : QEvent(TypeOf(ZHSM_HELP_REQUEST)), message_(ZHSM_HELP_REQUEST), window_(window), second_(topic)
    {
    }

    int Message() const { return message_; }
    qintptr First() const { return first_; }
    qintptr Second() const { return second_; }
    QWidget* Window() const { return window_.data(); }

private:
    int message_;
    QPointer<QWidget> window_;
    qintptr first_ = 0;
    qintptr second_ = 0;
};

// Posts to the application; handled by its event loop. Any thread and any
// module may post: only this header is needed, not the library.
inline void ZentPostAppMessage(int message, qintptr first, qintptr second)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new ZentAppMessage(message, first, second));
}
inline void ZentPostHelpRequest(QWidget* window, int topic)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new ZentAppMessage(window, topic));
}

class ZentHelpApp : public QObject {
    Q_OBJECT
public:
    explicit ZentHelpApp(bool helpEnabled = true, QObject* parent = nullptr);
    ~ZentHelpApp() override;

    // The application object of the process (nullptr when none exists; the
    // newest one while several exist).
    static ZentHelpApp* Instance();

    int Run();
    virtual bool InitInstance();
    virtual int ExitInstance();

    virtual void SuspendShell(bool suspend);
    virtual bool IsShellRunning();

    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* MainWindow() const { return mainWindow_.data(); }

    // The executable's name without extension ("Zent6ToShape").
    QString AppName() const;
    // The program's own module file; help pages are named after it. Programs
    // built under another file name (tests) may name it.
    QString ModuleFile() const { return moduleFile_; }
    void SetModuleFile(const QString& file) { moduleFile_ = file; }

    // Help entry points (menu commands and keys end here).
    void OnHelp();
    void OnHelpIndex();
    void OnHelpFinder();
    void OnContextHelp();
    // Dispatches a help command id; false when the id is none of them.
    bool OnCommand(int id);
    // The direct call of the help function: WinHelp(data, command).
    void WinHelp(quint32 data, unsigned command) { WinHelpInternal(data, command); }

    int ZentHelpTopicID(QWidget*& window);
    void ZentHelpOnExecute(QWidget* window, int topic);

    bool HelpEnabled() const { return helpEnabled_; }
    bool HelpActive() const { return helpActive_; }
    int DeveloperMode() const { return developerMode_; }
    int DefaultTopic() const { return defaultTopic_; }
    const QString& Trace() const { return trace_; }
    bool ShellSuspended() const { return shellSuspended_; }
    bool InContextHelpMode() const { return contextMode_; }
    ZentHeapChecker* HeapChecker() const { return heapChecker_; }

protected:
    virtual void WinHelpInternal(quint32 data, unsigned command);
    // What the help entry points do while the suite help is not active:
    // context help enters Qt's "What's This?" mode, the others nothing.
    virtual void FrameworkHelp(int commandId);
    // Whether Shift is held at start (developer mode).
    virtual bool ShiftKeyDown() const;
    // Starts the shell program in its folder, detached.
    virtual bool StartShell(const QString& program, const QString& folder);
    // The "Directories"/"Help" value of the suite settings.
    virtual QString HelpFolderSetting() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void HandleAppMessage(const ZentAppMessage& message);

private:
    QString ModuleFileFor(QWidget* reference) const;
    void ShowHelpPage(const QString& pageFile);
    void LeaveContextHelpMode();

    bool helpEnabled_;
    bool helpActive_ = false;
    int developerMode_ = 0;
    int defaultTopic_ = ZHSM_TOPIC_CONTENT;
    QString trace_;
    // The section of the page the request opens at (the control asked
    // about); used and emptied by the next ZentHelpOnExecute.
    QString anchor_;
    bool shellSuspended_ = false;

    bool contextMode_ = false;
    int exitCode_ = 0;
    QString moduleFile_;
    QPointer<QWidget> mainWindow_;
    ZentHeapChecker* heapChecker_ = nullptr;
    ZentHelpApp* previous_ = nullptr;  // the instance before this one (tests nest them)
};

// Creates the QApplication and the program's application object and runs it.
template <class App, class... Args>
int ZentRunApplication(int& argc, char** argv, Args&&... args)
{
    QApplication qapp(argc, argv);
    platform::InstallQtTranslations();
    App app(std::forward<Args>(args)...);
    return app.Run();
}
