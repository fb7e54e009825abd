/*
 * Tells whether the caller runs on the application's thread, and hands closures to that thread
 * either waiting for them or queued.
 */
#include "uithread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace platform {

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnUiThreadBlocking(const std::function<void()>& f)
{
    if (IsUiThread()) {
        f();
        return;
    }
    // f is captured by reference because the caller stays blocked until the UI thread has run it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&f] { f(); }, Qt::BlockingQueuedConnection);
}

void PostToUiThread(QObject* context, std::function<void()> f)
{
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target) {
        f();
        return;
    }
    QMetaObject::invokeMethod(target, std::move(f), Qt::QueuedConnection);
}

} // namespace platform
