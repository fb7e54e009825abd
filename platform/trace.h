#pragma once
// The trace switch of the log: on while the environment variable ZENT_TRACE
// is "1". Read at every call, so a running program follows changes made with
// setenv (tests) at once.
namespace platform {
bool TraceEnabled();
}
