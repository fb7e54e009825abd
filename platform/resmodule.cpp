/*
 * Keeps the current resource module in one process-wide atomic, read and swapped whole from any
 * thread.
 */
#include "resmodule.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<ResourceModule> g_current{nullptr};
}

ResourceModule CurrentResourceModule() { return g_current.load(); }

ResourceModule SetCurrentResourceModule(ResourceModule module) { return g_current.exchange(module); }

} // namespace platform
