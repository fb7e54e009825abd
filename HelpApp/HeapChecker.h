#pragma once
// Background check of the process heap. A hidden timer object ticks every
// 100 ms while the program runs; every tick checks the heap, every 50th tick
// also fills the free blocks, every 200th also gives unused memory back to the
// system. A damaged heap asks the user whether to go on or end at once.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// Heap statuses in the values the suite's heap check has always reported.
enum ZentHeapStatus : int {
    ZENT_HEAPEMPTY = -1,     // heap not initialised
    ZENT_HEAPOK = -2,        // heap consistent
    ZENT_HEAPBADBEGIN = -3,  // initial header bad or missing
    ZENT_HEAPBADNODE = -4,   // bad node, heap damaged
    ZENT_HEAPEND = -5,
    ZENT_HEAPBADPTR = -6,    // pointer into heap not valid
};

// The four operations the check needs from the process heap. The default
// (glibc) has no consistency walk, so it always reports a consistent heap;
// minimizing is malloc_trim.
class ZentHeapOps {
public:
    virtual ~ZentHeapOps() = default;
    virtual bool HaveHeap() { return true; }
    virtual bool Lock() { return true; }
    virtual void Unlock() {}
    // Gives unused memory back to the system; false when that failed.
    virtual bool Minimize();
    // Plain consistency check and the fill pass (free blocks := 0x7F).
    virtual int Check() { return ZENT_HEAPOK; }
    virtual int Fill(unsigned char /*byte*/) { return ZENT_HEAPOK; }
};

// What tick n (1, 2, 3, ...) does.
struct ZentHeapTickPlan {
    bool fill;
    bool minimize;
};
ZentHeapTickPlan ZentHeapPlanForTick(unsigned n);

// Check code of a raw status: 0 consistent, 1 not initialised, 2 bad
// header, 3 bad node, 4 bad pointer, 5 anything else (6: minimize failed).
int ZentHeapCode(int rawStatus);

// Text of the fatal box for codes 2, 3 and 4 (empty for the others).
QString ZentHeapBoxText(int code);

// One heap check. True: go on checking; false: stop checking. A damaged
// heap shows the box; No calls exitProcess(raw status).
bool ZentCheckHeap(ZentHeapOps& ops, bool fill, bool minimize, const std::function<void(int)>& exitProcess);

// The hidden "heap checker window": one single-shot timer re-armed by each
// tick, so ticks never overlap.
class ZentHeapChecker : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 100;

    explicit ZentHeapChecker(QObject* parent = nullptr);
    ~ZentHeapChecker() override;

    void Start();
    void Stop();
    bool IsRunning() const { return timer_.isActive(); }
    unsigned Ticks() const { return ticks_; }
    const QTimer& Timer() const { return timer_; }

    // Replace the heap operations and the process end (tests); nullptr / an
    // empty function restore the defaults.
    static void SetOpsForTesting(ZentHeapOps* ops);
    static void SetExitForTesting(std::function<void(int)> exitProcess);

public slots:
    // One tick: stop the timer, check, re-arm when the check says go on.
    void OnTimer();

private:
    QTimer timer_;
    unsigned ticks_ = 0;
};
