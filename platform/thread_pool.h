// Worker threads for the asynchronous runtime: a fixed pool for tasks, and an elastic pool
// for blocking work (transfers, file and process work) that never starves the tasks.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovimar::platform {

class ThreadPool {
 public:
  // workers: threads kept; maxThreads: the most threads at once (more work waits).
  ThreadPool(unsigned workers, unsigned maxThreads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  void post(std::function<void()> task);

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  unsigned idle_ = 0;
  unsigned maxThreads_;
  bool stopping_ = false;
};

}  // namespace tovimar::platform
