#pragma once
// Test hook for the file writers (the table and shape components): lets a
// test make the Nth write fail as on a full disk, without a full disk.
// Unset, it costs one relaxed atomic load per write.
#include <functional>

namespace platform {

// Called before every write of the writers; a non-zero result is taken as the
// errno of that write (ENOSPC for a full disk), which then fails. Pass an
// empty function to remove the hook.
void SetWriteFault(std::function<int()> fault);
// 0, or the errno the hook asks for.
int InjectedWriteError();

} // namespace platform
