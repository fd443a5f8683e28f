#include "engine/worker_pool.h"

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

namespace kelvarin {

namespace {

// Spins until done() or for WorkerPool::kSpin; whether done() came true.
template <typename Done>
bool SpinUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + WorkerPool::kSpin;
    for (;;) {
        for (int n = 0; n < 64; ++n) {
            if (done()) {
                return true;
            }
            _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= until) {
            return done();
        }
        std::this_thread::yield();  // lets a thread with work run where cores are fewer
    }
}

// The processors this process may use, the caller's own last: the processor each new worker
// should start on, round the set.
std::vector<int> StartingProcessors() {
    std::vector<int> processors;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return processors;
    }
    const int caller = sched_getcpu();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && cpu != caller) {
            processors.push_back(cpu);
        }
    }
    if (caller >= 0 && CPU_ISSET(caller, &allowed)) {
        processors.push_back(caller);
    }
    return processors;
}

// A new thread starts on its creator's processor, and the scheduler takes tens of milliseconds
// to move it: until then the two share one processor, and a step with two workers is as slow as
// with one. So the worker first moves itself to a processor of its own, and stays there until it
// has begun its first job; then it lets the scheduler place it anywhere the process may run, as
// before. Released earlier, while it only waits, it could be put back beside its creator.
class OwnProcessor {
  public:
    explicit OwnProcessor(int cpu) {
        if (cpu < 0 || pthread_getaffinity_np(pthread_self(), sizeof allowed_, &allowed_) != 0) {
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        held_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    void Release() {
        if (held_) {
            pthread_setaffinity_np(pthread_self(), sizeof allowed_, &allowed_);
            held_ = false;
        }
    }

  private:
    cpu_set_t allowed_{};
    bool held_ = false;
};

}  // namespace

WorkerPool::WorkerPool(int workers) {
    const std::vector<int> processors = StartingProcessors();
    for (int worker = 1; worker < std::max(1, workers); ++worker) {
        const int cpu = processors.empty()
                            ? -1
                            : processors[static_cast<std::size_t>(worker - 1) % processors.size()];
        threads_.emplace_back([this, worker, cpu] {
            OwnProcessor processor(cpu);
            started_.fetch_add(1, std::memory_order_release);
            Work(worker, [&processor] { processor.Release(); });
        });
    }
    // A new thread first runs on its creator's processor, and only once the creator waits: had
    // the creator gone on to its first job, it would have done that job alone. So it waits here
    // until each worker is on a processor of its own, some tens of microseconds. It yields rather
    // than sleeps: woken by a worker, it could be moved to that worker's processor.
    const int expected = static_cast<int>(threads_.size());
    while (started_.load(std::memory_order_acquire) < expected) {
        std::this_thread::yield();
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::Run(WorkerJob job) {
    if (threads_.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        pending_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    job(0);
    const auto finished = [this] { return pending_.load(std::memory_order_acquire) == 0; };
    if (!SpinUntil(finished)) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, finished);
    }
}

void WorkerPool::Work(int worker, const std::function<void()>& onFirstJob) {
    bool first = true;
    unsigned long seen = 0;
    for (;;) {
        const auto started = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        const WorkerJob* job = nullptr;
        {
            // Spinning needs no lock; the job is read under it, and a stop is seen there.
            SpinUntil(started);
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || started(); });
            if (stopping_) {
                return;
            }
            seen = generation_.load(std::memory_order_relaxed);
            job = job_;
        }
        if (first) {
            onFirstJob();
            first = false;
        }
        (*job)(worker);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The lock orders this notice after the caller's look at pending_ before it sleeps.
            std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

}  // namespace kelvarin
