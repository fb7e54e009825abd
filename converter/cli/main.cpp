// zent6-convert: the converter's run from the command line.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "converter/cli/tool.h"
#include "platform/event.h"

int main(int argc, char** argv)
{
    platform::ManualResetEvent cancel;
    std::atomic<bool> interrupted{false};

    // Ctrl-C (and a termination request) set the cancel event, so the run
    // stops as on the window's stop button and leaves complete files. The
    // signals are taken by one thread with sigwait: setting the event is not
    // safe inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread([&stopSignals, &cancel, &interrupted]() {
        int sig = 0;
        while (sigwait(&stopSignals, &sig) == 0) {
            interrupted = true;
            cancel.Set();
        }
    }).detach();

    std::vector<std::string> args(argv + 1, argv + argc);
    zent6cli::ToolIo io{std::cout, std::cerr, cancel, &interrupted, ::isatty(STDERR_FILENO) == 1, {}};
    const int rc = zent6cli::RunTool(args, io);
    std::cout.flush();
    std::_Exit(rc);  // the signal thread stays in sigwait; nothing else to tear down
}
