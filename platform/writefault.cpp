/*
 * Holds one process-wide fault hook behind a mutex, with an atomic flag that lets writers skip the
 * lock while no hook is set.
 */
#include "writefault.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {
std::atomic<bool> g_set{false};
std::mutex g_mutex;
std::function<int()>& Fault()
{
    static std::function<int()> fault;
    return fault;
}
} // namespace

void SetWriteFault(std::function<int()> fault)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault() = std::move(fault);
    // An empty function clears the flag, which brings back the lock-free path.
    g_set.store(static_cast<bool>(Fault()), std::memory_order_relaxed);
}

int InjectedWriteError()
{
    if (!g_set.load(std::memory_order_relaxed)) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    return Fault() ? Fault()() : 0;
}

} // namespace platform
