#include "platform/writeback.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Pages of [from, to) of `fd` held in the page cache.
size_t ResidentPages(int fd, size_t from, size_t to)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* map = ::mmap(nullptr, to - from, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(from));
    if (map == MAP_FAILED) return SIZE_MAX;
    std::vector<unsigned char> in((to - from + page - 1) / page);
    size_t resident = SIZE_MAX;
    if (::mincore(map, to - from, in.data()) == 0) {
        resident = 0;
        for (unsigned char c : in) resident += c & 1;
    }
    ::munmap(map, to - from);
    return resident;
}

} // namespace

// A long file written with early writeback ends whole, and what was flushed
// ahead of time has left the page cache: the file does not fill the
// memory however long it grows.
TEST(Writeback, FlushedBytesLeaveThePageCacheAndTheFileIsWhole)
{
    zent_test::TempDir dir;
    const std::string path = dir.file("long.bin");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    constexpr size_t kChunk = 1 << 20, kChunks = 40;
    std::string chunk(kChunk, '\0');
    platform::Writeback writeback;
    for (size_t i = 0; i < kChunks; ++i) {
        for (size_t j = 0; j < kChunk; j += 4096) chunk[j] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(::write(fd, chunk.data(), kChunk), static_cast<ssize_t>(kChunk));
        writeback.Wrote(fd, (i + 1) * kChunk);
    }
    platform::Writeback::Settle();
    EXPECT_EQ(platform::Writeback::ErrorOf(fd), 0);

    struct statfs fs {};
    ASSERT_EQ(::fstatfs(fd, &fs), 0);
    const bool diskBacked = fs.f_type == 0xEF53 /* ext2/3/4 */ || fs.f_type == 0x58465342 /* xfs */ ||
                            fs.f_type == static_cast<decltype(fs.f_type)>(0x9123683E) /* btrfs */;
    if (diskBacked) {
        // Flushed up to the last whole step: 40 MiB; kept: the first MiB.
        const size_t resident = ResidentPages(fd, platform::Writeback::kKeep, 40u << 20);
        const size_t pages = ((40u << 20) - platform::Writeback::kKeep) / 4096;
        EXPECT_LT(resident, pages / 10) << "of " << pages << " pages";
    }
    std::string back(kChunk, '\0');
    for (size_t i = 0; i < kChunks; ++i) {
        ASSERT_EQ(::pread(fd, back.data(), kChunk, static_cast<off_t>(i * kChunk)), static_cast<ssize_t>(kChunk));
        EXPECT_EQ(back[0], static_cast<char>('a' + i % 26)) << "MiB " << i;
        EXPECT_EQ(back[kChunk - 4096], static_cast<char>('a' + i % 26)) << "MiB " << i;
    }
    ::close(fd);
}
