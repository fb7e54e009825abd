#include "converter/core/targetcommit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/codepage.h"
#include "platform/fileerror.h"
#include "platform/safereplace.h"
#include "platform/writeback.h"

namespace zent6 {

namespace {

constexpr const char* kTag = ".zent6-";        // ".NAME.zent6-..."
constexpr const char* kJournalSuffix = "commit";
constexpr const char* kLockSuffix = "lock";
constexpr const char* kBackup = ".old";        // a replaced file kept until the switch is done

std::string Reason(int err) { return platform::FileErrorText(err); }

std::string WithSeparator(std::string folder)
{
    if (folder.empty()) return "./";
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string DirOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool SyncPath(const std::string& path, bool directory)
{
    int fd = ::open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}

using platform::ResolveLinks;

// The stem a file of this run gets beside `file` (a path without extension
// is not needed: the stem is "." + the file's name without the target
// extension + the run's tag).
bool IsHex(const std::string& s, size_t from, size_t count)
{
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// True for a name this program gives the files of a run on target `name`:
// "." + name + ".zent6-" + process number + "-" + 16 hex digits, then
// anything; or that name after one more "." (the components' own temporary
// files made from it).
bool IsRunFile(const std::string& entry, const std::string& name)
{
    for (const std::string& prefix : {"." + name + kTag, ".." + name + kTag}) {
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        size_t i = prefix.size(), digits = 0;
        while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i]))) ++i, ++digits;
        if (digits == 0 || i >= entry.size() || entry[i] != '-') continue;
        if (IsHex(entry, i + 1, 16)) return true;
    }
    return false;
}

// True when `stem` is exactly the name a run gives its new files on target
// `name`: "." + name + ".zent6-" + process number + "-" + 16 hex digits.
bool IsRunStem(const std::string& stem, const std::string& name)
{
    const std::string prefix = "." + name + kTag;
    if (stem.compare(0, prefix.size(), prefix) != 0) return false;
    size_t i = prefix.size(), digits = 0;
    while (i < stem.size() && std::isdigit(static_cast<unsigned char>(stem[i]))) ++i, ++digits;
    return digits > 0 && i < stem.size() && stem[i] == '-' && IsHex(stem, i + 1, 16) && stem.size() == i + 17;
}

// The part of a target's name that its hidden files carry. Those names add
// up to 70 bytes to it (the run's tag, ".old", the extension and the
// components' own temporary suffix), and a file name has at most 255 bytes:
// a longer name is cut (never inside a UTF-8 character) and ends in a hash of
// the whole name, so that two long names in one folder never share hidden
// files.
std::string HiddenStem(const std::string& name)
{
    constexpr size_t kMaxStem = 255 - 70;
    if (name.size() <= kMaxStem) return name;
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", hash);
    std::string stem = name.substr(0, kMaxStem - 9);
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80)) stem.pop_back();
    return stem + tail;
}

std::string RandomHex16()
{
    std::random_device rd;
    const unsigned long long v = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", v);
    return text;
}

// One file of the switch: the new file (beside the real file it replaces),
// the real file, and where the old one is kept until the switch is complete.
struct Step {
    std::string fresh, real, backup;
    bool hadOld = false;
};

// The journal: "zent6-commit 1\0", per step fresh\0real\0backup\0, "end\0".
std::string JournalBytes(const std::vector<Step>& steps)
{
    std::string j("zent6-commit 1");
    j.push_back('\0');
    for (const Step& s : steps) {
        for (const std::string* f : {&s.fresh, &s.real, &s.backup}) {
            j += *f;
            j.push_back('\0');
        }
    }
    j += "end";
    j.push_back('\0');
    return j;
}

bool ParseJournal(const std::string& bytes, std::vector<Step>& steps)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') fields.push_back(bytes.substr(start, i - start)), start = i + 1;
    if (fields.size() < 2 || fields.front() != "zent6-commit 1" || fields.back() != "end") return false;
    if ((fields.size() - 2) % 3 != 0) return false;
    for (size_t i = 1; i + 1 < fields.size(); i += 3) steps.push_back({fields[i], fields[i + 1], fields[i + 2], false});
    return true;
}

// A new file holding `bytes`, readable and writable by this user alone; what
// stood under the name before (a journal left by someone else) is replaced.
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// The journal's own bytes, read only from a regular file of this user that
// nobody else may write (a journal is replayed with the user's rights, so one
// planted by someone else must never be). Empty `why` when there is no
// journal; otherwise false with the reason it is not ours.
bool ReadOwnJournal(const std::string& path, std::string& bytes, std::string& why)
{
    why.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        why = errno == ELOOP ? "это символическая ссылка" : Reason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) why = Reason(errno);
    else if (!S_ISREG(st.st_mode)) why = "это не обычный файл";
    else if (st.st_uid != ::geteuid()) why = "его владелец — другой пользователь";
    else if ((st.st_mode & 022) != 0) why = "его могут изменить другие пользователи";
    else if (st.st_size > (1 << 20)) why = "он слишком велик";
    if (!why.empty()) {
        ::close(fd);
        return false;
    }
    bytes.assign(static_cast<size_t>(st.st_size), '\0');
    const bool ok = ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!ok) why = "его не удалось прочитать";
    return ok;
}

// Copies a file into a new one (for a real file on another file system).
bool CopyFile(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n) {
            if (errno == 0) errno = ENOSPC;
            ok = false;
            break;
        }
    }
    ok = ok && ::fsync(out) == 0;
    const int err = errno;
    ::close(in);
    ::close(out);
    if (!ok) ::unlink(to.c_str());
    errno = err;
    return ok;
}

// Puts every step's new file in place of its real file; on a failure puts
// back what was switched. Backups exist for the real files that existed.
bool Switch(std::vector<Step>& steps, std::string& failedPath, int& failedErr)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        Step& s = steps[i];
        struct stat st {};
        if (s.fresh.empty()) {  // a file the switch removes (its backup keeps it until the end)
            if (::unlink(s.real.c_str()) == 0 || errno == ENOENT) continue;
        } else {
            if (::lstat(s.fresh.c_str(), &st) != 0) continue;  // switched already (a journal replayed)
            if (::rename(s.fresh.c_str(), s.real.c_str()) == 0) continue;
        }
        failedPath = s.real;
        failedErr = errno;
        for (size_t k = 0; k < i; ++k) {
            const Step& back = steps[k];
            struct stat bs {};
            if (!back.backup.empty() && ::lstat(back.backup.c_str(), &bs) == 0)
                ::rename(back.backup.c_str(), back.real.c_str());
            else if (!back.hadOld)
                ::unlink(back.real.c_str());
        }
        return false;
    }
    return true;
}

} // namespace

// Whether every step of a journal moves only files of this target: for one
// of the target's extensions, the file the target's name leads to (through
// its links), a new file and a backup beside it under one run's hidden name.
bool TargetCommit::StepsAreOurs(const std::vector<std::string>& fields) const
{
    std::string run;  // the one run the journal belongs to
    for (size_t i = 0; i + 2 < fields.size(); i += 3) {
        const std::string &fresh = fields[i], &real = fields[i + 1], &backup = fields[i + 2];
        bool matched = false;
        for (const std::string& ext : Extensions()) {
            std::string expected, spelled;
            if (!ResolveLinks(folder_ + name_ + ext, expected) || !ResolveLinks(TargetPath(ext), spelled)) continue;
            if (real != expected && real != spelled) continue;
            const std::string dir = DirOf(real);
            // A new file, or for a file the switch removes its backup, names the run.
            const std::string& named = fresh.empty() ? backup : fresh;
            const std::string tail = fresh.empty() ? kBackup + ext : ext;
            if (named.size() <= dir.size() + tail.size() || named.compare(0, dir.size(), dir) != 0 ||
                named.compare(named.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            const std::string stem = named.substr(dir.size(), named.size() - dir.size() - tail.size());
            if (!IsRunStem(stem, stem_) || (!run.empty() && stem != run)) continue;
            if (!backup.empty() && backup != dir + stem + kBackup + ext) continue;
            run = stem;
            matched = true;
            break;
        }
        if (!matched) return false;
    }
    return true;
}

const std::vector<std::string>& TargetCommit::Extensions()
{
    // The style and the coordinate system first: a target is complete once
    // its ".shp" is in place.
    static const std::vector<std::string> order{".qml", ".qmd", ".prj", ".cpg", ".dbf", ".shx", ".shp"};
    return order;
}

bool TargetCommit::LeftAlone(const std::string& extension) const
{
    return std::find(leftAlone_.begin(), leftAlone_.end(), extension) != leftAlone_.end();
}

TargetCommit::TargetCommit(const std::string& folder, const std::string& name)
    : folder_(WithSeparator(folder)), name_(name), stem_(HiddenStem(name))
{
    tempName_ = "." + stem_ + kTag + std::to_string(::getpid()) + "-" + RandomHex16();
    lockPath_ = folder_ + "." + stem_ + kTag + kLockSuffix;
}

TargetCommit::~TargetCommit()
{
    if (!committed_) Discard();
    Unlock();
}

bool TargetCommit::Lock(std::string& error)
{
    const std::string shp = TargetPath(".shp");
    // Who made the lock file, when it is not this user's own file: in a
    // shared folder another user may have left (or planted) it.
    auto foreignLock = [&](int fd) -> std::string {
        struct stat st {};
        const bool known = fd >= 0 ? ::fstat(fd, &st) == 0 : ::lstat(lockPath_.c_str(), &st) == 0;
        if (!known) return {};
        if (S_ISLNK(st.st_mode))
            return "файл блокировки " + lockPath_ + " — символическая ссылка (её создал пользователь " +
                   platform::UserName(st.st_uid) + ")";
        if (st.st_uid != ::geteuid() || !S_ISREG(st.st_mode))
            return "файл блокировки " + lockPath_ + " создан другим пользователем (" + platform::UserName(st.st_uid) +
                   ")";
        return {};
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            const int err = errno;
            const std::string foreign = foreignLock(-1);
            if (!foreign.empty())
                error = "Не удалось начать запись Shape файла " + shp + ": " + foreign +
                        " и не может быть использован. Удалить его может его владелец или администратор. Ничего не "
                        "изменено.";
            else
                error = "Не удалось начать запись Shape файла " + shp + ": папка " + folder_ + " недоступна: " +
                        Reason(err);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            const std::string foreign = foreignLock(fd);
            ::close(fd);
            if (err == EWOULDBLOCK) {
                error = "Shape файл " + shp +
                             " сейчас записывает другой запуск конвертации (в этом или другом окне или "
                             "программой zent6-convert).\nДождитесь его окончания. Ничего не изменено.";
                if (!foreign.empty()) error += "\n(Его " + foreign + ".)";
            } else {
                error = "Не удалось начать запись Shape файла " + shp + ": " + Reason(err);
            }
            return false;
        }
        // The holder before us may have removed the lock file as it let go:
        // then our lock is on a file nobody else will find. Take it again.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            lockFd_ = fd;
            return true;
        }
        ::close(fd);
    }
    error = "Не удалось начать запись Shape файла " + shp + ": " + Reason(EBUSY);
    return false;
}

void TargetCommit::Unlock()
{
    if (lockFd_ < 0) return;
    ::unlink(lockPath_.c_str());  // still held: no other run can hold this file now
    ::close(lockFd_);
    lockFd_ = -1;
}

std::string TargetCommit::CleanUp()
{
    if (lockFd_ < 0) return {};
    // A switch that was recorded but not completed: complete it, when the
    // journal is this user's own and moves only this target's files.
    const std::string journal = folder_ + "." + stem_ + kTag + kJournalSuffix;
    std::string bytes, why, notice;
    if (ReadOwnJournal(journal, bytes, why)) {
        std::vector<Step> steps;
        std::vector<std::string> fields;
        if (!ParseJournal(bytes, steps)) {
            why = "его содержимое не распознано";
        } else {
            for (const Step& s : steps) fields.insert(fields.end(), {s.fresh, s.real, s.backup});
            if (!StepsAreOurs(fields)) why = "он называет файлы, которые не относятся к Shape файлу " + TargetPath(".shp");
        }
        if (why.empty()) {
            for (Step& s : steps) {
                struct stat st {};
                s.hadOld = ::lstat(s.real.c_str(), &st) == 0;
            }
            std::string failedPath;
            int failedErr = 0;
            Switch(steps, failedPath, failedErr);
            for (const Step& s : steps) SyncPath(DirOf(s.real), true);
            ::unlink(journal.c_str());
            SyncPath(folder_, true);
        }
    }
    if (!why.empty()) notice = "Найден чужой журнал записи " + journal + " — не использован (" + why + ").";
    // Hidden files of runs that did not end (backups of a completed switch
    // among them): no run holds the lock, so none of them is in use. A real
    // file that a link points to elsewhere has its leftovers in its own
    // folder; they go when that folder is a target.
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return notice;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (IsRunFile(entry, stem_)) stale.push_back(entry);
    }
    ::closedir(dir);
    for (const std::string& entry : stale) {
        struct stat st {};
        const std::string path = folder_ + entry;
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    }
    return notice;
}

bool TargetCommit::CheckNames(std::string& error) const
{
    std::vector<std::string> names;
    for (const std::string& ext : Extensions()) names.push_back(TargetPath(ext));
    names.push_back(folder_ + "." + stem_ + kTag + kJournalSuffix);
    for (const std::string& path : names) {
        std::string why;
        if (platform::CheckOwnName(path, why)) continue;
        error = "Shape файл " + TargetPath(".shp") + " не записан: " + why + " Ничего не изменено.";
        return false;
    }
    return true;
}

bool TargetCommit::CheckReplaceable(std::string& error) const
{
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
        error = "Папка Shape файла " + folder_ + " недоступна: " + Reason(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "Папка Shape файла " + folder_ + " недоступна: " + Reason(ENOTDIR);
        return false;
    }
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
        error = "В папку " + folder_ + " нельзя записать Shape файл: " + Reason(errno);
        return false;
    }
    for (const std::string& ext : Extensions()) {
        if (LeftAlone(ext)) continue;
        std::string real;
        if (!platform::CheckReplaceable(TargetPath(ext), real, error)) {
            error += " Ничего не изменено.";
            return false;
        }
    }
    return true;
}

bool TargetCommit::Commit(std::string& error)
{
    // Which new files there are, and where each goes.
    std::vector<Step> steps;
    for (const std::string& ext : Extensions()) {
        if (LeftAlone(ext)) {
            ::unlink(TempPath(ext).c_str());
            continue;
        }
        const std::string fresh = TempPath(ext);
        struct stat st {};
        const bool removal = std::find(removed_.begin(), removed_.end(), ext) != removed_.end();
        if (::lstat(fresh.c_str(), &st) != 0) {
            if (!removal) continue;
            // The file goes with the switch: kept as a backup until it is done.
            Step s;
            const std::string target = TargetPath(ext);
            if (::lstat(target.c_str(), &st) != 0) continue;  // nothing to remove
            if (!ResolveLinks(target, s.real)) s.real = target;
            if (S_ISLNK(st.st_mode)) s.real = target;  // the link goes, not what it names
            s.backup = DirOf(s.real) + tempName_ + kBackup + ext;
            steps.push_back(s);
            continue;
        }
        Step s;
        const std::string target = TargetPath(ext);
        if (!ResolveLinks(target, s.real)) {
            error = "Не удалось заменить файл " + target + ": " + Reason(errno);
            Discard();
            return false;
        }
        s.fresh = fresh;
        if (s.real != target) {
            // Through a link: the new file must stand beside the real one.
            const std::string beside = DirOf(s.real) + tempName_ + ext;
            if (::rename(fresh.c_str(), beside.c_str()) != 0) {
                if (errno != EXDEV || !CopyFile(fresh, beside)) {
                    error = "Не удалось записать файл " + beside + ": " + Reason(errno);
                    ::unlink(beside.c_str());
                    for (const Step& done : steps) ::unlink(done.fresh.c_str());
                    Discard();
                    return false;
                }
                ::unlink(fresh.c_str());
            }
            s.fresh = beside;
        }
        s.backup = DirOf(s.real) + tempName_ + kBackup + ext;
        steps.push_back(s);
    }
    auto fail = [&](const std::string& path, int err) {
        error = "Не удалось заменить файл " + path + ": " + Reason(err) +
                ". Файлы Shape " + TargetPath(".shp") + " остались прежними.";
        for (const Step& s : steps) {
            ::unlink(s.fresh.c_str());
            ::unlink(s.backup.c_str());
        }
        Discard();
        return false;
    };
    // Durable first: the new files, with the permission bits of the files
    // they replace. What the writers' early flushing met counts as well.
    platform::Writeback::Settle();
    for (Step& s : steps) {
        if (s.fresh.empty()) {
            s.hadOld = true;
            continue;
        }
        int fd = ::open(s.fresh.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(s.real, errno);
        struct stat old {};
        if (::stat(s.real.c_str(), &old) == 0) {
            s.hadOld = true;
            if (::fchmod(fd, old.st_mode & 07777) != 0) {
                const int err = errno;
                ::close(fd);
                return fail(s.real, err);
            }
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* another owner: ours is kept */ }
        }
        int err = ::fsync(fd) == 0 ? 0 : errno;
        if (!err) err = platform::Writeback::ErrorOf(fd);
        if (err) {
            ::close(fd);
            return fail(s.real, err);
        }
        ::close(fd);
    }
    // The old files stay reachable under a hidden name until the switch is
    // complete, so that a failed rename can put them back.
    for (Step& s : steps) {
        if (!s.hadOld) continue;
        if (::link(s.real.c_str(), s.backup.c_str()) != 0) return fail(s.real, errno);
    }
    const std::string journal = folder_ + "." + stem_ + kTag + kJournalSuffix;
    if (!WriteWholeFile(journal, JournalBytes(steps))) {
        const int err = errno;
        ::unlink(journal.c_str());
        return fail(journal, err);
    }
    SyncPath(folder_, true);
    std::string failedPath;
    int failedErr = 0;
    if (!Switch(steps, failedPath, failedErr)) {
        ::unlink(journal.c_str());
        return fail(failedPath, failedErr);
    }
    for (const Step& s : steps) {
        if (DirOf(s.real) != folder_) SyncPath(DirOf(s.real), true);
    }
    SyncPath(folder_, true);
    ::unlink(journal.c_str());
    // The old files go; freeing their blocks (the last close) is left to a
    // thread of its own.
    for (const Step& s : steps) {
        const int fd = ::open(s.backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        ::unlink(s.backup.c_str());
        if (fd >= 0) platform::Writeback::CloseLater(fd);
    }
    // A spatial index of the replaced shapefile no longer fits it.
    if (!steps.empty())
        for (const char* ext : {".qix", ".sbn", ".sbx"}) ::unlink(TargetPath(ext).c_str());
    committed_ = true;
    Discard();  // the components' own leftovers, if any
    return true;
}

void TargetCommit::Discard()
{
    for (const std::string& ext : Extensions()) ::unlink(TempPath(ext).c_str());
    // The components' own temporary files are named after ours.
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return;
    std::vector<std::string> mine;
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry.compare(0, tempName_.size(), tempName_) == 0 ||
            entry.compare(0, tempName_.size() + 1, "." + tempName_) == 0)
            mine.push_back(entry);
    }
    ::closedir(dir);
    for (const std::string& entry : mine) ::unlink((folder_ + entry).c_str());
}

} // namespace zent6
