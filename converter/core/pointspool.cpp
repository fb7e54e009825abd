/*
 * Keeps point records as raw bytes in an anonymous file, appended in batches of 4096 and read back
 * the same way. After Open, the caller gives each object file a BeginFile, its Adds and an
 * EndFile, which records that file's byte range in the spool. Later, Find and Read hand the range
 * to a Reader. Once a write fails, nothing more is written and no later file counts as whole.
 */
#include "converter/core/pointspool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <type_traits>

namespace zent6 {
namespace {
// Points written or read per system call.
constexpr std::size_t kBatch = 4096;
// Points go to disk and back as raw bytes, which only a trivially copyable type allows.
static_assert(std::is_trivially_copyable_v<SpooledPoint>);

// pwrite may write less than asked, so this loops and retries on EINTR; it writes at the given
// offset rather than at the file position.
bool WriteAll(int fd, const void* data, std::size_t n, std::uint64_t at)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= static_cast<std::size_t>(done);
        at += static_cast<std::uint64_t>(done);
    }
    return true;
}
} // namespace

PointSpool::~PointSpool() { Close(); }

bool PointSpool::Open(const std::string& folder)
{
    Close();
    // An empty folder means the current one.
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    failed_ = fd_ < 0;
    pending_.reserve(kBatch);
    return fd_ >= 0;
}

void PointSpool::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    failed_ = false;
    written_ = 0;
    pending_.clear();
    pending_.shrink_to_fit();
    files_.clear();
}

bool PointSpool::Flush()
{
    if (pending_.empty()) return !failed_;
    const std::size_t bytes = pending_.size() * sizeof(SpooledPoint);
    // After a failure, batches are dropped, so written_ only counts bytes that reached the file.
    if (!failed_ && WriteAll(fd_, pending_.data(), bytes, written_)) written_ += bytes;
    else failed_ = true;
    pending_.clear();
    return !failed_;
}

void PointSpool::BeginFile(const std::string& path)
{
    File f;
    f.path = path;
    f.begin = f.end = written_;
    files_.push_back(std::move(f));
}

void PointSpool::Add(std::uint64_t offset, const ObjectRecord& object, double x, double y)
{
    if (failed_ || fd_ < 0) return;
    pending_.push_back({offset, object, x, y});
    if (pending_.size() == kBatch) Flush();
}

void PointSpool::EndFile(std::uint64_t fileSize, bool whole)
{
    if (files_.empty()) return;
    // Flushing first makes end cover the file's last points; a failure here or in any earlier file
    // leaves the file not whole.
    const bool kept = Flush();
    File& f = files_.back();
    f.size = fileSize;
    f.end = written_;
    f.whole = whole && kept && fd_ >= 0;
}

const PointSpool::File* PointSpool::Find(std::size_t index, const std::string& path)
{
    // Both index and path must match; a file met at another place gets null.
    if (fd_ < 0 || index >= files_.size()) return nullptr;
    const File& f = files_[index];
    return f.whole && f.path == path ? &f : nullptr;
}

bool PointSpool::Reader::Next(SpooledPoint& point)
{
    if (next_ == buffer_.size()) {
        if (failed_ || at_ >= end_) return false;
        // This counts the whole points left in the range, and at most one batch of them is read.
        const std::uint64_t left = (end_ - at_) / sizeof(SpooledPoint);
        buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kBatch)));
        next_ = 0;
        char* p = reinterpret_cast<char*>(buffer_.data());
        std::size_t want = buffer_.size() * sizeof(SpooledPoint), got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd_, p + got, want - got, static_cast<off_t>(at_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A short read, or a range smaller than one point, ends the reader for good, because
        // failed_ keeps Next returning false.
        if (got < want || buffer_.empty()) {
            failed_ = true;
            buffer_.clear();
            return false;
        }
        at_ += want;
    }
    point = buffer_[next_++];
    lastOffset_ = point.offset;
    return true;
}

} // namespace zent6
