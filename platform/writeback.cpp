#include "platform/writeback.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The thread that flushes files written with early writeback. Each request
// holds a descriptor of its own (a dup), so the writer may close its file at
// any time. Requests for the same file that wait in the queue are done as
// one: a flush covers everything written before it.
class Flusher {
public:
    // Never destroyed, its thread never joined: the end of the process
    // neither waits for a flush (the commit's own fsync made what matters
    // durable) nor meets a thread a fork did not copy.
    static Flusher& Instance()
    {
        static Flusher* flusher = new Flusher;
        return *flusher;
    }

    void Post(int fd, std::uint64_t end)
    {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) return;
        struct stat st {};
        if (::fstat(own, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(own);
            return;
        }
        std::lock_guard lock(mutex_);
        for (Request& r : queue_) {
            if (!r.closeOnly && r.dev == st.st_dev && r.ino == st.st_ino) {
                ::close(r.fd);
                r.fd = own;
                if (end > r.end) r.end = end;
                return;
            }
        }
        Queue({own, st.st_dev, st.st_ino, end, false});
    }

    void CloseLater(int fd)
    {
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        Queue({fd, 0, 0, 0, true});
    }

    void Settle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    int ErrorOf(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return 0;
        std::lock_guard lock(mutex_);
        for (auto it = failed_.begin(); it != failed_.end(); ++it) {
            if (it->dev != st.st_dev || it->ino != st.st_ino) continue;
            const int err = it->err;
            ::close(it->fd);
            failed_.erase(it);
            return err;
        }
        return 0;
    }

private:
    struct Request {
        int fd;
        dev_t dev;
        ino_t ino;
        std::uint64_t end;
        bool closeOnly;  // nothing to flush: only the close
    };

    // Under the lock.
    void Queue(const Request& r)
    {
        queue_.push_back(r);
        if (!running_) {
            std::thread([this] { Run(); }).detach();
            running_ = true;
        }
        wake_.notify_all();
    }
    // A flush that failed; its descriptor stays open, so that the file (and
    // its number) lives until the error is asked for.
    struct Failure {
        int fd;
        dev_t dev;
        ino_t ino;
        int err;
    };

    // Takes what is queued as one batch: the writing of every file in it is
    // started first, so that the disk has all of it to work on, then each is
    // flushed and let go from the cache.
    void Run()
    {
        std::unique_lock lock(mutex_);
        std::vector<Request> batch;
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            batch.assign(queue_.begin(), queue_.end());
            queue_.clear();
            busy_ = true;
            lock.unlock();
            for (const Request& r : batch)
                if (!r.closeOnly) ::sync_file_range(r.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            std::vector<Failure> failed;
            for (const Request& r : batch) {
                if (r.closeOnly) {
                    ::close(r.fd);
                    continue;
                }
                int err = ::fdatasync(r.fd) == 0 ? 0 : errno;
                // Not every file system can flush (nor needs to): nothing lost.
                if (err == EINVAL || err == EROFS) err = 0;
                if (err) {
                    failed.push_back({r.fd, r.dev, r.ino, err});
                    continue;
                }
                if (r.end > Writeback::kKeep)
                    ::posix_fadvise(r.fd, static_cast<off_t>(Writeback::kKeep),
                                    static_cast<off_t>(r.end - Writeback::kKeep), POSIX_FADV_DONTNEED);
                ::close(r.fd);
            }
            lock.lock();
            failed_.insert(failed_.end(), failed.begin(), failed.end());
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Request> queue_;
    std::vector<Failure> failed_;
    bool busy_ = false;
    bool running_ = false;
};

} // namespace

void Writeback::Wrote(int fd, std::uint64_t end)
{
    if (fd < 0 || end < started_ + kStep) {
        if (end < started_) started_ = end;
        return;
    }
    // The flushing thread starts the writing too: handing a long stretch to
    // the disk (a whole existing shapefile copied in add mode) can take a
    // while, which the writer need not wait for.
    Flusher::Instance().Post(fd, end);
    started_ = end;
}

void Writeback::Settle() { Flusher::Instance().Settle(); }

int Writeback::ErrorOf(int fd) { return Flusher::Instance().ErrorOf(fd); }

void Writeback::CloseLater(int fd) { Flusher::Instance().CloseLater(fd); }

} // namespace platform
