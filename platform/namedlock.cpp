/*
 * Implements locks and one-shot signals shared between processes as files in a per-user runtime
 * folder, with names made file-safe by SafeName. NamedLock holds an exclusive, non-blocking flock
 * on its own descriptor until Release or destruction closes it. An event is only the presence of a
 * ".event" file: signalling creates it, NamedEventIsSet tests for it and consuming removes it.
 */
#include "namedlock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string RuntimeFolder()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // XDG_RUNTIME_DIR is used only when it is set, non-empty and an existing directory.
    if (xdg && *xdg && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return std::string(xdg) + "/";
    return "/tmp/";
}

// Keeps letters, digits and a few safe marks; everything else (separators,
// spaces, bytes of other scripts) becomes '_' or its hex code, so no name can
// reach outside the folder.
std::string SafeName(const std::string& name)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "zent-";
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.')
            out.push_back(static_cast<char>(c));
        else if (c == ' ')
            out.push_back('_');
        else {
            out.push_back('%');
            // Each other byte becomes '%' plus two hex digits: '/' (0x2F) becomes "%2f", and "a b"
            // becomes "zent-a_b". Because the kept characters exclude '%', escaped bytes never
            // collide with them.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    // Capped at 200 characters, so two names that agree in their first 200 characters of output
    // map to the same lock.
    if (out.size() > 200) out.resize(200);
    return out;
}

int OpenLockFile(const std::string& path)
{
    // O_CREAT makes the file on first use; the shown code only locks the file and never removes
    // it.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
} // namespace

std::string NamedLock::PathFor(const std::string& name)
{
    return RuntimeFolder() + SafeName(name) + ".lock";
}

NamedLock::NamedLock(const std::string& name) : path_(PathFor(name)) {}

NamedLock::~NamedLock() { Release(); }

bool NamedLock::TryAcquire()
{
    // When this object already holds the lock, another call succeeds without doing anything.
    if (fd_ >= 0) return true;
    int fd = OpenLockFile(path_);
    if (fd < 0) return false;
    // flock belongs to the open file, so a second NamedLock in the same process, with its own
    // open, is refused just like another process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void NamedLock::Release()
{
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool NamedLock::IsHeld(const std::string& name)
{
    int fd = OpenLockFile(PathFor(name));
    if (fd < 0) return false;
    // Only EWOULDBLOCK counts as held; any other failure reports false.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // closing drops our own probe lock, if we got it
    return held;
}

namespace {
std::string EventPath(const std::string& name)
{
    return RuntimeFolder() + SafeName(name) + ".event";
}
} // namespace

bool SignalNamedEvent(const std::string& name)
{
    // Opening an existing marker leaves it unchanged, so two signals before a consume still count
    // as one.
    int fd = ::open(EventPath(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool ConsumeNamedEvent(const std::string& name)
{
    // Only one of several concurrent unlinks can succeed, so just one consumer sees true.
    return ::unlink(EventPath(name).c_str()) == 0;
}

bool NamedEventIsSet(const std::string& name)
{
    return ::access(EventPath(name).c_str(), F_OK) == 0;
}

} // namespace platform
