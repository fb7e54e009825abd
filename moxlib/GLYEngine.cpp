/*
 * Loads the symbol engine shared library, resolves its entry points into tables, and converts
 * library paths and engine lengths for the bindings. The engine file name sits behind a mutex so a
 * test override and the loaders read a consistent value.
 */
#include "GLYEngine.h"

#include "platform/codepage.h"
#include "platform/folders.h"

#include <climits>
#include <cmath>
#include <dlfcn.h>
#include <mutex>

namespace moxlib {
namespace {
std::mutex g_mutex;
std::string g_testName;
} // namespace

std::string EngineFileName()
{
    std::lock_guard lock(g_mutex);
    return g_testName.empty() ? std::string("libglyeng.so") : g_testName;
}

void SetEngineFileNameForTesting(const std::string& name)
{
    std::lock_guard lock(g_mutex);
    g_testName = name;
}

void* LoadEngine()
{
    const std::string name = EngineFileName();
    // The program folder is tried first, then the loader's search path; RTLD_NOW resolves all
    // symbols at load time and RTLD_LOCAL keeps them out of the global namespace.
    if (void* h = ::dlopen(platform::JoinPath(platform::ProgramFolder(), name).c_str(), RTLD_NOW | RTLD_LOCAL))
        return h;
    return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string EngineMissingMessage() { return "Не удалось найти " + EngineFileName(); }

void ResolveEntryPoints(void* module, const char* const* names, int count, void** table)
{
    for (int i = 0; i < count; ++i)
        table[i] = module ? ::dlsym(module, names[i]) : nullptr;
}

std::string PathForEngine(const std::string& utf8Path)
{
    std::string ansi = platform::Utf8ToAnsi(utf8Path);
    // The ANSI form is kept only if converting it back reproduces the original exactly, so
    // characters the code page lacks never get lost.
    return platform::AnsiToUtf8(ansi) == utf8Path ? ansi : utf8Path;
}

int LengthToHundredths(double value)
{
    double h = value * 100 * 0.353;
    if (std::isnan(h))
        return 0;
    if (h >= double(INT_MAX))
        return INT_MAX;
    if (h <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(h);  // truncation toward zero
}

} // namespace moxlib
