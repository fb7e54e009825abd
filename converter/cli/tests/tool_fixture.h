#pragma once
// The batch tool run in this process, with what it printed and its exit code.
#include "converter/cli/tool.h"
#include "platform/event.h"

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tool_fixture {

struct Result {
    int code = -1;
    std::string out, err;
};

// `onPoll` is called whenever the run asks whether it may go on (a test
// stops it from there).
inline Result Tool(const std::vector<std::string>& args,
                   std::function<void(platform::ManualResetEvent&, std::atomic<bool>&)> onPoll = nullptr)
{
    std::ostringstream out, err;
    platform::ManualResetEvent cancel;
    std::atomic<bool> interrupted{false};
    zent6cli::ToolIo io{out, err, cancel, &interrupted, false, {}};
    if (onPoll) io.onPoll = [&]() { onPoll(cancel, interrupted); };
    Result r;
    r.code = zent6cli::RunTool(args, io);
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace tool_fixture
