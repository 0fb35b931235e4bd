#pragma once
// The one time-out of a fetch as a point in time: every wait of the exchange ends at it.
#include <algorithm>
#include <chrono>

namespace rates::detail {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Deadline(Clock::time_point at) : at_(at) {}
  static Deadline After(std::chrono::milliseconds timeout) { return Deadline(Clock::now() + timeout); }

  Clock::time_point at() const { return at_; }
  bool passed() const { return Clock::now() >= at_; }

  // What is left, for poll(2): whole milliseconds rounded up, so a wait never ends just before the
  // deadline and spins; 0 once it has passed.
  int PollMilliseconds() const { return PollMillisecondsUntil(at_); }
  static int PollMillisecondsUntil(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
  }

 private:
  Clock::time_point at_;
};

}  // namespace rates::detail
