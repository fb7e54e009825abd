/*
 * Runs the periodic heap check. On each tick, ZentHeapChecker's single-shot timer calls
 * ZentCheckHeap with a fill and minimize plan derived from the tick count. The call goes through
 * replaceable heap operations and a replaceable process end. ZentCheckHeap locks the heap, may
 * trim it, checks or fills it, then maps the raw status to a code. It logs non-zero codes and asks
 * the user on codes 2 to 4.
 */
#include "HelpApp/HeapChecker.h"

#include "HelpApp/FrameLog.h"
#include "platform/msgbox.h"

#include <cstdlib>
#include <malloc.h>

namespace {

// Box flags the suite has always given the fatal box: No is the default
// button and the box is system-modal.
constexpr unsigned kDefButton2 = 0x100;
constexpr unsigned kSystemModal = 0x1000;

// Process-wide state shared by every checker; g_ops and g_exit are set only through the testing
// hooks and override the defaults while set.
ZentHeapOps g_defaultOps;
ZentHeapOps* g_ops = nullptr;
std::function<void(int)> g_exit;

ZentHeapOps& CurrentOps() { return g_ops ? *g_ops : g_defaultOps; }

void ExitNow(int status)
{
    if (g_exit) {
        g_exit(status);
        return;
    }
    // std::_Exit ends the process at once, running neither atexit handlers nor destructors.
    std::_Exit(status);
}

const char* TrueFalse(bool b) { return b ? "true" : "false"; }

} // namespace

bool ZentHeapOps::Minimize()
{
    // malloc_trim answers whether memory was released, not whether it failed;
    // there is nothing that can fail here.
    ::malloc_trim(0);
    return true;
}

ZentHeapTickPlan ZentHeapPlanForTick(unsigned n)
{
    // Tick 50 fills, and tick 200 both fills and minimizes because 200 is also a multiple of 50.
    return {n % 50 == 0, n % 200 == 0};
}

int ZentHeapCode(int rawStatus)
{
    switch (rawStatus) {
    case ZENT_HEAPOK: return 0;
    case ZENT_HEAPEMPTY: return 1;
    case ZENT_HEAPBADBEGIN: return 2;
    case ZENT_HEAPBADNODE: return 3;
    case ZENT_HEAPBADPTR: return 4;
    // ZENT_HEAPEND and any unknown status map to 5, which is logged but never shows the box.
    default: return 5;
    }
}

QString ZentHeapBoxText(int code)
{
    const char* line = nullptr;
    switch (code) {
    case 2: line = "_HEAPBADBEGIN - Initial header information is bad or cannot be found."; break;
    case 3: line = "_HEAPBADNODE - Bad node has been found or heap is damaged."; break;
    case 4: line = "_HEAPBADPTR - Pointer into heap is not valid."; break;
    default: return QString();
    }
    return QStringLiteral("Нарушение целостности содержимого оперативной памяти приложения\r\n\r\n"
                          "\tДополнительная информация:\r\n\r\n")
           + QString::fromLatin1(line) + QStringLiteral("\r\n\r\n\tПродолжить выполнение программы?\r\n");
}

bool ZentCheckHeap(ZentHeapOps& ops, bool fill, bool minimize, const std::function<void(int)>& exitProcess)
{
    int code = 5;
    // A missing heap or a failed lock is logged but returns true, so the next tick tries again.
    if (!ops.HaveHeap()) {
        ZentFrameLog(143, QString::asprintf("\nCheackHeap( %s, %s ) : Cannot obtain heap handle\n", TrueFalse(fill),
                                            TrueFalse(minimize)));
        return true;
    }
    if (!ops.Lock()) {
        ZentFrameLog(140, QString::asprintf("\nCheackHeap( %s, %s ) : Cannot lock heap for checking\n",
                                            TrueFalse(fill), TrueFalse(minimize)));
        return true;
    }
    int status = 0;
    // When minimizing fails, the check or fill is skipped, status stays 0 and code 6 is only
    // logged.
    if (minimize && !ops.Minimize()) code = 6;
    if (code != 6) {
        status = fill ? ops.Fill(0x7F) : ops.Check();
        code = ZentHeapCode(status);
    }
    // The unlock comes before logging and before the box, so the heap is not held while the user
    // decides.
    ops.Unlock();
    if (code == 0) return true;

    ZentFrameLog(132, QString::asprintf("\nCheackHeap( %s, %s ) : hs=%d nt=%d\n", TrueFalse(fill),
                                        TrueFalse(minimize), status, code));
    // Codes 1, 5 and 6 only log, and checking goes on.
    if (code < 2 || code > 4) return true;

    int answer = platform::MessageBox(ZentHeapBoxText(code), QStringLiteral("ЗЕНТ 10 - Неустранимая ошибка!"),
                                      platform::MB_YESNO | platform::MB_ICONSTOP | kDefButton2 | kSystemModal);
    // Yes keeps the program running with checking stopped; any other answer ends the process with
    // the raw negative status.
    if (answer == platform::IDYES) return false;
    exitProcess(status);
    return false;  // reached only when the process end was replaced (tests)
}

ZentHeapChecker::ZentHeapChecker(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ЗЕНТ-10 Heap Checker"));
    timer_.setSingleShot(true);
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &ZentHeapChecker::OnTimer);
}

ZentHeapChecker::~ZentHeapChecker() { timer_.stop(); }

void ZentHeapChecker::Start() { timer_.start(kPeriodMs); }

void ZentHeapChecker::Stop() { timer_.stop(); }

void ZentHeapChecker::SetOpsForTesting(ZentHeapOps* ops) { g_ops = ops; }

void ZentHeapChecker::SetExitForTesting(std::function<void(int)> exitProcess) { g_exit = std::move(exitProcess); }

void ZentHeapChecker::OnTimer()
{
    // The timer is re-armed only after a check returns true, so a slow check or an open box never
    // lets ticks pile up. A false result leaves checking off until Start is called again.
    timer_.stop();
    ++ticks_;
    const ZentHeapTickPlan plan = ZentHeapPlanForTick(ticks_);
    if (ZentCheckHeap(CurrentOps(), plan.fill, plan.minimize, ExitNow)) timer_.start(kPeriodMs);
}
