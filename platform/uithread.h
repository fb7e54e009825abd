#pragma once
// Running a piece of code on the UI thread. A worker thread never touches a
// widget: it hands the work over with one of these.
#include <functional>

class QObject;

namespace platform {

// True on the thread of the QApplication (or when there is none).
bool IsUiThread();
// Runs f on the UI thread and waits for it (runs it at once on that thread
// or without an application).
void RunOnUiThreadBlocking(const std::function<void()>& f);
// Queues f to run on the UI thread (with a context object: skipped when that
// object is gone).
void PostToUiThread(QObject* context, std::function<void()> f);

} // namespace platform
