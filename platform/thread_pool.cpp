/*
 * Runs posted tasks on threads that share one locked queue, taking them in the order posted and
 * adding threads up to the limit when none is idle.
 */
#include "thread_pool.h"

#include <cstdio>
#include <exception>

namespace tovimar::platform {

ThreadPool::ThreadPool(unsigned workers, unsigned maxThreads) : maxThreads_(maxThreads) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { loop(); });
}

// Tasks still queued are run before the joins finish, since a thread leaves only once the queue is
// empty.
ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_ == 0 && threads_.size() < maxThreads_) threads_.emplace_back([this] { loop(); });
  }
  wake_.notify_one();
}

void ThreadPool::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping with nothing left
    auto task = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while the task runs, so that other threads can take work and the task itself may
    // call post().
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Tovimar: a background task failed: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace tovimar::platform
