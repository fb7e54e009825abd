#include "tessel/threading/ThreadBase.h"

#include "platform/msgbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

const char kQuestion[] = "Вы действительно хотите прервать процесс?";
const char kCloseQuestion[] = "Вы действительно хотите прервать процесс\r\nи завершить работу программы?";
const char kCaption[] = "Идут вычисления...";

// Waits (bounded) until the condition holds; for handing over between
// threads, not for measuring time.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Fake jobs: Polling stops as soon as cancellation is requested; Stubborn
// never looks and waits only for the test's release; Throwing fails at once.
class FakeJob : public CThreadBase {
public:
    enum class Kind { Polling, Stubborn, Throwing };
    explicit FakeJob(Kind kind) : kind_(kind) {}
    ~FakeJob() override
    {
        release = true;
        // The job must be out of ProcessExecute before the derived part goes,
        // also a given-up one.
        if (InProcess()) DoneEvent()->Wait();
        WaitUntil([this] { return starts.load() == ends.load(); });
    }

    using CThreadBase::CanCloseWindow;
    using CThreadBase::CloseAttempts;
    using CThreadBase::OnCancelButton;

    std::atomic<bool> release{false};
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};
    std::atomic<int> postTerminates{0};
    std::atomic<bool> postTerminateOnWorker{false};
    std::thread::id workerId;

protected:
    void ProcessExecute() override
    {
        workerId = std::this_thread::get_id();
        ++starts;
        if (kind_ == Kind::Throwing) {
            ++ends;
            throw std::runtime_error("job failed");
        }
        while (!release.load()) {
            if (kind_ == Kind::Polling && !CanContinue()) break;
            std::this_thread::sleep_for(1ms);
        }
        ++ends;
    }
    void PostTerminate() override
    {
        ++postTerminates;
        if (std::this_thread::get_id() == workerId) postTerminateOnWorker = true;
    }

private:
    Kind kind_;
};

// Counts the close requests it receives and keeps itself open.
class CloseCounter : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        e->ignore();
    }
};

bool Done(const CThreadBase& job, std::chrono::milliseconds limit = 10s)
{
    return job.DoneEvent()->Wait(limit);
}

TEST(ThreadBaseTest, JobRunsAndEndsByItself)
{
    FakeJob job(FakeJob::Kind::Stubborn);
    EXPECT_FALSE(job.InProcess());
    EXPECT_TRUE(job.CanContinue());

    job.Execute();
    EXPECT_TRUE(job.InProcess());
    ASSERT_TRUE(WaitUntil([&] { return job.starts.load() == 1; }));
    job.Execute();  // a job runs: nothing starts and nothing changes
    EXPECT_TRUE(job.InProcess());
    EXPECT_FALSE(job.DoneEvent()->IsSet());

    job.release = true;
    ASSERT_TRUE(Done(job));
    EXPECT_FALSE(job.InProcess());
    EXPECT_TRUE(job.CanContinue());
    EXPECT_EQ(job.starts.load(), 1);

    // A new run starts fresh, with both events cleared.
    job.release = false;
    job.NeedCancel();
    job.Execute();
    EXPECT_TRUE(job.InProcess());
    EXPECT_FALSE(job.DoneEvent()->IsSet());
    EXPECT_TRUE(job.CanContinue());
    ASSERT_TRUE(WaitUntil([&] { return job.starts.load() == 2; }));
    job.release = true;
    ASSERT_TRUE(Done(job));
    EXPECT_EQ(job.postTerminates.load(), 0);
}

TEST(ThreadBaseTest, CancellationStaysUntilTheNextExecute)
{
    FakeJob job(FakeJob::Kind::Polling);
    job.Execute();
    EXPECT_TRUE(job.CanContinue());
    job.NeedCancel();
    job.NeedCancel();
    ASSERT_TRUE(Done(job));
    EXPECT_FALSE(job.InProcess());
    EXPECT_FALSE(job.CanContinue());
    EXPECT_TRUE(job.CancelEvent()->IsSet());

    job.Execute();
    EXPECT_TRUE(job.CanContinue());
    job.NeedCancel();
    ASSERT_TRUE(Done(job));
    EXPECT_EQ(job.ends.load(), 2);
}

TEST(ThreadBaseTest, TerminateWithoutAJobOrAfterOneReturnsWithoutNotice)
{
    FakeJob job(FakeJob::Kind::Polling);
    job.Terminate();
    EXPECT_EQ(job.postTerminates.load(), 0);

    // A job already asked to stop ends within the first wait.
    job.Execute();
    job.NeedCancel();
    job.Terminate();
    EXPECT_FALSE(job.InProcess());
    EXPECT_TRUE(job.DoneEvent()->IsSet());
    EXPECT_EQ(job.postTerminates.load(), 0);
    EXPECT_EQ(job.ends.load(), 1);
}

TEST(ThreadBaseTest, ExceptionFromTheJobEndsItCleanly)
{
    FakeJob job(FakeJob::Kind::Throwing);
    job.Execute();
    ASSERT_TRUE(Done(job));
    EXPECT_FALSE(job.InProcess());
    EXPECT_EQ(job.postTerminates.load(), 0);
}

TEST(ThreadBaseTest, CancelButtonAnsweredNoChangesNothing)
{
    platform::ScriptedMessageBoxes boxes({platform::IDNO});
    FakeJob job(FakeJob::Kind::Polling);
    job.Execute();
    job.OnCancelButton(nullptr);
    ASSERT_EQ(boxes.count(), 1u);
    const platform::MessageBoxCall box = boxes.last();
    EXPECT_EQ(box.text, QString::fromUtf8(kQuestion));
    EXPECT_EQ(box.caption, QString::fromUtf8(kCaption));
    EXPECT_EQ(box.buttons(), unsigned(platform::MB_YESNO));
    EXPECT_EQ(box.icon(), unsigned(platform::MB_ICONQUESTION));
    EXPECT_TRUE(job.InProcess());
    EXPECT_TRUE(job.CanContinue());
    job.NeedCancel();
    ASSERT_TRUE(Done(job));
}

TEST(ThreadBaseTest, CancelButtonAnsweredYesStopsAPollingJob)
{
    platform::ScriptedMessageBoxes boxes({platform::IDYES});
    FakeJob job(FakeJob::Kind::Polling);
    job.Execute();
    job.OnCancelButton(nullptr);
    ASSERT_TRUE(Done(job));
    EXPECT_FALSE(job.CanContinue());
    EXPECT_EQ(job.postTerminates.load(), 0);
}

TEST(ThreadBaseTest, CancelButtonNeverKillsAStubbornJob)
{
    // About one second: ten cancel requests, 100 ms apart.
    platform::ScriptedMessageBoxes boxes({platform::IDYES});
    FakeJob job(FakeJob::Kind::Stubborn);
    job.Execute();
    job.OnCancelButton(nullptr);
    EXPECT_TRUE(job.InProcess());
    EXPECT_FALSE(job.CanContinue());
    EXPECT_EQ(job.postTerminates.load(), 0);
    job.release = true;
    ASSERT_TRUE(Done(job));
    EXPECT_EQ(job.postTerminates.load(), 0);
}

TEST(ThreadBaseTest, CloseWithoutAJobIsAllowedAndResetsTheCounter)
{
    platform::ScriptedMessageBoxes boxes({platform::IDYES});
    FakeJob job(FakeJob::Kind::Polling);
    CloseCounter window;
    EXPECT_TRUE(job.CanCloseWindow(&window));
    EXPECT_EQ(boxes.count(), 0u);

    job.Execute();
    EXPECT_FALSE(job.CanCloseWindow(&window));  // confirmed
    EXPECT_EQ(job.CloseAttempts(), 1);
    job.NeedCancel();
    ASSERT_TRUE(Done(job));
    EXPECT_TRUE(job.CanCloseWindow(&window));
    EXPECT_EQ(job.CloseAttempts(), 0);
    QCoreApplication::processEvents();
}

TEST(ThreadBaseTest, FirstCloseAnsweredNoKeepsTheWindowAndPostsNothing)
{
    platform::ScriptedMessageBoxes boxes({platform::IDNO});
    FakeJob job(FakeJob::Kind::Polling);
    CloseCounter window;
    job.Execute();
    EXPECT_FALSE(job.CanCloseWindow(&window));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QString::fromUtf8(kCloseQuestion));
    EXPECT_EQ(boxes.last().caption, QString::fromUtf8(kCaption));
    EXPECT_EQ(boxes.last().buttons(), unsigned(platform::MB_YESNO));
    EXPECT_EQ(boxes.last().icon(), unsigned(platform::MB_ICONQUESTION));
    EXPECT_EQ(job.CloseAttempts(), 0);
    EXPECT_TRUE(job.CanContinue());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closes, 0);
    job.NeedCancel();
    ASSERT_TRUE(Done(job));
}

TEST(ThreadBaseTest, ConfirmedCloseRepostsUntilThePollingJobHasEnded)
{
    platform::ScriptedMessageBoxes boxes({platform::IDYES});
    FakeJob job(FakeJob::Kind::Polling);
    CloseCounter window;
    job.Execute();

    EXPECT_FALSE(job.CanCloseWindow(&window));
    EXPECT_EQ(job.CloseAttempts(), 1);
    EXPECT_TRUE(job.CanContinue());  // the confirmation itself does not cancel
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closes, 1);     // the close request was posted

    EXPECT_FALSE(job.CanCloseWindow(&window));  // asks the job to stop
    EXPECT_EQ(job.CloseAttempts(), 2);
    EXPECT_FALSE(job.CanContinue());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closes, 2);

    ASSERT_TRUE(Done(job));
    EXPECT_TRUE(job.CanCloseWindow(&window));
    EXPECT_EQ(job.CloseAttempts(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closes, 2);
    EXPECT_EQ(boxes.count(), 1u);
}

// The one slow case (about eleven seconds): a job that never looks at the
// cancel event. The close requests run out at the 60th, then Terminate gives
// the job up after its five passes.
TEST(ThreadBaseTest, StubbornJobClosesAtTheSixtiethRequestAndIsTerminated)
{
    platform::ScriptedMessageBoxes boxes({platform::IDYES});
    FakeJob job(FakeJob::Kind::Stubborn);
    CloseCounter window;
    job.Execute();
    ASSERT_TRUE(WaitUntil([&] { return job.starts.load() == 1; }));

    EXPECT_FALSE(job.CanCloseWindow(&window));
    EXPECT_EQ(job.CloseAttempts(), 1);
    for (int attempt = 2; attempt < 60; ++attempt) {
        ASSERT_FALSE(job.CanCloseWindow(&window)) << attempt;
        ASSERT_EQ(job.CloseAttempts(), attempt);
    }
    EXPECT_FALSE(job.CanContinue());
    job.CancelEvent()->Reset();  // to see that the 60th request does not signal
    EXPECT_TRUE(job.CanCloseWindow(&window));
    EXPECT_EQ(job.CloseAttempts(), 60);
    EXPECT_TRUE(job.CanContinue());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closes, 60);
    EXPECT_EQ(boxes.count(), 1u);

    job.Terminate();
    EXPECT_FALSE(job.InProcess());
    EXPECT_TRUE(job.DoneEvent()->IsSet());
    EXPECT_FALSE(job.CanContinue());  // Terminate asked it to stop meanwhile
    EXPECT_EQ(job.postTerminates.load(), 1);
    EXPECT_FALSE(job.postTerminateOnWorker.load());
    EXPECT_EQ(job.ends.load(), 0);    // given up, still running detached

    // While the given-up job has not returned, nothing new starts.
    job.Execute();
    EXPECT_FALSE(job.InProcess());
    EXPECT_EQ(job.starts.load(), 1);

    job.release = true;
    ASSERT_TRUE(WaitUntil([&] { return job.ends.load() == 1; }));
    // Its return does not count as a second end of anything.
    job.Terminate();
    EXPECT_EQ(job.postTerminates.load(), 1);
    EXPECT_TRUE(WaitUntil([&] {
        job.Execute();
        return job.InProcess();
    }));
    EXPECT_TRUE(job.CanContinue());
    ASSERT_TRUE(Done(job));  // released already: the new run ends at once
    EXPECT_EQ(job.postTerminates.load(), 1);
}

} // namespace

// A job that ends while its stop question is open: the question closes by
// itself (its answer no longer matters) and nothing is left to answer.
TEST(ThreadBaseTest, TheStopQuestionClosesItselfWhenTheJobEnds)
{
    FakeJob job(FakeJob::Kind::Stubborn);
    job.Execute();
    ASSERT_TRUE(WaitUntil([&] { return job.starts.load() == 1; }));
    // No scripted answers: a real box opens. The job ends a moment later.
    std::thread ender([&] {
        std::this_thread::sleep_for(300ms);
        job.release = true;
    });
    // Should the box stay, this closes it after a long while and the test fails.
    bool closedByTest = false;
    QTimer::singleShot(15000, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            closedByTest = true;
            box->done(QMessageBox::No);
        }
    });
    bool sawQuestion = false;
    QTimer::singleShot(100, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        sawQuestion = box && box->text() == QString::fromUtf8(kQuestion);
    });
    job.OnCancelButton(nullptr);
    ender.join();
    EXPECT_TRUE(sawQuestion);
    EXPECT_FALSE(closedByTest);
    EXPECT_FALSE(job.InProcess());
    EXPECT_TRUE(job.CanContinue());  // closed, not answered Yes
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
