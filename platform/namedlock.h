#pragma once
// Named system objects shared between processes of one user: a lock file
// under $XDG_RUNTIME_DIR (or /tmp) held with flock. The name is made safe for
// a file name; the same name in two processes means the same lock.
#include <string>

namespace platform {

class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock without waiting: true when this object now holds it,
    // false when another holder (another process, or another object) has it.
    bool TryAcquire();
    bool Held() const { return fd_ >= 0; }
    void Release();
    // True when somebody (this object included) holds the lock right now.
    static bool IsHeld(const std::string& name);

    static std::string PathFor(const std::string& name);

private:
    std::string path_;
    int fd_ = -1;
};

// A named one-time signal between processes: a marker file next to the locks.
// Signal creates it; Consume removes it and says whether it was there.
bool SignalNamedEvent(const std::string& name);
bool ConsumeNamedEvent(const std::string& name);
bool NamedEventIsSet(const std::string& name);

} // namespace platform
