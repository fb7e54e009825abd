/*
 * Finds the folders the suite works with and the real spelling of names on disk. The program
 * folder comes from /proc/self/exe and is computed once, unless a test override is set under
 * g_mutex; whether it can be written can likewise be forced through an atomic. The start folder is
 * captured during static initialisation and anchors AbsolutePath. FolderNames lists one folder
 * once and looks a name up exactly, then regardless of ASCII case. ExistingSpelling instead
 * rescans a folder each time, comparing the Unicode case folds of UTF-8 names.
 */
#include "folders.h"

#include "platform/codepage.h"

#include <unicode/uchar.h>

#include <dirent.h>
#include <sys/stat.h>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {
std::mutex g_mutex;
std::string g_override;

std::string CurrentFolder()
{
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    // On an error or an empty path, the current folder is written as "./".
    if (ec || cwd.empty()) return "./";
    return cwd.back() == '/' ? cwd : cwd + "/";
}

// Taken when the library loads, before any code of the program runs.
const std::string g_startFolder = CurrentFolder();

std::string ExecutableFolder()
{
    char buf[PATH_MAX + 1];
    // readlink does not add a terminator, so the string is built from the returned length n.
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
    // The real folder is worked out on the first call that has no override, then reused.
    static const std::string real = ExecutableFolder();
    return real;
}

void SetProgramFolderForTesting(const std::string& folder)
{
    std::lock_guard lock(g_mutex);
    // A trailing '/' is added, e.g. "/tmp/x" becomes "/tmp/x/"; an empty text clears the override.
    g_override = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

namespace {
// -1 means no forced answer; 0 and 1 force one.
std::atomic<int> g_writable{-1};
}

bool ProgramFolderWritable()
{
    const int forced = g_writable.load();
    if (forced >= 0) return forced == 1;
    // Without a forced answer, the file system is asked again on every call.
    return ::access(ProgramFolder().c_str(), W_OK) == 0;
}

void SetProgramFolderWritableForTesting(int writable)
{
    g_writable = writable;
}

std::string UserConfigFolder()
{
    std::string base;
    // XDG_CONFIG_HOME is used only when it is absolute. For example, HOME "/home/u" gives
    // "/home/u/.config/Zent10/"; with neither set, "/tmp/Zent10/".
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else base = "/tmp";
    return JoinPath(base, "Zent10/");
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    char last = folder.back();
    // A backslash also counts as a separator, so no second one is added.
    if (last == '/' || last == '\\') return folder + name;
    return folder + "/" + name;
}

std::size_t FileNameStart(const std::string& path)
{
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? 0 : p + 1;
}

std::string StartFolder() { return g_startFolder; }

std::string AbsolutePath(const std::string& path)
{
    if (path.empty()) return path;
    std::filesystem::path p(path);
    // A relative path is read against the start folder, not the current one.
    if (p.is_relative()) p = std::filesystem::path(g_startFolder) / p;
    std::string out = p.lexically_normal().string();
    // "dir/." normalises to "dir/"; keep a folder's own name without it.
    while (out.size() > 1 && out.back() == '/' && path.back() != '/') out.pop_back();
    return out;
}

std::string FoldAsciiCase(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

FolderNames::FolderNames(const std::string& folder) : folder_(folder)
{
    if (!folder_.empty() && folder_.back() != '/' && folder_.back() != '\\') folder_ += '/';
    // An empty folder lists the current folder, and folder_ stays empty, so PathOf gives the bare
    // name.
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        std::string name(e->d_name);
        if (name == "." || name == "..") continue;
        // emplace keeps the first index for a folded name, so among "ROADS" and "roads" the one
        // listed first wins.
        byFolded_.emplace(FoldAsciiCase(name), names_.size());
        exact_.insert(name);
        names_.push_back(std::move(name));
    }
    ::closedir(d);
}

std::string FolderNames::Find(const std::string& name) const
{
    // An exact spelling wins over a case-folded match.
    if (exact_.count(name)) return name;
    auto it = byFolded_.find(FoldAsciiCase(name));
    return it == byFolded_.end() ? std::string() : names_[it->second];
}

std::string FolderNames::PathOf(const std::string& name) const
{
    const std::string real = Find(name);
    // Without a match, the name is joined as given.
    return folder_ + (real.empty() ? name : real);
}

bool FoldNameCase(std::string_view name, std::string& folded)
{
    folded.clear();
    folded.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const char32_t cp = NextUtf8(name, i);
        if (cp == kBadUtf8) return false;
        // Simple case folding is done per code point, e.g. "ROADS.SHP" gives "roads.shp", and
        // Cyrillic capitals fold to lower case the same way.
        AppendUtf8(folded, static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT)));
    }
    return true;
}

std::string ExistingSpelling(const std::string& path)
{
    struct stat st {};
    // lstat counts a dangling link as existing, so such a path is also returned unchanged.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
    const std::size_t start = FileNameStart(path);
    const std::string folder = path.substr(0, start);
    // A name that is not UTF-8 (cp1251 or cp866 bytes from an old disk) is
    // found only as it is spelt: read as UTF-8, two different such names
    // would both become replacement characters and look alike.
    std::string wanted, folded;
    if (!FoldNameCase(std::string_view(path).substr(start), wanted)) return path;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return path;
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        // Entries that are not UTF-8 never match; the first match in readdir order wins.
        if (FoldNameCase(e->d_name, folded) && folded == wanted) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found.empty() ? path : folder + found;
}

} // namespace platform
