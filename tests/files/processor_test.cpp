// Background jobs: the worker thread, the progress pair, cancelling and the
// question channel.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "files/processor.h"
#include "platform/sys/sync.h"

namespace
{

// Runs `body` on the worker, then ends.
class ScriptedJob : public Processor
{
  public:
    explicit ScriptedJob(std::function<void(ScriptedJob&)> body) : body_(std::move(body)) {}
    // The wait belongs in this destructor. By the time the base destructor runs, body_ and runs
    // are already destroyed, and a worker still inside Run would be using them.
    ~ScriptedJob() override { WaitForEnd(); }
    void Run() override
    {
        ++runs;
        body_(*this);
        Finish();
    }
    std::atomic<int> runs{0};

  private:
    std::function<void(ScriptedJob&)> body_;
};

// A notify callback that the test thread waits on, as the dialog's message
// loop would.
struct QuestionBell {
    // The callback captures this, so a bell has to outlive the job it is given to. The tests
    // declare the bell before the job, which destroys it after the job.
    Processor::Notify Callback()
    {
        return [this] { rung.Set(); };
    }
    sys::Event rung{false};
};

} // namespace

TEST(Processor, PercentIsTruncatedAndZeroWithoutTotal)
{
    // Two thirds is 66.67 and gives 66, and one unit short of 2^40 gives 99, so 100 means done.
    // The 2^40 case also needs arithmetic wider than 32 bits. A zero total gives 0 whatever was
    // done.
    struct Case {
        uint64_t total, done;
        int percent;
    } cases[] = {{0, 0, 0},  {0, 5, 0},   {3, 1, 33},
                 {3, 2, 66}, {3, 3, 100}, {1ull << 40, (1ull << 40) - 1, 99}};
    ScriptedJob job([](ScriptedJob&) {});
    for (const Case& c : cases) {
        job.SetTotal(c.total);
        job.SetDone(c.done);
        EXPECT_EQ(job.GetPercent(), c.percent) << c.done << "/" << c.total;
    }
}

TEST(Processor, BodyRunsOnItsOwnThreadOnceAndEndsIdle)
{
    // Holding the body here until release is set keeps IsRunning true for the checks in between,
    // however the threads are scheduled.
    sys::Event release(true);
    std::thread::id worker;
    ScriptedJob job([&](ScriptedJob&) {
        worker = std::this_thread::get_id();
        release.Wait();
    });
    EXPECT_FALSE(job.IsRunning());
    job.Start();
    EXPECT_TRUE(job.IsRunning());
    EXPECT_TRUE(job.KeepGoing());
    job.Start(); // already running: nothing happens
    release.Set();
    // Since Cancel returns after the worker has ended, worker and runs can be read below without a
    // lock.
    job.Cancel(); // waits for the end
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.runs, 1);
    EXPECT_NE(worker, std::this_thread::get_id());

    job.Start(); // an ended job may run again
    job.Cancel();
    EXPECT_EQ(job.runs, 2);
}

TEST(Processor, CancelClearsKeepGoingForABodyThatPollsIt)
{
    std::atomic<int> items{0};
    ScriptedJob job([&](ScriptedJob& self) {
        while (self.KeepGoing())
            ++items;
    });
    job.Start();
    job.Cancel();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_FALSE(job.KeepGoing());
}

TEST(Processor, AskWithoutNotifyAnswersZeroAtOnce)
{
    // Starting from -1 tells an Ask that returned 0 from a body that was not run.
    int answer = -1;
    ScriptedJob job([&](ScriptedJob& self) { answer = self.Ask(L"q", PROCESSOR_OK, L"d"); });
    job.Start();
    job.Cancel();
    EXPECT_EQ(answer, 0);
}

TEST(Processor, QuestionTravelsToTheUserAndTheAnswerBack)
{
    QuestionBell bell;
    int answer = -1;
    std::wstring name;
    ScriptedJob job([&](ScriptedJob& self) {
        answer = self.Ask(L"a.csv exists", PROCESSOR_SKIP | PROCESSOR_REWRITE | PROCESSOR_RENAME, L"detail");
        name = self.GetText();
    });
    job.SetNotify(bell.Callback());
    job.Start();
    ASSERT_EQ(bell.rung.Wait(), sys::WAIT_OBJECT_0);
    EXPECT_TRUE(job.IsQuestionPending());
    EXPECT_EQ(job.GetText(), L"a.csv exists");
    EXPECT_EQ(job.GetButtons(), PROCESSOR_SKIP | PROCESSOR_REWRITE | PROCESSOR_RENAME);
    EXPECT_EQ(job.GetDetail(), L"detail");
    // A second question while one is pending is not asked.
    EXPECT_EQ(job.Ask(L"other", PROCESSOR_OK, L""), 0);
    EXPECT_TRUE(job.IsRunning()); // the worker waits for the answer

    // The text set while the question is pending is what the body reads back after Ask, so a new
    // name can travel along with PROCESSOR_RENAME.
    job.SetText(L"b");
    job.Answer(PROCESSOR_RENAME);
    job.Cancel();
    EXPECT_EQ(answer, PROCESSOR_RENAME);
    EXPECT_EQ(name, L"b");
    EXPECT_FALSE(job.IsQuestionPending());
}

TEST(Processor, CancelReleasesAPendingQuestionWithoutAnAnswer)
{
    QuestionBell bell;
    std::atomic<int> answer{-1};
    ScriptedJob job(
        [&](ScriptedJob& self) { answer = self.Ask(L"q", PROCESSOR_OK | PROCESSOR_CANCEL, L""); });
    job.SetNotify(bell.Callback());
    job.Start();
    ASSERT_EQ(bell.rung.Wait(), sys::WAIT_OBJECT_0);
    // Nobody answers here, so Cancel itself has to wake the worker; otherwise it would wait for a
    // body that is stuck in Ask.
    job.Cancel();
    EXPECT_EQ(answer, PROCESSOR_CANCEL);
    EXPECT_FALSE(job.IsRunning());
}

TEST(Processor, DestroyingAJobWaitsForItsBody)
{
    QuestionBell bell;
    // Set after Ask returns, so true proves that the destructor released the pending question and
    // let the body run to its last statement.
    std::atomic<bool> ended{false};
    {
        ScriptedJob job([&](ScriptedJob& self) {
            self.Ask(L"q", PROCESSOR_OK, L"");
            ended = true;
        });
        job.SetNotify(bell.Callback());
        job.Start();
        ASSERT_EQ(bell.rung.Wait(), sys::WAIT_OBJECT_0);
    }
    EXPECT_TRUE(ended);
}
