#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kelvarin {

/// A job as Run takes it: a reference to the caller's callable, which outlives the run, so that
/// handing it over copies and allocates nothing (a std::function of a lambda with captures would).
class WorkerJob {
  public:
    template <typename Job>
    requires(!std::is_same_v<std::remove_cvref_t<Job>, WorkerJob> && std::is_invocable_v<Job&, int>)
        WorkerJob(Job&& job)  // not explicit: Run takes a lambda as it is
        : job_(static_cast<const void*>(&job)), call_([](const void* job, int worker) {
              (*static_cast<std::remove_reference_t<Job>*>(const_cast<void*>(job)))(worker);
          }) {}

    void operator()(int worker) const { call_(job_, worker); }

  private:
    const void* job_;
    void (*call_)(const void*, int);
};

/// A fixed set of threads that run one job together: Run(job) calls job(worker) on every worker
/// (the caller being worker 0) and returns when all have finished. The threads live as long as
/// the pool, so running a job allocates nothing.
///
/// A run's two passes and the steps of a run follow each other within microseconds, far sooner
/// than a sleeping thread wakes: so each waiting thread first spins for a short while (kSpin)
/// and only then sleeps.
class WorkerPool {
  public:
    /// `workers` is the total count, caller included; at least 1.
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return static_cast<int>(threads_.size()) + 1; }

    /// Runs job(0) .. job(size() − 1) at once, job(0) on the calling thread. The job must not
    /// throw.
    void Run(WorkerJob job);

    /// How long a waiting thread spins before it sleeps.
    static constexpr std::chrono::microseconds kSpin{50};

  private:
    /// Runs the worker's jobs until the pool stops; onFirstJob as its first job begins.
    void Work(int worker, const std::function<void()>& onFirstJob);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const WorkerJob* job_ = nullptr;
    std::atomic<unsigned long> generation_{0};
    std::atomic<int> pending_{0};
    std::atomic<int> started_{0};  // workers on their own processors
    bool stopping_ = false;
};

}  // namespace kelvarin
