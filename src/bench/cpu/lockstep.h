// Threads that work in lockstep passes: every pass begins together, and one decision per pass
// tells all threads whether the time is up, so all make the same number of passes. Each thread
// records when its passes started and ended, to spread their bytes over time afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "bench/cpu/thread_plan.h"
#include "bench/geruest.h"

namespace quorvalen {

// One pass of one thread, in seconds since the run's common start.
struct StreamEvent {
  double start_s = 0;
  double end_s = 0;
  double bytes = 0;
};

// Runs `pass(j)` (returning the pass's bytes) on threads j = 0..threads−1, thread j pinned to
// slot j when there is one (refusals counted). Per thread its events, or nothing when it ended
// abnormally; such a thread leaves the lockstep so the others finish.
std::vector<std::optional<std::vector<StreamEvent>>> run_lockstep_passes(
    uint64_t threads, const std::vector<std::optional<PlannedProcessor>>& slots, std::atomic<uint64_t>& refusals,
    Dauer dauer, const std::function<double(uint64_t thread)>& pass);

// Joins the threads' passes into one time line when they ran in proper lockstep: combined pass i
// runs from the earliest start of pass i to the earliest start of pass i+1 (the last to its
// latest end) and carries all threads' bytes of it. Otherwise every event as recorded.
std::vector<StreamEvent> combine_lockstep_events(const std::vector<std::vector<StreamEvent>>& per_thread);

}  // namespace quorvalen
