#include "converter/core/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent6 {

int OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK: a pipe of that name must not hang the program at open.
    // Regular files ignore the flag when they are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

File::File(const std::string& path)
{
    int fd = OpenRegularFile(path);
    if (fd < 0) return;
    f_ = ::fdopen(fd, "rb");
    if (!f_) ::close(fd);
}

std::size_t File::Read(void* buffer, std::size_t size)
{
    return f_ ? std::fread(buffer, 1, size, f_) : 0;
}

bool File::Seek(std::uint64_t offset)
{
    return f_ && offset <= static_cast<std::uint64_t>(INT64_MAX) &&
           ::fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

void File::Close()
{
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

bool CanOpenForReading(const std::string& path)
{
    int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace zent6
