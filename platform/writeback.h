#pragma once
// Early writeback for files written front to back that will be flushed to
// the disk (fsync) when complete. The disk works while the program still
// computes, so that the final fsync only waits for the tail: each time a few
// MiB of new bytes have been handed to the kernel, a thread of the process's
// own flushes the file to the disk (fdatasync: on a virtual machine, or a
// disk with a write cache, only a flush makes the bytes durable, and it
// costs about as long as the bytes take to write) and then lets the pages
// flushed go from the page cache, so that a file takes a few MiB of it
// however long it grows.
// The flushing never delays the writer. A flush that fails is kept: the
// final fsync asks for it with ErrorOf (the kernel reports a write error
// only once, here possibly to the flushing thread).
#include <cstdint>

namespace platform {

class Writeback {
public:
    // Every byte of `fd` before `end` has been handed to the kernel (write,
    // or a stream's flush). Asks the flushing thread for a flush once at
    // least `kStep` bytes came since it was last asked. Never waits for the
    // disk and never fails.
    void Wrote(int fd, std::uint64_t end);
    // Forget the position (a file that was cut back or replaced).
    void Reset(std::uint64_t at = 0) { started_ = at; }

    // Waits until the flushing thread has done what was asked of it so far.
    static void Settle();
    // After Settle: the error (errno) a flush of the file open as `fd` met,
    // 0 for none; reported once.
    static int ErrorOf(int fd);

    // Closes `fd` on the flushing thread: the last close of a large file
    // whose name is gone frees its blocks, which takes a while.
    static void CloseLater(int fd);

    static constexpr std::uint64_t kStep = 8u << 20;
    static constexpr std::uint64_t kKeep = 1u << 20;  // stays cached: headers are rewritten at the end

private:
    std::uint64_t started_ = 0;
};

} // namespace platform
