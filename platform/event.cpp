/*
 * Implements ManualResetEvent. Set and Reset change the flag under mutex_, and Set then wakes
 * every waiter; both waits recheck the flag under that same mutex.
 */
#include "event.h"

namespace platform {

void ManualResetEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        set_.store(true, std::memory_order_release);
    }
    // Notifies after the lock is released; each woken waiter then sees the flag true.
    cv_.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(mutex_);
    set_.store(false, std::memory_order_release);
}

bool ManualResetEvent::Wait(std::chrono::milliseconds timeout)
{
    if (timeout.count() <= 0) return IsSet();  // a poll needs no lock
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return set_.load(); });
}

void ManualResetEvent::Wait()
{
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return set_.load(); });
}

} // namespace platform
