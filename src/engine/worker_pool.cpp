#include "engine/worker_pool.h"

#include <immintrin.h>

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

}  // namespace

WorkerPool::WorkerPool(int workers) {
    for (int worker = 1; worker < std::max(1, workers); ++worker) {
        threads_.emplace_back([this, worker] { Work(worker); });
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

void WorkerPool::Run(const std::function<void(int)>& job) {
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

void WorkerPool::Work(int worker) {
    unsigned long seen = 0;
    for (;;) {
        const auto started = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        const std::function<void(int)>* job = nullptr;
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
        (*job)(worker);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The lock orders this notice after the caller's look at pending_ before it sleeps.
            std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

}  // namespace kelvarin
