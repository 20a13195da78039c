#include "fehlerbericht/hergang.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

#include "fehlerbericht/guard_pipe.h"
#include "util/log_line.h"

namespace quorvalen {
namespace {

struct Trail {
  std::mutex lock;
  std::chrono::steady_clock::time_point start;
  std::deque<HergangZeile> lines;
};

Trail& HERGANG() {
  static Trail trail;
  return trail;
}

// The forwarder of record_log_line, installed by the first reset: keeps the line and sends it on.
void record_in_trail(const std::string& cleaned) {
  if (cleaned.empty()) return;
  double t = 0.0;
  {
    Trail& trail = HERGANG();
    std::lock_guard guard(trail.lock);
    auto elapsed = std::chrono::steady_clock::now() - trail.start;
    t = trail_seconds(std::max(0.0, std::chrono::duration<double>(elapsed).count()));
    trail.lines.push_back(HergangZeile{t, cleaned});
    while (trail.lines.size() > HERGANG_CAPACITY) trail.lines.pop_front();
  }
  // Sent after the trail lock is released: the two locks are never held together.
  send_log_line(t, cleaned);
}

}  // namespace

double trail_seconds(double elapsed) { return std::round(elapsed * 10.0) / 10.0; }

void reset_log_ring() {
  {
    Trail& trail = HERGANG();
    std::lock_guard guard(trail.lock);
    trail.start = std::chrono::steady_clock::now();
    trail.lines.clear();
  }
  set_log_line_forwarder(record_in_trail);
}

std::vector<HergangZeile> hergang_snapshot() {
  Trail& trail = HERGANG();
  std::lock_guard guard(trail.lock);
  return {trail.lines.begin(), trail.lines.end()};
}

}  // namespace quorvalen
