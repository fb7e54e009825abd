/*
 * Replaces a file by writing a hidden temporary file beside it and renaming that over the real
 * file, after checks on links, owners, shared folders, file type, write bits and immutable flags.
 * CheckOwnName walks the link chain judging each name, ResolveLinks finds where the chain ends,
 * and CheckReplaceable runs both and then tests the final file. FileReplacement keeps path_, real_
 * and temp_ across Begin, the caller's writing and Commit, which checks again before the rename.
 * ReplaceFileContents runs that sequence for a byte buffer. ReadRegularFile opens without blocking
 * and checks the type before reading.
 */
#include "platform/safereplace.h"

#include <fcntl.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/fileerror.h"

namespace platform {

namespace {

std::string DirOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The trailing slash is kept so a name can be appended directly, and a bare name means the
    // current folder: "/a/b.shp" gives "/a/", and "b.shp" gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "FILE" or "FILE (на него указывает ссылка LINK)".
std::string Named(const std::string& path, const std::string& real)
{
    return real == path ? path : real + " (на него указывает ссылка " + path + ")";
}

// A hidden name beside `real` that no other writer uses. Kept within the
// file system's limit of 255 bytes for a name: a long name is shortened (the
// random part keeps it unique).
std::string TempBeside(const std::string& real)
{
    std::random_device rd;
    char tag[32];
    // The tag is always 21 characters (a dot, 16 hex digits and ".tmp"), so room is 255 - 21 = 234
    // bytes for the dotted name.
    std::snprintf(tag, sizeof tag, ".%08x%08x.tmp", rd(), rd());
    std::string name = "." + NameOf(real);
    const size_t room = 255 - std::char_traits<char>::length(tag);
    if (name.size() > room) {
        name.resize(room);
        // Never cut a UTF-8 character in two.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        // With the continuation bytes gone, a last byte that still has its top bit set is the lead
        // byte of the cut character, so it goes too. An ASCII byte stays.
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
    }
    return DirOf(real) + name + tag;
}

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A short write only advances done. An interrupted write is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so ENOSPC is set for the caller's message.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives the new file the permission bits (and, where allowed, the owner) of
// the file it replaces; a new file keeps what open gave it.
void KeepMode(int fd, const std::string& real)
{
    struct stat old {};
    // If there is no old file, the mode that open gave, filtered by the umask, stays.
    if (::stat(real.c_str(), &old) != 0) return;
    ::fchmod(fd, old.st_mode & 07777);
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* another owner: ours is kept */ }
}

// Where the link at `path` (whose lstat is `st`) leads, as a path.
bool NextInChain(const std::string& path, const struct stat& st, std::string& next)
{
    // The buffer holds the link's reported length plus one byte, or 4097 bytes when the link
    // reports a size of 0. readlink does not terminate the text, so the count n is what sizes the
    // result.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    target.resize(static_cast<size_t>(n));
    // A relative target is resolved against the link's folder, not the working directory: a link
    // "/d/l" pointing to "x/f" gives "/d/x/f".
    next = !target.empty() && target[0] == '/' ? target : DirOf(path) + target;
    return true;
}

} // namespace

bool ResolveLinks(std::string path, std::string& real)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A failed lstat also ends the chain, so a link to a name that does not exist yet resolves
        // to that name.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            real = path;
            return true;
        }
        if (!NextInChain(path, st, path)) return false;
    }
    errno = ELOOP;
    return false;
}

std::string UserName(unsigned uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r fills pw out of the local buf. A uid with no entry, or a failed lookup, falls
    // through to "uid N".
    if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

bool CheckOwnName(const std::string& path, std::string& error)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return true;  // no file yet (other failures: the writer's own check)
        if (S_ISLNK(st.st_mode)) {
            // Every link along the chain must belong to the effective user, not just the first
            // one.
            if (st.st_uid != ::geteuid()) {
                error = "Файл " + at + " — символическая ссылка другого пользователя (" + UserName(st.st_uid) +
                        "); через чужую ссылку ничего не записывается.";
                return false;
            }
            if (!NextInChain(at, st, at)) return true;  // ResolveLinks reports it
            continue;
        }
        struct stat dir {};
        if (::stat(DirOf(at).c_str(), &dir) != 0) return true;
        const bool othersWrite = (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        // In a folder others can write that has the sticky bit, only the owner may remove a file,
        // so a file of another user there is refused.
        if (othersWrite && (dir.st_mode & S_ISVTX) && st.st_uid != ::geteuid()) {
            error = "Файл " + at + " принадлежит другому пользователю (" + UserName(st.st_uid) +
                    ") и лежит в общей папке; он не будет заменён.";
            return false;
        }
        // A regular file with more than one link, in a folder others can write, may be a hard link
        // to some other file.
        if (othersWrite && S_ISREG(st.st_mode) && st.st_nlink > 1) {
            error = "У файла " + at +
                    " есть другие имена (жёсткие ссылки), а в его папку могут писать другие пользователи; он не "
                    "будет заменён.";
            return false;
        }
        return true;
    }
    return true;  // a chain that does not end: ResolveLinks reports it
}

bool CheckReplaceable(const std::string& path, std::string& real, std::string& error)
{
    // Owners and links are judged first, so a foreign link is refused by its own name before
    // anything it leads to is examined.
    if (!CheckOwnName(path, error)) return false;
    if (!ResolveLinks(path, real)) {
        error = "Файл " + path + " нельзя заменить: " + FileErrorText(errno);
        return false;
    }
    const std::string named = Named(path, real);
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
        // ENOENT means the file is new. Any other failure of stat is reported.
        if (errno != ENOENT) {
            error = "Файл " + named + " нельзя заменить: " + FileErrorText(errno);
            return false;
        }
        // A new file: its folder must take it.
        if (::access(DirOf(real).c_str(), W_OK | X_OK) != 0) {
            error = "Файл " + named + " нельзя записать: " + FileErrorText(errno);
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "Файл " + named + " нельзя заменить: " + FileErrorText(EISDIR) + ".";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "Файл " + named +
                " нельзя заменить: на его месте стоит не обычный файл (канал, устройство или сокет).";
        return false;
    }
    // Read-only by its owner's intent even when the system would let us (the
    // superuser may write anything): a file without write bits is one the
    // user protected.
    if ((st.st_mode & 0222) == 0 || ::access(real.c_str(), W_OK) != 0) {
        error = "Файл " + named + " доступен только для чтения; он не будет заменён.";
        return false;
    }
    if (::access(DirOf(real).c_str(), W_OK | X_OK) != 0) {
        error = "Файл " + named + " нельзя заменить: " + FileErrorText(errno);
        return false;
    }
    // The file is opened only to read its inode flags. If the open fails, this check is skipped.
    int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        int flags = 0;
        // A failed ioctl, for example on a file system without these flags, counts as not locked.
        const bool locked =
            ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
        ::close(fd);
        if (locked) {
            error = "Файл " + named + " защищён от изменений; он не будет заменён.";
            return false;
        }
    }
    return true;
}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Begin(const std::string& path, std::string& error)
{
    // Discard runs first, so a second Begin leaves no earlier temporary file behind.
    Discard();
    if (!CheckReplaceable(path, real_, error)) return false;
    path_ = path;
    temp_ = TempBeside(real_);
    // O_EXCL with O_NOFOLLOW makes the open fail if anything, a link included, already has the
    // temporary name, so nothing placed there beforehand is ever written through.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "Не удалось записать файл " + Named(path_, real_) + ": " + FileErrorText(errno);
        temp_.clear();
        return false;
    }
    // Mode and owner are applied before the writer fills the file. The descriptor is then closed
    // because the writer opens TempPath itself.
    KeepMode(fd, real_);
    ::close(fd);
    return true;
}

bool FileReplacement::Commit(std::string& error)
{
    // temp_ is empty when Begin failed or never ran, or when Commit or Discard has already
    // finished.
    if (temp_.empty()) {
        error = "Не удалось записать файл " + path_;
        return false;
    }
    // Each failure after this point removes the temporary file through Discard.
    auto fail = [&](int err) {
        error = "Не удалось записать файл " + Named(path_, real_) + ": " + FileErrorText(err);
        Discard();
        return false;
    };
    // O_NOFOLLOW makes a link left at the temporary name fail the open.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // The writer may have replaced the file by a link or a folder of its own.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EIO);
    }
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // An EINVAL from fsync, where the descriptor does not support syncing, is not treated as a
    // failure.
    if (err && err != EINVAL) return fail(err);
    // Checked again at the last moment: a device may have taken the name
    // while the file was written.
    std::string real;
    if (!CheckReplaceable(path_, real, error) || real != real_) {
        if (real != real_) error = "Файл " + path_ + " изменился во время записи; он не заменён.";
        Discard();
        return false;
    }
    // rename within one folder swaps the name in one step, so the target is either the old file or
    // the complete new one.
    if (::rename(temp_.c_str(), real_.c_str()) != 0) return fail(errno);
    // Cleared because the temporary name no longer exists, so a later Discard has nothing to
    // unlink.
    temp_.clear();
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, this
    // step is skipped.
    const int dir = ::open(DirOf(real_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void FileReplacement::Discard()
{
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error)
{
    FileReplacement r;
    // The destructor of r removes the temporary file on every early return below.
    if (!r.Begin(path, error)) return false;
    const int fd = ::open(r.TempPath().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !WriteAll(fd, bytes)) {
        error = "Не удалось записать файл " + path + ": " + FileErrorText(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return r.Commit(error);
}

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& error, bool* missing,
                     std::size_t maxBytes)
{
    bytes.clear();
    if (missing) *missing = false;
    // O_NONBLOCK keeps the open from waiting for a writer when a pipe stands at the path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // missing is true only when open fails with ENOENT. Every other error leaves it false.
        if (missing) *missing = errno == ENOENT;
        error = "Не удалось открыть файл " + path + ": " + FileErrorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat fails, st stays zeroed, so folder is false and the generic message is used.
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = "Не удалось открыть файл " + path + ": " +
                (folder ? FileErrorText(EISDIR) : std::string("это не обычный файл (канал, устройство или сокет)"));
        return false;
    }
    // The size is checked here from fstat and checked again while reading, since the file may grow
    // in between.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        error = "Не удалось открыть файл " + path + ": " + FileErrorText(EFBIG);
        return false;
    }
    // A regular file: reading no longer needs the non-blocking mode.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "Не удалось прочитать файл " + path + ": " + FileErrorText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // For example, with maxBytes 100, 90 bytes read and 20 more arriving, 110 > 100 gives
        // EFBIG.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            error = "Не удалось открыть файл " + path + ": " + FileErrorText(EFBIG);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace platform
