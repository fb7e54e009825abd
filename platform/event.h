#pragma once
// A manual-reset event: once set it stays set, waking every waiter, until it
// is reset.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    // True when the event is set (a zero timeout only polls).
    bool Wait(std::chrono::milliseconds timeout);
    void Wait();
    // Cheap enough to poll for every object of a conversion: no lock.
    bool IsSet() const { return set_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> set_;  // changed under mutex_, so that waiters miss no change
};

} // namespace platform
