#include "gdal/summarycache.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

namespace zent6gdal {

namespace {

constexpr const char* kHeader = "zent6-gdal-summaries 1";
// A cache file larger than this is not ours to read.
constexpr std::size_t kMaxCacheBytes = std::size_t{16} << 20;
// A file changed this recently may change again within the same clock tick
// without its times showing it.
constexpr std::int64_t kSettleNs = 2'000'000'000;

std::uint64_t Fnv1a(const std::string& s)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The folder the cache lives in: $XDG_CACHE_HOME, else ~/.cache (the
// user's own setting, which may be a link); the cache itself is the
// folders zent6/gdal inside it.
std::string CacheBase()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache";
    return {};
}

// Whether an open folder or file is this user's own and nobody else may
// write it: the only kind the cache trusts (in a shared folder another user
// could plant false counts, or a link into the user's files).
bool OwnAndPrivate(int fd, bool folder)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes a folder of this user's own writable by the user alone (an older
// version made zent6 with the umask's bits, which may let the group
// write). A folder of anyone else's is never changed.
bool MakePrivate(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || ::fchmod(fd, st.st_mode & 07755) == 0;
}

// The cache folder zent6/gdal, opened without following a link at either
// step and only when both are this user's own (made writable by the user
// alone if they were not); with `create`, what is missing is made (mode
// 0700). -1 when there is no such folder. A folder of another user's, or a
// link, is never used or changed.
int OpenCacheFolder(bool create)
{
    const std::string base = CacheBase();
    if (base.empty()) return -1;
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(base, ec);
    }
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : {"zent6", "gdal"}) {
        if (fd < 0) return -1;
        int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0 && errno == ENOENT && create && (::mkdirat(fd, name, 0700) == 0 || errno == EEXIST))
            sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = sub;
        if (fd >= 0 && (!MakePrivate(fd) || !OwnAndPrivate(fd, true))) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The file's name within the cache folder.
std::string LeafOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a cache file of this user's own that nobody else may write.
bool ReadOwnFile(int folder, const std::string& name, std::string& bytes)
{
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = OwnAndPrivate(fd, false) && ::fstat(fd, &st) == 0 &&
              static_cast<std::uint64_t>(st.st_size) <= kMaxCacheBytes;
    if (ok) {
        bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

std::string RealFolder(const std::string& folder)
{
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

std::string Hex(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

void PutKind(std::ostringstream& out, const KindSummary& k)
{
    out << '\t' << k.count << '\t' << Hex(k.lo[0]) << '\t' << Hex(k.lo[1]) << '\t' << Hex(k.hi[0]) << '\t'
        << Hex(k.hi[1]);
}

// Splits a line at tabs.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

bool ParseU64(const std::string& s, std::uint64_t& v)
{
    if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long x = std::strtoull(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    v = x;
    return true;
}

bool ParseI64(const std::string& s, std::int64_t& v)
{
    if (s.empty() || s[0] == ' ' || s[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long long x = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    v = x;
    return true;
}

bool ParseDouble(const std::string& s, double& v)
{
    if (s.empty() || s[0] == ' ') return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0' && !std::isnan(v);
}

bool ParseKind(const std::vector<std::string>& f, std::size_t at, KindSummary& k)
{
    return ParseI64(f[at], k.count) && k.count >= 0 && ParseDouble(f[at + 1], k.lo[0]) &&
           ParseDouble(f[at + 2], k.lo[1]) && ParseDouble(f[at + 3], k.hi[0]) && ParseDouble(f[at + 4], k.hi[1]);
}

}  // namespace

ContentStamp ContentStampOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

std::string SummaryCache::CacheFileFor(const std::string& realFolder, const std::string& kvsNumber)
{
    if (!CPLTestBool(CPLGetConfigOption("ZENT6_SUMMARY_CACHE", "YES"))) return {};
    const std::string cache = CacheBase();
    if (cache.empty() || realFolder.empty()) return {};
    char name[40];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(realFolder)));
    return cache + "/zent6/gdal/" + name + "-" + kvsNumber + ".tsv";
}

SummaryCache::SummaryCache(const std::string& databaseFolder, const std::string& kvsNumber)
    : folder_(RealFolder(databaseFolder)), kvs_(kvsNumber)
{
    file_ = CacheFileFor(folder_, kvs_);
    if (file_.empty()) return;
    std::string bytes;
    const int folder = OpenCacheFolder(false);
    if (folder < 0) return;
    const bool read = ReadOwnFile(folder, LeafOf(file_), bytes);
    ::close(folder);
    if (!read) return;
    std::istringstream in(bytes);
    std::string line;
    // The first line names the folder and entry: two folders whose names
    // hash alike never share entries.
    if (!std::getline(in, line) || line != std::string(kHeader) + '\t' + folder_ + '\t' + kvs_) return;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 16 || f[0].empty()) continue;
        Entry e;
        if (!ParseU64(f[1], e.stamp.device) || !ParseU64(f[2], e.stamp.inode) || !ParseU64(f[3], e.stamp.size) ||
            !ParseI64(f[4], e.stamp.modifiedNs) || !ParseI64(f[5], e.stamp.changedNs) ||
            !ParseKind(f, 6, e.summary.points) || !ParseKind(f, 11, e.summary.lines))
            continue;
        entries_[f[0]] = e;
    }
}

const FileSummary* SummaryCache::Find(const std::string& fileName, const ContentStamp& stamp) const
{
    const auto it = entries_.find(fileName);
    if (it == entries_.end() || !(it->second.stamp == stamp)) return nullptr;
    return &it->second.summary;
}

void SummaryCache::Store(const std::string& fileName, const ContentStamp& stamp, const FileSummary& summary,
                         std::int64_t nowNs)
{
    if (!enabled() || fileName.empty() || fileName.find_first_of("\t\n\r") != std::string::npos) return;
    if (stamp.modifiedNs > nowNs - kSettleNs || stamp.changedNs > nowNs - kSettleNs) {
        // Too fresh to remember; what was remembered of it is out of date.
        if (entries_.erase(fileName) > 0) changed_ = true;
        return;
    }
    Entry& e = entries_[fileName];
    if (e.stamp == stamp && e.summary == summary) return;
    e = {stamp, summary};
    changed_ = true;
}

void SummaryCache::KeepOnly(const std::vector<std::string>& fileNames)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (std::find(fileNames.begin(), fileNames.end(), it->first) == fileNames.end()) {
            it = entries_.erase(it);
            changed_ = true;
        } else {
            ++it;
        }
    }
}

bool SummaryCache::Save()
{
    if (!enabled() || !changed_) return true;
    std::ostringstream out;
    out << kHeader << '\t' << folder_ << '\t' << kvs_ << '\n';
    for (const auto& [name, e] : entries_) {
        out << name << '\t' << e.stamp.device << '\t' << e.stamp.inode << '\t' << e.stamp.size << '\t'
            << e.stamp.modifiedNs << '\t' << e.stamp.changedNs;
        PutKind(out, e.summary.points);
        PutKind(out, e.summary.lines);
        out << '\n';
    }
    const std::string text = out.str();
    const int folder = OpenCacheFolder(true);
    if (folder < 0) return false;
    // Written whole under a temporary name, then renamed over the old file:
    // a reader sees the old cache or the new one.
    std::random_device random;
    const std::string name = LeafOf(file_);
    const std::string temp = "." + name + "." + std::to_string(random()) + std::to_string(random());
    const int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(folder);
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
        ::unlinkat(folder, temp.c_str(), 0);
        ::close(folder);
        return false;
    }
    ::close(folder);
    changed_ = false;
    return true;
}

}  // namespace zent6gdal
