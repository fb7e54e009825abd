#include "platform/writeback.h"

#include <fcntl.h>

namespace platform {

void Writeback::Wrote(int fd, std::uint64_t end)
{
    if (fd < 0 || end < started_ + kStep) {
        if (end < started_) started_ = end;
        return;
    }
    ::sync_file_range(fd, static_cast<off_t>(started_), static_cast<off_t>(end - started_), SYNC_FILE_RANGE_WRITE);
    started_ = end;
}

} // namespace platform
