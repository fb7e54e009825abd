#pragma once
// The scratch folder of a fuzz target and of its corpus replay: one per
// process, made on first use in memory where the system offers it (/dev/shm,
// else /tmp), and removed with everything in it when the process exits
// normally. Replays run at every test run, so folders left behind would pile
// up; a crashing input leaves its folder for whoever looks into it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

// A plain array, not a std::string: it must still be there when the exit
// handler runs, after static objects are gone.
inline char workFolder[256];

inline void RemoveWorkFolder()
{
    std::error_code ec;
    if (workFolder[0]) std::filesystem::remove_all(workFolder, ec);
}

// The folder's path, without a trailing slash. `name` begins the folder's
// name (the rest is made unique).
inline const char* WorkFolder(const char* name)
{
    if (!workFolder[0]) {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::snprintf(workFolder, sizeof workFolder, "%s/%s-XXXXXX", base, name);
        if (!::mkdtemp(workFolder)) std::abort();
        std::atexit(RemoveWorkFolder);
    }
    return workFolder;
}

} // namespace fuzzsupport
