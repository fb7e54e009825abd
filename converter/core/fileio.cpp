#include "converter/core/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent6 {

File::File(const std::string& path)
{
    f_ = std::fopen(path.c_str(), "rb");
    if (!f_) return;
    struct stat st {};
    if (::fstat(::fileno(f_), &st) != 0 || S_ISDIR(st.st_mode)) Close();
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok;
}

} // namespace zent6
