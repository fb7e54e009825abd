#include "folders.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {
std::mutex g_mutex;
std::string g_override;

std::string ExecutableFolder()
{
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}
} // namespace

std::string ProgramFolder()
{
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
    static const std::string real = ExecutableFolder();
    return real;
}

void SetProgramFolderForTesting(const std::string& folder)
{
    std::lock_guard lock(g_mutex);
    g_override = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

namespace {
std::atomic<int> g_writable{-1};
}

bool ProgramFolderWritable()
{
    const int forced = g_writable.load();
    if (forced >= 0) return forced == 1;
    return ::access(ProgramFolder().c_str(), W_OK) == 0;
}

void SetProgramFolderWritableForTesting(int writable)
{
    g_writable = writable;
}

std::string UserConfigFolder()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else base = "/tmp";
    return JoinPath(base, "Zent10/");
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    char last = folder.back();
    if (last == '/' || last == '\\') return folder + name;
    return folder + "/" + name;
}

std::size_t FileNameStart(const std::string& path)
{
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? 0 : p + 1;
}

} // namespace platform
