#pragma once
// zent6-convert without its process around it: the tests call RunTool with
// their own streams and cancel event; main() adds Ctrl-C handling.
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace platform { class ManualResetEvent; }

namespace zent6cli {

enum ExitCode { kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130 };

struct ToolIo {
    std::ostream& out;  // --list, --help, the summary
    std::ostream& err;  // messages, warnings, progress, usage errors
    platform::ManualResetEvent& cancel;  // set by Ctrl-C: the run stops as on a stop request
    const std::atomic<bool>* interrupted = nullptr;  // true once Ctrl-C came
    bool errIsTerminal = false;  // draw a progress bar on err
    std::function<void()> onPoll;  // called before every stop poll of the run (tests)
};

// Runs the tool on its arguments (without the program name); returns the
// exit code.
int RunTool(const std::vector<std::string>& args, ToolIo& io);

} // namespace zent6cli
