// Whether a page whose web process ended is loaded again: at most `limit` reloads within any
// span of `span`, so that a page that brings its process down at once does not loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace tovimar::platform {

class ReloadGuard {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ReloadGuard(std::size_t limit = 3, Clock::duration span = std::chrono::seconds(60))
      : limit_(limit), span_(span) {}
  std::size_t limit() const { return limit_; }
  Clock::duration span() const { return span_; }

  // Counts a reload at `now` and answers true, or answers false when `limit` reloads happened
  // within the last span already.
  bool allow(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= span_) recent_.pop_front();
    if (recent_.size() >= limit_) return false;
    recent_.push_back(now);
    return true;
  }

 private:
  std::size_t limit_;
  Clock::duration span_;
  std::deque<Clock::time_point> recent_;
};

}  // namespace tovimar::platform
