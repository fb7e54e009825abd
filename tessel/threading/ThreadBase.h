#pragma once
// CThreadBase: a window's long job on one worker thread, with cancellation.
//
// The derived class supplies the job (ProcessExecute) and starts it with
// Execute(). The job polls CanContinue() between units of work, or hands
// CancelEvent() to components that wait on it, and returns early once
// cancellation was requested. The window asks for cancellation through
// OnCancelButton() and CanCloseWindow(); Terminate() ends the job for good.
//
// A thread cannot be killed safely here. When a job ignores cancellation for
// the five passes of Terminate(), its thread is abandoned (detached) and
// treated as killed: InProcess() turns false, the done event is signalled and
// PostTerminate() runs. The abandoned thread keeps running until its job
// returns by itself; what the base class does after that touches only state
// shared with the thread, never the object. While such a thread still runs,
// Execute() starts nothing, so two jobs never run on one object at once; its
// cancel event stays signalled.
//
// Derived classes that need PostTerminate() call Terminate() before their own
// destruction: the base destructor stops a running job the same way but, the
// derived part being gone by then, without the notification.
#include "platform/event.h"

#include <memory>

class QString;
class QWidget;

class CThreadBase {
public:
    CThreadBase();
    virtual ~CThreadBase();
    // One job belongs to one object: copies would share the worker.
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    // Starts the job on a new thread with both events reset. Does nothing
    // while a job runs (or an abandoned job has not yet returned); a thread
    // that cannot be created leaves the object idle, unreported.
    void Execute();
    // Waits for the job in 5 passes (900 ms wait for its end, then a cancel
    // request and a 100 ms pause), then abandons it as described above and
    // calls PostTerminate(). Returns at once when no job runs. Shows the wait
    // cursor meanwhile (on the UI thread of a GUI application).
    void Terminate();
    // Requests cancellation (signals the cancel event).
    void NeedCancel();
    // False once cancellation was requested, until the next Execute().
    bool CanContinue() const;
    // True while a job runs.
    bool InProcess() const;
    // The cancel event, for components that wait on it themselves. Valid as
    // long as the object, and for as long as its job runs.
    platform::ManualResetEvent* CancelEvent() const;
    // Signalled by the job's end (or by Terminate() after abandoning it).
    platform::ManualResetEvent* DoneEvent() const;

protected:
    // Asks "Вы действительно хотите прервать процесс?" (Yes/No, question
    // icon, caption "Идут вычисления...") over wnd; the job's end closes
    // the question as answered No. On Yes requests
    // cancellation up to 10 times, 100 ms apart, while the job runs. Never
    // kills the job.
    void OnCancelButton(QWidget* wnd);
    // For the window's close handler: true when the window may close now.
    // With no job: true (and the close counter goes back to 0). With a job:
    // the first call asks for confirmation (a question the job's end closes
    // as answered No, the window staying open); once confirmed, each call
    // requests cancellation and re-posts a close request to wnd (a queued
    // call of wnd->close(), which delivers a fresh QCloseEvent), until the
    // job has ended or the 60th request closes the window anyway.
    bool CanCloseWindow(QWidget* wnd);
    // The Yes/No question of the two above; the job's end closes it as
    // answered No (IDNO).
    int AskWhileRunning(const QString& question, QWidget* wnd);
    // The close counter (0 until a close was confirmed during a job).
    int CloseAttempts() const { return m_closeAttempts; }

    // The job; runs on the worker thread.
    virtual void ProcessExecute() = 0;
    // A job had to be abandoned by Terminate(); runs on Terminate()'s thread.
    virtual void PostTerminate() = 0;

private:
    struct Shared;
    struct StartRecord;

    // Returns true when a job was abandoned.
    bool Stop();
    unsigned ThreadProcess();
    static unsigned ThreadStarter(void* param);

    int m_closeAttempts = 0;
    // The events and the running flag live in a block that the worker thread
    // co-owns, so its last steps never depend on the object being alive.
    std::shared_ptr<Shared> m_shared;
};
