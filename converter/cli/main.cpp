// zent6-convert: the converter's run from the command line.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

#include "converter/cli/tool.h"
#include "platform/event.h"

namespace {

// How long a stop request may take before the process ends anyway. Whatever
// the run was doing then (waiting on a slow disk, flushing), the targets stay
// whole: an unfinished switch is completed, and hidden leftovers removed, by
// the next run on them.
constexpr auto kStopGrace = std::chrono::milliseconds(900);

} // namespace

int main(int argc, char** argv)
{
    platform::ManualResetEvent cancel;
    platform::ManualResetEvent finished;
    std::atomic<bool> interrupted{false};

    // Ctrl-C (and a termination request) set the cancel event, so the run
    // stops as on the window's stop button and keeps what it converted. The
    // signals are taken by one thread with sigwait: setting the event is not
    // safe inside a signal handler. A run that has not ended within the
    // grace time, or a second signal, ends the process at once with 130.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread([&stopSignals, &cancel, &interrupted, &finished]() {
        int sig = 0;
        if (sigwait(&stopSignals, &sig) != 0) return;
        interrupted = true;
        cancel.Set();
        std::thread([&finished]() {
            if (!finished.Wait(kStopGrace)) std::_Exit(130);
        }).detach();
        while (sigwait(&stopSignals, &sig) == 0) std::_Exit(130);
    }).detach();

    int rc = zent6cli::kExitFailed;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        zent6cli::ToolIo io{std::cout, std::cerr, cancel, &interrupted, ::isatty(STDERR_FILENO) == 1, {}};
        rc = zent6cli::RunTool(args, io);
    } catch (const std::exception& e) {
        std::cerr << "zent6-convert: внутренняя ошибка: " << e.what() << "; файлы Shape остались прежними\n";
        rc = zent6cli::kExitFailed;
    } catch (...) {
        std::cerr << "zent6-convert: внутренняя ошибка; файлы Shape остались прежними\n";
        rc = zent6cli::kExitFailed;
    }
    std::cout.flush();
    std::cerr.flush();
    finished.Set();
    std::_Exit(rc);  // the signal thread stays in sigwait; nothing else to tear down
}
