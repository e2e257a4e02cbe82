// The process's thread helper: its budget, refused threads, nesting, order and errors, and the
// same results from its users when no thread can be had.
#include "core/io/logparse.h"
#include "core/io/logreader.h"
#include "core/io/logwriter.h"
#include "core/base/parallelblocks.h"
#include "core/ops/summary.h"
#include "tests/common/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kav;

namespace {

// While it lives, only `starts` more worker threads may start (negative: any), and the budget
// is `threads` whatever the machine has, so that the tests see workers on two cores too.
class ThreadLimits {
public:
    explicit ThreadLimits(int starts, int threads = 4) {
        WorkerStartsLeft() = starts;
        SetThreadBudget(threads);
    }
    ~ThreadLimits() {
        WorkerStartsLeft() = -1;
        SetThreadBudget(0);
    }
};

// The most calls of `enter` that were inside at once.
class Concurrency {
public:
    void Enter() {
        const int now = ++m_inside;
        for (int seen = m_most.load(); now > seen && !m_most.compare_exchange_weak(seen, now);) {
        }
    }
    void Leave() { --m_inside; }
    int Most() const { return m_most.load(); }

private:
    std::atomic<int> m_inside{0};
    std::atomic<int> m_most{0};
};

}  // namespace

// Every task runs once whether threads start or the system refuses some or all of them; a
// refused worker's tasks run on the calling thread instead of ending the program, and task 0
// is always the caller's.
TEST(RunTasks, RefusedThreadsLeaveTheirWorkToTheCaller) {
    for (const int starts : {-1, 0, 1, 2}) {
        SCOPED_TRACE(starts);
        const ThreadLimits limits(starts);
        std::mutex m;
        std::multiset<std::size_t> ran;
        std::set<std::size_t> onCaller;
        std::set<std::thread::id> threads;
        const auto caller = std::this_thread::get_id();
        RunTasks(12, [&](std::size_t task) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::lock_guard lock(m);
            ran.insert(task);
            threads.insert(std::this_thread::get_id());
            if (std::this_thread::get_id() == caller) onCaller.insert(task);
        });
        std::multiset<std::size_t> all;
        for (std::size_t t = 0; t < 12; ++t) all.insert(t);
        EXPECT_EQ(ran, all);
        EXPECT_TRUE(onCaller.count(0));
        EXPECT_LE(int(threads.size()), 1 + (starts < 0 ? 3 : std::min(starts, 3)));
        if (starts == 0) {
            EXPECT_EQ(onCaller.size(), 12u);
        }
        EXPECT_EQ(WorkersLent(), 0);
    }
}

// Work inside work (a summary of files, each load wanting threads of its own) never runs more
// tasks at once than the budget has threads: the inner calls find the workers lent out.
// The budget counts the CPUs the process may run on (taskset), not the machine's.
TEST(RunTasks, TheBudgetFollowsTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
    for (const std::size_t want : {std::size_t(1), std::size_t(2)}) {
        if (allowed.size() < want) continue;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t i = 0; i < want; ++i) CPU_SET(allowed[i], &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        SetThreadBudget(0);
        EXPECT_EQ(ThreadBudget(), int(want));
        ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    }
    SetThreadBudget(0);
    EXPECT_EQ(ThreadBudget(), std::min<int>(int(allowed.size()), kMaxBudget));
}

TEST(RunTasks, NestedUseStaysWithinTheBudget) {
    for (const int budget : {1, 3}) {
        SCOPED_TRACE(budget);
        const ThreadLimits limits(-1, budget);
        Concurrency leaves;
        std::atomic<int> done{0};
        // The caller's first leaf stays inside until a worker's leaf joins it (a safety bound
        // only), so that the budget is seen used however late the workers start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto caller = std::this_thread::get_id();
        std::atomic<bool> waited{false};
        RunTasks(6, [&](std::size_t) {
            RunTasks(4, [&](std::size_t) {
                leaves.Enter();
                if (budget > 1 && std::this_thread::get_id() == caller && !waited.exchange(true)) {
                    while (leaves.Most() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                leaves.Leave();
                ++done;
            });
        });
        EXPECT_EQ(done.load(), 24);
        EXPECT_LE(leaves.Most(), budget);
        if (budget > 1) {
            EXPECT_GE(leaves.Most(), 2);  // and the budget is used
        }
        EXPECT_EQ(WorkersLent(), 0);
    }
}

// Tasks are taken in order and finished before the next is taken, so a task may wait for an
// earlier one (the reader's ranges wait for the time of sample 0), with or without workers.
TEST(RunTasks, ATaskMayWaitForEarlierOnes) {
    for (const int starts : {-1, 0, 1}) {
        SCOPED_TRACE(starts);
        const ThreadLimits limits(starts);
        std::atomic<std::size_t> finished{0};
        RunTasks(10, [&](std::size_t task) {
            while (finished.load() != task) std::this_thread::yield();
            finished.store(task + 1);
        });
        EXPECT_EQ(finished.load(), 10u);
    }
}

// An error of a task reaches the caller once all workers are joined: the lowest task's, even
// when a later task threw first, and the tasks not taken yet are left out. A first exception is
// slow to throw, so nothing here depends on how many tasks others take meanwhile.
TEST(RunTasks, TheFirstTasksErrorReachesTheCaller) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto until = [&](const std::atomic<bool>& flag) {
        while (!flag.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    };
    {
        // Task 3 throws only once task 5 is throwing.
        const ThreadLimits limits(-1);
        std::atomic<bool> fiveThrows{false};
        try {
            RunTasks(1000, [&](std::size_t task) {
                if (task == 5) {
                    fiveThrows.store(true);
                    throw std::runtime_error("task 5");
                }
                if (task == 3) {
                    until(fiveThrows);
                    throw std::runtime_error("task 3");
                }
            });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 3");
        }
        EXPECT_EQ(WorkersLent(), 0);
    }
    {
        // Alone, the caller stops right after the throwing task.
        const ThreadLimits limits(0);
        std::atomic<int> ran{0};
        EXPECT_THROW(RunTasks(1000,
                              [&](std::size_t task) {
                                  ++ran;
                                  if (task == 3 || task == 5) throw std::runtime_error("task");
                              }),
                     std::runtime_error);
        EXPECT_EQ(ran.load(), 4);
    }
    {
        // With workers: the caller's task 0 throws; the workers' tasks last until the caller,
        // having caught it, waits for them. Then no worker takes another task.
        const ThreadLimits limits(-1);
        std::atomic<int> ran{0};
        std::atomic<bool> callerWaits{false};
        EXPECT_THROW(RunTasks(
                         1000,
                         [&](std::size_t task) {
                             ++ran;
                             if (task == 0) throw std::runtime_error("task 0");
                             until(callerWaits);
                         },
                         kAnyWorkers, [&] { callerWaits.store(true); }),
                     std::runtime_error);
        EXPECT_LE(ran.load(), ThreadBudget());
        EXPECT_EQ(WorkersLent(), 0);
    }

    // The calling thread calls its hook again and again while a worker is busy. The worker
    // waits for the calls rather than sleeping a fixed time, so a loaded machine cannot fail it.
    std::atomic<int> waits{0};
    std::atomic<bool> started{false};
    RunTasks(
        2,
        [&](std::size_t task) {
            if (task == 0) {
                while (!started.load()) std::this_thread::yield();  // task 1 is the worker's
                return;
            }
            started.store(true);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (waits.load() < 3 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        kAnyWorkers, [&] { ++waits; });
    EXPECT_GE(waits.load(), 3);
}

// The reader, the writer and the summary give the same results when no thread can be had.
TEST(RunTasks, UsersGiveTheSameResultsWithoutThreads) {
    QTemporaryDir dir;
    TRecording rec;
    const int samples = 90000;  // long enough for the writer's two blocks at a time
    for (int j = 0; j < samples; ++j) rec.TimeAxis.push_back(40973.5 + j / 86400.0);
    for (int c = 0; c < 3; ++c) {
        auto ch = std::make_unique<TKanal>(QStringLiteral("K%1").arg(c), 'B');
        for (int j = 0; j < samples; ++j)
            ch->WriteSamples().Values().push_back(float(std::round(std::sin(j * 0.01 * (c + 1)) * 1000) / 10));
        ch->WriteSamples().EventMarks().assign(std::size_t(samples), 0);
        ch->ValuesChanged();
        rec.Channels.push_back(std::move(ch));
    }
    rec.SavedViewFrom = 0;
    rec.SavedViewTo = samples - 1;
    rec.Comments.Add(QStringLiteral("Mitte"), samples / 2);

    struct Outcome {
        QByteArray written;
        TRecording back;
        QString summary;
    };
    auto run = [&](int starts, Outcome& out) {
        const ThreadLimits limits(starts);
        logparse::SetRangeSplitting(4, 100);
        const QString path = dir.filePath(QStringLiteral("log%1.txt").arg(starts));
        WriteLogFile(rec, path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        out.written = f.readAll();
        ASSERT_EQ(LoadFile(out.back, path).outcome, LoadOutcome::Loaded);
        out.summary = SummaryCsv(SummariseFiles({path, path, path}, 1000, 3)).replace(path, QStringLiteral("log"));
        logparse::SetRangeSplitting(0, 0);
        EXPECT_EQ(WorkersLent(), 0);
    };
    Outcome threaded, alone;
    run(-1, threaded);
    run(0, alone);
    EXPECT_EQ(threaded.written, alone.written);
    ASSERT_EQ(alone.back.SampleCount(), samples);
    EXPECT_TRUE(threaded.back.TimeAxis == alone.back.TimeAxis);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(threaded.back.Channels[std::size_t(c)]->Values() == alone.back.Channels[std::size_t(c)]->Values()) << c;
    ASSERT_EQ(alone.back.Comments.size(), 1);
    EXPECT_EQ(alone.back.Comments[0].SampleIndex, samples / 2);
    EXPECT_EQ(threaded.summary, alone.summary);
    EXPECT_EQ(alone.summary.count(QStringLiteral("\r\n")), 1 + 3 * 3);
}
