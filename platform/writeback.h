#pragma once
// Early writeback for files written front to back that will be flushed to
// the disk (fsync) when complete: the kernel is asked to start writing each
// stretch of new bytes as soon as it is a few MiB long, so the disk works
// while the program still computes, and the final fsync only waits for the
// tail.
#include <cstdint>

namespace platform {

class Writeback {
public:
    // Every byte of `fd` before `end` has been handed to the kernel (write,
    // or a stream's flush). Starts the writeback of what came since the last
    // call that started one, once that is at least `kStep` bytes. Never
    // waits for the disk and never fails: it is only a hint (a file system
    // that does not support it is left alone).
    void Wrote(int fd, std::uint64_t end);
    // Forget the position (a file that was cut back or replaced).
    void Reset(std::uint64_t at = 0) { started_ = at; }

    static constexpr std::uint64_t kStep = 8u << 20;

private:
    std::uint64_t started_ = 0;
};

} // namespace platform
