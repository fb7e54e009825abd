/*
 * Tests the trace environment variable afresh on each call.
 */
#include "trace.h"

#include <cstdlib>
#include <cstring>

namespace platform {
bool TraceEnabled()
{
    const char* v = std::getenv("ZENT_TRACE");
    return v && std::strcmp(v, "1") == 0;
}
} // namespace platform
