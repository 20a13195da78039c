// The run clock: the run's recorded time and the seconds its log lines show count from it.
#pragma once

#include <chrono>
#include <optional>

namespace quorvalen {

// Taken once, just before the ids of a run are drawn; lines before that show 0.0 s.
class RunClock {
 public:
  void start() { start_ = std::chrono::steady_clock::now(); }
  // Time that does not count to the run (a wait for the user) moves the start later.
  void leave_out(std::chrono::steady_clock::duration pause);
  std::chrono::steady_clock::time_point start_instant() const {
    return start_.value_or(std::chrono::steady_clock::now());
  }
  double seconds() const;

 private:
  std::optional<std::chrono::steady_clock::time_point> start_;
};

}  // namespace quorvalen
