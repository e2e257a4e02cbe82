#include "core/base/parallelblocks.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kav {
namespace {

// The CPUs this process may run on: its affinity mask (taskset, cgroups' cpusets), not the
// machine's count, which would put eight threads on two CPUs.
int AllowedCpus() {
#if defined(__linux__)
    for (int cpus = 1024; cpus <= (1 << 16); cpus *= 4) {
        cpu_set_t* set = CPU_ALLOC(std::size_t(cpus));
        if (!set) break;
        const std::size_t size = CPU_ALLOC_SIZE(std::size_t(cpus));
        CPU_ZERO_S(size, set);
        const int rc = sched_getaffinity(0, size, set);
        const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (rc == 0) return std::max(1, count);
        if (errno != EINVAL) break;  // EINVAL: a mask larger than `cpus`, try a bigger one
    }
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int CoreCount() { return std::clamp(AllowedCpus(), 1, kMaxBudget); }

struct Budget {
    std::mutex mutex;
    int threads = CoreCount();
    int lent = 0;  // workers out now; the callers themselves are not counted here
};

Budget& TheBudget() {
    static Budget budget;
    return budget;
}

// Up to `want` workers, as many as the budget has left besides one calling thread.
int BorrowWorkers(std::size_t want) {
    Budget& b = TheBudget();
    std::lock_guard lock(b.mutex);
    const int got = int(std::min<std::size_t>(want, std::size_t(std::max(0, b.threads - 1 - b.lent))));
    b.lent += got;
    return got;
}

void ReturnWorkers(int n) {
    if (n == 0) return;
    Budget& b = TheBudget();
    std::lock_guard lock(b.mutex);
    b.lent -= n;
}

// Starts a worker thread, or throws std::system_error when the system (or a test) refuses one.
template <typename F>
std::thread StartWorker(F&& fn) {
    std::atomic<int>& left = WorkerStartsLeft();
    for (int n = left.load(); n >= 0;) {
        if (n == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        if (left.compare_exchange_weak(n, n - 1)) break;
    }
    return std::thread(std::forward<F>(fn));
}

}  // namespace

int ThreadBudget() {
    Budget& b = TheBudget();
    std::lock_guard lock(b.mutex);
    return b.threads;
}

void SetThreadBudget(int threads) {
    Budget& b = TheBudget();
    std::lock_guard lock(b.mutex);
    b.threads = threads > 0 ? threads : CoreCount();
}

int WorkersLent() {
    Budget& b = TheBudget();
    std::lock_guard lock(b.mutex);
    return b.lent;
}

namespace detail {

void RunTasks(std::size_t tasks, const std::function<void(std::size_t)>& fn, std::size_t maxWorkers,
              const std::function<void()>& whileWaiting) {
    if (tasks == 0) return;
    struct Group {
        std::size_t tasks;
        std::atomic<std::size_t> next{1};  // task 0 is the caller's
        std::mutex mutex;
        std::condition_variable done;
        int working = 0;  // started workers that have not finished
        std::exception_ptr error;
        std::size_t errorTask = 0;
    } g;
    g.tasks = tasks;
    auto run = [&g, &fn](std::size_t task) {
        try {
            fn(task);
        } catch (...) {
            std::lock_guard lock(g.mutex);
            if (!g.error || task < g.errorTask) {
                g.error = std::current_exception();
                g.errorTask = task;
            }
            g.next.store(g.tasks);  // the rest is left out
        }
    };
    auto takeTasks = [&g, &run] {
        for (std::size_t t; (t = g.next.fetch_add(1)) < g.tasks;) run(t);
    };

    // Every started worker is joined and every borrowed one given back, also when the caller's
    // waiting hook throws.
    struct Workers {
        std::vector<std::thread> threads;
        int borrowed = 0;
        ~Workers() {
            for (auto& t : threads)
                if (t.joinable()) t.join();
            ReturnWorkers(borrowed);
        }
    } workers;
    workers.borrowed = BorrowWorkers(std::min(tasks - 1, maxWorkers));
    workers.threads.reserve(std::size_t(workers.borrowed));
    for (int i = 0; i < workers.borrowed; ++i) {
        {
            std::lock_guard lock(g.mutex);
            ++g.working;
        }
        try {
            workers.threads.push_back(StartWorker([&g, &takeTasks] {
                takeTasks();
                std::lock_guard lock(g.mutex);
                --g.working;
                g.done.notify_all();
            }));
        } catch (const std::system_error&) {
            // No thread to be had: its share stays with this thread.
            std::lock_guard lock(g.mutex);
            --g.working;
            break;
        }
    }
    ReturnWorkers(workers.borrowed - int(workers.threads.size()));
    workers.borrowed = int(workers.threads.size());

    run(0);
    takeTasks();
    if (whileWaiting) {
        std::unique_lock lock(g.mutex);
        while (!g.done.wait_for(lock, std::chrono::milliseconds(20), [&g] { return g.working == 0; })) {
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    for (auto& t : workers.threads) t.join();
    if (g.error) std::rethrow_exception(g.error);
}

}  // namespace detail

}  // namespace kav
