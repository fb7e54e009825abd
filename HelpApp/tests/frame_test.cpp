// The application frame: start and stop, messages, heap check, shell hand-over.
#include "HelpApp/HeapChecker.h"
#include "help_env.h"
#include "platform/msgbox.h"
#include "platform/namedlock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>


namespace {

// Heap operations that record what each check did and answer a scripted status.
struct FakeHeap : ZentHeapOps {
    // One entry per Check or Fill call; the second flag records whether Minimize was called since
    // the previous recorded pass, so the test can tell which ticks minimized before checking.
    std::vector<std::pair<bool, bool>> passes;  // (fill, minimize) of every check
    bool pendingMinimize = false;
    int status = ZENT_HEAPOK;
    bool lockOk = true;
    bool minimizeOk = true;
    // lockOk and minimizeOk let a test script failures; the status test below shows that a failed
    // lock or minimize still makes ZentCheckHeap return true.
    bool Lock() override { return lockOk; }
    bool Minimize() override
    {
        pendingMinimize = true;
        return minimizeOk;
    }
    int Check() override { return Record(false); }
    // The checker must always fill with 0x7F; any other byte fails the test, but the pass is still
    // recorded.
    int Fill(unsigned char byte) override
    {
        EXPECT_EQ(byte, 0x7F);
        return Record(true);
    }
    // Recording consumes pendingMinimize, so a Minimize is counted for exactly one following pass.
    int Record(bool fill)
    {
        passes.emplace_back(fill, pendingMinimize);
        pendingMinimize = false;
        return status;
    }
};

// Installs the fake heap and an exit recorder for the scope of one test; the destructor clears
// both hooks so later tests do not see them.
struct HeapHooks {
    FakeHeap heap;
    std::vector<int> exits;
    HeapHooks()
    {
        ZentHeapChecker::SetOpsForTesting(&heap);
        // Instead of ending the process, the checker's exit status is appended here, so a test can
        // check that exit was requested and with which value.
        ZentHeapChecker::SetExitForTesting([this](int s) { exits.push_back(s); });
    }
    ~HeapHooks()
    {
        ZentHeapChecker::SetOpsForTesting(nullptr);
        ZentHeapChecker::SetExitForTesting({});
    }
};

} // namespace

TEST(Frame, BannersGoToTheLogAroundTheRun)
{
    HelpEnv env;
    ::setenv("ZENT_TRACE", "1", 1);
    TestApp app;
    app.initResult = false;  // a dialog program: no event loop of its own
    app.afterInit = [](TestApp& a) {
        // Two hundred ticks cover the fill passes at ticks 50, 100, 150 and 200 and the minimize
        // pass at tick 200 (see the cadence test), all before ExitInstance logs "Stopped".
        for (int i = 0; i < 200; ++i) a.HeapChecker()->OnTimer();  // a fill and a minimize pass
    };
    EXPECT_EQ(app.Run(), 0);
    const std::string log = env.Log();
    const std::string name = app.AppName().toStdString();
    // Both banners must be present, each ending in CRLF, and Started must come before Stopped.
    const size_t started = log.find("HelpApp(228) : \t" + name + " - Started\r\n");
    const size_t stopped = log.find("HelpApp(298) : \t" + name + " - Stopped\r\n");
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(started, stopped);
    EXPECT_NE(log.find("HelpApp(228) : =============================\r\n"), std::string::npos) << log;
    // No HeapHooks are installed here, so the checker works on the process heap; a healthy result
    // must leave no heap line in the log.
    EXPECT_EQ(log.find("CheackHeap"), std::string::npos);  // a healthy heap logs nothing
}

TEST(Frame, NothingIsLoggedWhileTracingIsOff)
{
    // HelpEnv sets ZENT_TRACE to "0", so a full InitInstance/ExitInstance cycle must create no log
    // file and Log returns "".
    HelpEnv env;
    TestApp app;
    app.InitInstance();
    app.ExitInstance();
    EXPECT_EQ(env.Log(), "");
}

TEST(Frame, StartState)
{
    HelpEnv env;
    TestApp app;
    // Constructing the object is enough to make it the Instance; help becomes active only in
    // InitInstance, and only when help is enabled.
    EXPECT_EQ(ZentHelpApp::Instance(), &app);
    EXPECT_FALSE(app.HelpActive());
    EXPECT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.HelpActive());
    EXPECT_EQ(app.DefaultTopic(), 1);
    EXPECT_EQ(app.DeveloperMode(), 0);
    ASSERT_NE(app.HeapChecker(), nullptr);
    EXPECT_TRUE(app.HeapChecker()->IsRunning());
    EXPECT_EQ(app.HeapChecker()->Timer().interval(), 100);
    // The timer is single-shot and is re-armed on each tick, so a tick that stops re-arming ends
    // the checks.
    EXPECT_TRUE(app.HeapChecker()->Timer().isSingleShot());
    app.ExitInstance();
    // ExitInstance destroys the heap checker, so HeapChecker() is null afterwards.
    EXPECT_EQ(app.HeapChecker(), nullptr);

    TestApp noHelp(false);
    noHelp.InitInstance();
    EXPECT_FALSE(noHelp.HelpActive());
    noHelp.ExitInstance();
}

TEST(Frame, ShiftAtStartSwitchesDeveloperModeOnOnceTheLoopRuns)
{
    HelpEnv env;
    for (bool shift : {false, true}) {
        TestApp app;
        app.shift = shift;
        app.InitInstance();
        EXPECT_EQ(app.DeveloperMode(), 0);
        // Developer mode is not set inside InitInstance; it arrives as a posted message and takes
        // effect only once posted events are delivered, as the event loop would do.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(app.DeveloperMode(), shift ? 1 : 0);
        app.ExitInstance();
    }
}

TEST(Frame, ApplicationMessagesSteerTheHelp)
{
    HelpEnv env;
    TestApp app;
    app.InitInstance();
    const struct {
        int message;
        qintptr first, second;
        bool active;
        int developer, defaultTopic;
    } steps[] = {
        {ZHSM_HELP_ACTIVE, 0, 0, false, 0, 1},
        {ZHSM_HELP_ACTIVE, 7, 0, true, 0, 1},
        {ZHSM_HELP_CONTROL, 1, 42, true, 0, 42},
        {ZHSM_HELP_CONTROL, 0, 3, true, 3, 42},
        {ZHSM_HELP_CONTROL, 2, 99, true, 3, 42},  // unknown first parameter: nothing
        {ZHSM_HELP_CONTROL, 0, 0, true, 0, 42},
    };
    // Trace: first=7 counts as active because it is non-zero; CONTROL with first 1 sets the
    // default topic to 42, first 0 sets developer mode to 3, and first 2 changes nothing.
    for (const auto& s : steps) {
        ZentPostAppMessage(s.message, s.first, s.second);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(app.HelpActive(), s.active) << s.message << " " << s.first;
        EXPECT_EQ(app.DeveloperMode(), s.developer) << s.message << " " << s.first;
        EXPECT_EQ(app.DefaultTopic(), s.defaultTopic) << s.message << " " << s.first;
    }
    // Posted straight to the application object works the same.
    QCoreApplication::postEvent(&app, new ZentAppMessage(ZHSM_HELP_ACTIVE, 0, 0));
    // A message posted directly to the ZentHelpApp object, rather than to the QApplication, is
    // handled in the same way.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(app.HelpActive());
    app.ExitInstance();
}

TEST(HeapCheck, CadenceOfFillAndMinimize)
{
    HeapHooks hooks;
    ZentHeapChecker checker;
    checker.Start();
    // Every one of the 400 ticks must leave the timer armed again, as long as the heap stays
    // healthy.
    for (unsigned n = 1; n <= 400; ++n) {
        checker.OnTimer();
        ASSERT_TRUE(checker.IsRunning()) << n;  // re-armed by every tick
    }
    EXPECT_EQ(checker.Ticks(), 400u);
    ASSERT_EQ(hooks.heap.passes.size(), 400u);
    for (unsigned n = 1; n <= 400; ++n) {
        const auto [fill, minimize] = hooks.heap.passes[n - 1];
        // Fill runs on each 50th tick; minimize runs only on ticks 200 and 400. For example, tick
        // 150 fills without minimizing, and tick 200 does both.
        EXPECT_EQ(fill, n % 50 == 0) << n;
        EXPECT_EQ(minimize, n == 200 || n == 400) << n;
    }
    EXPECT_FALSE(ZentHeapPlanForTick(49).fill);
    EXPECT_TRUE(ZentHeapPlanForTick(50).fill);
    EXPECT_FALSE(ZentHeapPlanForTick(150).minimize);
    EXPECT_TRUE(ZentHeapPlanForTick(200).minimize && ZentHeapPlanForTick(200).fill);
}

TEST(HeapCheck, DamagedHeapAsksWhetherToGoOn)
{
    HelpEnv env;
    HeapHooks hooks;
    hooks.heap.status = ZENT_HEAPBADNODE;
    {
        // The scripted answer Yes means go on: the checker stops re-arming itself and no exit is
        // requested.
        platform::ScriptedMessageBoxes boxes({platform::IDYES});
        ZentHeapChecker checker;
        checker.Start();
        checker.OnTimer();
        ASSERT_EQ(boxes.count(), 1u);
        const platform::MessageBoxCall box = boxes.last();
        EXPECT_EQ(box.caption, QStringLiteral("ЗЕНТ 10 - Неустранимая ошибка!"));
        EXPECT_EQ(box.buttons(), platform::MB_YESNO);
        EXPECT_EQ(box.icon(), platform::MB_ICONSTOP);
        EXPECT_EQ(box.text, QStringLiteral("Нарушение целостности содержимого оперативной памяти приложения\r\n\r\n"
                                           "\tДополнительная информация:\r\n\r\n"
                                           "_HEAPBADNODE - Bad node has been found or heap is damaged."
                                           "\r\n\r\n\tПродолжить выполнение программы?\r\n"));
        EXPECT_FALSE(checker.IsRunning());  // Yes: no further check
        EXPECT_TRUE(hooks.exits.empty());
    }
    {
        platform::ScriptedMessageBoxes boxes({platform::IDNO});
        ZentHeapChecker checker;
        // This checker is never started, yet OnTimer still checks the heap. Answering No requests
        // exit with the raw heap status, not with its mapped code.
        checker.OnTimer();
        EXPECT_EQ(hooks.exits, std::vector<int>{ZENT_HEAPBADNODE});  // ends with the raw status
    }
}

TEST(HeapCheck, StatusesWithoutBoxLogAndGoOn)
{
    HelpEnv env;
    ::setenv("ZENT_TRACE", "1", 1);
    HeapHooks hooks;
    // No answers are scripted here, so the test asserts that no box is ever shown.
    platform::ScriptedMessageBoxes boxes;
    // The status codes map to 0 through 5, and only BADBEGIN, BADNODE and BADPTR have box text;
    // the other statuses only log and go on.
    const struct {
        int status;
        int code;
        bool box;
    } cases[] = {
        {ZENT_HEAPOK, 0, false},       {ZENT_HEAPEMPTY, 1, false},  {ZENT_HEAPBADBEGIN, 2, true},
        {ZENT_HEAPBADNODE, 3, true},   {ZENT_HEAPBADPTR, 4, true},  {ZENT_HEAPEND, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZentHeapCode(c.status), c.code);
        EXPECT_EQ(ZentHeapBoxText(c.code).isEmpty(), !c.box);
    }
    hooks.heap.status = ZENT_HEAPEMPTY;
    EXPECT_TRUE(ZentCheckHeap(hooks.heap, false, false, [](int) {}));
    hooks.heap.status = ZENT_HEAPOK;
    hooks.heap.minimizeOk = false;
    EXPECT_TRUE(ZentCheckHeap(hooks.heap, true, true, [](int) {}));
    hooks.heap.lockOk = false;
    EXPECT_TRUE(ZentCheckHeap(hooks.heap, false, false, [](int) {}));
    EXPECT_EQ(boxes.count(), 0u);
    const std::string log = env.Log();
    EXPECT_NE(log.find("HelpApp(132) : CheackHeap( false, false ) : hs=-1 nt=1"), std::string::npos) << log;
    EXPECT_NE(log.find("HelpApp(132) : CheackHeap( true, true ) : hs=0 nt=6"), std::string::npos) << log;
    EXPECT_NE(log.find("HelpApp(140) : CheackHeap( false, false ) : Cannot lock heap for checking"), std::string::npos);
}

// IsShellRunning only probes the shell mutex. A negative probe must leave the mutex free, and
// while another holder owns it the probe reports true and the holder keeps it.
TEST(Shell, ProbeLeavesNoLockBehind)
{
    HelpEnv env;
    TestApp app;
    EXPECT_FALSE(app.IsShellRunning());
    EXPECT_FALSE(platform::NamedLock::IsHeld(kZentShellMutex));
    platform::NamedLock shell(kZentShellMutex);
    ASSERT_TRUE(shell.TryAcquire());
    EXPECT_TRUE(app.IsShellRunning());
    EXPECT_TRUE(shell.Held());
}

TEST(Shell, HandOverAtExit)
{
    HelpEnv env;
    const QString folder = env.Folder();
    {   // no shell: nothing to suspend, nothing signalled or started at exit
        TestApp app;
        app.InitInstance();
        app.SuspendShell(true);
        EXPECT_FALSE(app.ShellSuspended());
        app.ExitInstance();
        EXPECT_TRUE(app.started.isEmpty());
        EXPECT_FALSE(platform::NamedEventIsSet(kZentShellEventOff));
        EXPECT_FALSE(platform::NamedEventIsSet(kZentShellEventOn));
    }
    // Holding the mutex makes the shell count as running for the cases that follow.
    auto shell = std::make_unique<platform::NamedLock>(kZentShellMutex);
    ASSERT_TRUE(shell->TryAcquire());
    {   // the shell is sent away and called back
        TestApp app;
        app.InitInstance();
        app.SuspendShell(true);
        EXPECT_TRUE(app.ShellSuspended());
        // SuspendShell signals EventOff, and consuming the event here leaves it clear for the next
        // check.
        EXPECT_TRUE(platform::ConsumeNamedEvent(kZentShellEventOff));
        app.ExitInstance();
        EXPECT_TRUE(platform::ConsumeNamedEvent(kZentShellEventOn));
        EXPECT_TRUE(app.started.isEmpty());
    }
    {   // the shell went away meanwhile: it is started from the program folder
        TestApp app;
        app.InitInstance();
        app.SuspendShell(true);
        // Dropping the lock before exit makes the shell count as gone, so ExitInstance starts
        // "ZENT" in the program folder instead of signalling EventOn.
        shell.reset();
        app.ExitInstance();
        EXPECT_FALSE(platform::NamedEventIsSet(kZentShellEventOn));
        EXPECT_EQ(app.started, QStringList{folder + "ZENT|" + folder});
    }
}
