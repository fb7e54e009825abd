#include "tessel/threading/ThreadBase.h"

#include "platform/msgbox.h"
#include "platform/uithread.h"
#include "tessel/support/Logger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

using namespace std::chrono_literals;

// State the worker thread shares with the object. `running` stands for the
// thread handle: whoever clears it with an exchange (the worker at its end,
// or Terminate when it gives the worker up) owns the hand-over, so exactly
// one of them signals the end. `alive` stays true until the worker has left
// the job, also after it was given up.
struct CThreadBase::Shared {
    platform::ManualResetEvent cancel;
    platform::ManualResetEvent done;
    std::atomic<bool> running{false};
    std::atomic<bool> alive{false};
};

struct CThreadBase::StartRecord {
    CThreadBase* self;
    std::shared_ptr<Shared> shared;
};

namespace {

// The application's wait cursor for a scope; only where there is a GUI
// application and we are on its thread.
class WaitCursor {
public:
    WaitCursor()
        : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr && platform::IsUiThread())
    {
        if (active_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (active_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_;
};

const char kCaption[] = "Идут вычисления...";

// The window's close request, delivered later by its event loop: the queued
// call of close() sends the window a QCloseEvent, as a click on its close
// button does. Dropped if the window is destroyed first.
void PostCloseRequest(QWidget* wnd)
{
    if (!wnd) return;
    QMetaObject::invokeMethod(wnd, [wnd] { wnd->close(); }, Qt::QueuedConnection);
}

} // namespace

CThreadBase::CThreadBase() : m_shared(std::make_shared<Shared>()) {}

CThreadBase::~CThreadBase()
{
    // The derived part is gone already: no PostTerminate from here.
    Stop();
}

void CThreadBase::Execute()
{
    Shared& s = *m_shared;
    if (s.running.load() || s.alive.load()) return;
    s.cancel.Reset();
    s.done.Reset();
    s.alive.store(true);
    s.running.store(true);
    auto* record = new StartRecord{this, m_shared};
    try {
        std::thread(&CThreadBase::ThreadStarter, record).detach();
    } catch (const std::exception&) {
        // No thread: the job simply does not run.
        delete record;
        s.running.store(false);
        s.alive.store(false);
    }
}

unsigned CThreadBase::ThreadStarter(void* param)
{
    std::shared_ptr<Shared> shared;
    CThreadBase* self = nullptr;
    {
        std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(param));
        shared = std::move(record->shared);
        self = record->self;
    }
    unsigned code = self->ThreadProcess();
    // From here on only the shared block: if Terminate gave this thread up,
    // the object may no longer exist.
    shared->alive.store(false);
    if (shared->running.exchange(false)) shared->done.Set();
    return code;
}

unsigned CThreadBase::ThreadProcess()
{
    // An exception must not take the whole program down from a worker
    // thread; the job counts as ended, and the log and stderr say why.
    try {
        ProcessExecute();
    } catch (const std::exception& e) {
        qWarning("CThreadBase: the job ended with an exception: %s", e.what());
        GUIC_LOG.Print("The job ended with an exception: %s", e.what());
    } catch (...) {
        qWarning("CThreadBase: the job ended with an unknown exception");
        GUIC_LOG.Trace("The job ended with an unknown exception");
    }
    return 0;
}

bool CThreadBase::Stop()
{
    Shared& s = *m_shared;
    if (!s.running.load()) return false;
    WaitCursor cursor;
    // The first wait comes before any cancel request of our own, so a job
    // that was asked to stop already gets 900 ms to end.
    for (int pass = 0; pass < 5; ++pass) {
        if (!s.running.load()) break;
        if (s.done.Wait(900ms)) break;
        NeedCancel();
        std::this_thread::sleep_for(100ms);
    }
    if (!s.running.exchange(false)) return false;  // ended by itself
    // Give the worker up: it keeps running detached until its job returns,
    // with the cancel event left signalled.
    s.done.Set();
    return true;
}

void CThreadBase::Terminate()
{
    if (Stop()) PostTerminate();
}

void CThreadBase::NeedCancel() { m_shared->cancel.Set(); }

bool CThreadBase::CanContinue() const { return !m_shared->cancel.Wait(0ms); }

bool CThreadBase::InProcess() const { return m_shared->running.load(); }

platform::ManualResetEvent* CThreadBase::CancelEvent() const { return &m_shared->cancel; }

platform::ManualResetEvent* CThreadBase::DoneEvent() const { return &m_shared->done; }

int CThreadBase::AskWhileRunning(const QString& question, QWidget* wnd)
{
    // A job that ends while the question is open makes the answer moot: the
    // question closes by itself, as answered No, and the window goes on to
    // show how the job ended.
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [this, &watch, &question] {
        if (InProcess()) return;
        watch.stop();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (box->text() == question) box->done(QMessageBox::No);
    });
    watch.start();
    const int answer = platform::MessageBox(question, QString::fromUtf8(kCaption),
                                            platform::MB_YESNO | platform::MB_ICONQUESTION, wnd);
    watch.stop();
    return answer;
}

void CThreadBase::OnCancelButton(QWidget* wnd)
{
    const int answer = AskWhileRunning(QString::fromUtf8("Вы действительно хотите прервать процесс?"), wnd);
    if (answer != platform::IDYES) return;
    WaitCursor cursor;
    for (int i = 0; i < 10 && InProcess(); ++i) {
        NeedCancel();
        std::this_thread::sleep_for(100ms);
    }
}

bool CThreadBase::CanCloseWindow(QWidget* wnd)
{
    if (!InProcess()) {
        m_closeAttempts = 0;
        return true;
    }
    WaitCursor cursor;
    bool mayClose = false;
    if (m_closeAttempts == 0) {
        const int answer = AskWhileRunning(
            QString::fromUtf8("Вы действительно хотите прервать процесс\r\nи завершить работу программы?"), wnd);
        if (answer == platform::IDYES) m_closeAttempts = 1;
    } else {
        ++m_closeAttempts;
        if (m_closeAttempts < 60)
            NeedCancel();
        else
            mayClose = true;
    }
    if (m_closeAttempts != 0) {
        PostCloseRequest(wnd);
        if (InProcess()) std::this_thread::sleep_for(100ms);
    }
    return mayClose;
}
