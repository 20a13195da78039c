/*
 * Runs worker threads in lockstep on a std::barrier. Its completion step, sharing LockstepState,
 * first fixes the common start and afterwards decides once per pass whether every thread stops.
 * run_lockstep_passes starts and joins the threads and returns each one's timed passes.
 * combine_lockstep_events uses events_in_lockstep to check that the passes lined up, and if so
 * merges them into one interval per pass.
 */
#include "bench/cpu/lockstep.h"

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cmath>
#include <thread>

#include "plattform/thread.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Shared by the threads of one lockstep run. The barrier's completion step runs once per phase,
// before any thread goes on: the first sets the common start, every later one decides for all
// threads whether the time is up, so all make the same number of passes.
struct LockstepState {
  Dauer dauer{};
  Clock::time_point base;
  bool started = false;
  bool stop = false;
};

struct LockstepStep {
  LockstepState* state;
  void operator()() noexcept {
    Clock::time_point now = Clock::now();
    if (!state->started) {
      state->base = now;
      state->started = true;
    } else {
      // Time is checked only at barrier completion, so the last pass can end past dauer by up to
      // one pass length.
      state->stop = now - state->base >= state->dauer;
    }
  }
};

// True only when all threads have the same nonzero number of finite events and pass i ends on
// every thread before pass i+1 starts on any. For example, pass 0 ending at 0.40 s on one thread
// fails when pass 1 starts at 0.35 s on another.
bool events_in_lockstep(const std::vector<std::vector<StreamEvent>>& per_thread) {
  if (per_thread.empty()) return false;
  size_t m = per_thread.front().size();
  if (m == 0) return false;
  for (const auto& events : per_thread) {
    if (events.size() != m) return false;
    for (const StreamEvent& e : events) {
      if (!std::isfinite(e.start_s) || !std::isfinite(e.end_s) || !std::isfinite(e.bytes)) return false;
    }
  }
  double previous_end = 0;
  for (size_t i = 0; i < m; ++i) {
    double earliest_start = per_thread.front()[i].start_s;
    double latest_end = per_thread.front()[i].end_s;
    for (const auto& events : per_thread) {
      earliest_start = std::min(earliest_start, events[i].start_s);
      latest_end = std::max(latest_end, events[i].end_s);
    }
    if (latest_end < earliest_start) return false;
    if (i > 0 && earliest_start < previous_end) return false;
    previous_end = latest_end;
  }
  return true;
}

}  // namespace

std::vector<std::optional<std::vector<StreamEvent>>> run_lockstep_passes(
    uint64_t threads, const std::vector<std::optional<PlannedProcessor>>& slots, std::atomic<uint64_t>& refusals,
    Dauer dauer, const std::function<double(uint64_t thread)>& pass) {
  LockstepState state;
  state.dauer = dauer;
  std::barrier lockstep(static_cast<std::ptrdiff_t>(threads), LockstepStep{&state});
  std::vector<std::optional<std::vector<StreamEvent>>> returned(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (uint64_t j = 0; j < threads; ++j) {
    workers.emplace_back([&, j] {
      run_thread_body([&] {
        // slots may be shorter than threads; threads past its end get std::nullopt.
        auto pin = pin_to_slot(j < slots.size() ? slots[j] : std::nullopt, &refusals);
        std::vector<StreamEvent> events;
        try {
          // This first arrival triggers the completion that writes state.base, so every thread
          // reads base only after it is set.
          lockstep.arrive_and_wait();
          const Clock::time_point base = state.base;
          do {
            double start_s = seconds_between(base, Clock::now());
            double bytes = pass(j);
            events.push_back({start_s, seconds_between(base, Clock::now()), bytes});
            // Completion sets stop before any thread leaves the barrier, so all threads read the
            // same value and make the same number of passes.
            lockstep.arrive_and_wait();
          } while (!state.stop);
        } catch (...) {
          // Leave the lockstep so the other threads do not wait for this one for ever.
          lockstep.arrive_and_drop();
          throw;
        }
        // A thread whose body threw never reaches this line, so its entry stays empty.
        returned[j] = std::move(events);
      });
    });
  }
  for (std::thread& worker : workers) worker.join();
  return returned;
}

std::vector<StreamEvent> combine_lockstep_events(const std::vector<std::vector<StreamEvent>>& per_thread) {
  std::vector<StreamEvent> combined;
  // When the passes did not line up, events are appended thread by thread and are not sorted by
  // time.
  if (!events_in_lockstep(per_thread)) {
    for (const auto& events : per_thread) combined.insert(combined.end(), events.begin(), events.end());
    return combined;
  }
  size_t m = per_thread.front().size();
  std::vector<double> starts(m), ends(m, 0.0), bytes(m, 0.0);
  for (size_t i = 0; i < m; ++i) {
    starts[i] = per_thread.front()[i].start_s;
    for (const auto& events : per_thread) {
      starts[i] = std::min(starts[i], events[i].start_s);
      ends[i] = std::max(ends[i], events[i].end_s);
      bytes[i] += events[i].bytes;
    }
  }
  // Each combined pass ends where the next begins, so the passes cover the time line without gaps;
  // only the last ends at its latest end.
  for (size_t i = 0; i < m; ++i) combined.push_back({starts[i], i + 1 < m ? starts[i + 1] : ends[m - 1], bytes[i]});
  return combined;
}

}  // namespace quorvalen
