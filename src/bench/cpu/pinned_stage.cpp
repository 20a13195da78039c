/*
 * Runs one stage of a scaling measurement. Every thread pins itself, builds its kernel, meets the
 * others at a first start line, warms up for 300 ms, meets them again at a second line and then
 * measures. A spinning StartLine fails for every thread once any one waits past the deadline. With
 * limits, the joined results are judged in order: refused pins, missing runs, late measuring
 * starts, then judge_stall. The stage value is the mean over segments of the threads' summed
 * rates.
 */
#include "bench/cpu/pinned_stage.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/statistics.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Dauer STAGE_WARMUP = std::chrono::milliseconds(300);
// Reading the clock only every 4096 spins keeps the wait loop cheap.
constexpr uint64_t SPINS_PER_CLOCK_READ = 4096;

// Threads spin here until all have arrived; one that waits longer than the deadline fails the
// line for everyone. Only the first change from waiting stands.
class StartLine {
 public:
  StartLine(Dauer deadline, uint64_t expected) : deadline_(deadline), expected_(expected) {}

  bool reach() {
    const Clock::time_point arrived_at = Clock::now();
    // fetch_add returns the count before this arrival, so the last thread to arrive opens the
    // line.
    if (arrived_.fetch_add(1) + 1 == expected_) change_from_waiting(OPEN);
    for (uint64_t spins = 1;; ++spins) {
      uint8_t state = state_.load(std::memory_order_acquire);
      if (state == OPEN) return true;
      if (state == FAILED) return false;
      _mm_pause();
      // Each waiter times its own wait from its arrival; the first to pass the deadline fails the
      // line for all still spinning.
      if (spins % SPINS_PER_CLOCK_READ == 0 && Clock::now() - arrived_at > deadline_) change_from_waiting(FAILED);
    }
  }

 private:
  static constexpr uint8_t WAITING = 0, OPEN = 1, FAILED = 2;

  void change_from_waiting(uint8_t to) {
    uint8_t expected = WAITING;
    // This succeeds only while the state is still WAITING, so a late timeout cannot undo an opened
    // line.
    state_.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
  }

  Dauer deadline_;
  uint64_t expected_;
  std::atomic<uint64_t> arrived_{0};
  std::atomic<uint8_t> state_{WAITING};
};

struct ThreadRun {
  CoreParams params;
  std::vector<double> values;
  Clock::time_point started;
  std::string unit;
};

std::string format_number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The share of a lone thread's throughput lost in segments below (1 − rauschen) of its median;
// e.g. median 100, rauschen 0.03 and values 100, 90, 100, 100 give 10 / 400 = 0.025. No values at
// all count as all lost.
double lost_share_of_single(const std::vector<double>& v, double med, double rauschen) {
  if (v.empty()) return 1.0;
  double lost = 0;
  for (double x : v) {
    if (x < (1 - rauschen) * med) lost += med - x;
  }
  return lost / (med * static_cast<double>(v.size()));
}

}  // namespace

std::string stage_failure_key(const StageFailure& failure) {
  switch (failure.kind) {
    case StageFailure::Verweigert: return "verweigert";
    case StageFailure::NichtAngelaufen: return "nicht-angelaufen";
    case StageFailure::SpaetAngelaufen: return "spaet-angelaufen";
    // Stillstand returns after the switch, so every path returns a key.
    case StageFailure::Stillstand: break;
  }
  return "stillstand";
}

std::string stage_failure_text(const StageFailure& failure) {
  switch (failure.kind) {
    case StageFailure::Verweigert: return "die Plattform hat die Bindung eines Threads verweigert";
    case StageFailure::NichtAngelaufen: return "ein gebundener Thread hat die Startlinie nicht erreicht";
    case StageFailure::SpaetAngelaufen:
      return "ein gebundener Thread lief " + format_number("%.0f", dauer_in_sekunden(failure.spread) * 1000) +
             " ms nach dem ersten los";
    case StageFailure::Stillstand: break;
  }
  return "der Stufe fehlten " + format_number("%.1f", failure.lost_share * 100) +
         " % durch Stillstand, am meisten bei Thread " + std::to_string(failure.worst_thread);
}

std::optional<StageFailure> judge_stall(const std::vector<std::vector<double>>& values, const StageLimits& limits) {
  const size_t n = values.size();
  std::vector<double> m(n);
  for (size_t i = 0; i < n; ++i) m[i] = median(values[i]);
  std::vector<double> running;
  for (double x : m) {
    if (x > 0) running.push_back(x);
  }
  // No thread has a positive median, so the whole stage counts as stalled.
  if (running.empty()) return StageFailure{StageFailure::Stillstand, {}, 1.0, 0};
  const double reference_median = median(running);
  std::vector<double> weight(n);
  double total_weight = 0;
  for (size_t i = 0; i < n; ++i) {
    // An idle thread is weighted like a typical running one and keeps share 1, so it counts as
    // fully lost.
    weight[i] = m[i] > 0 ? m[i] : reference_median;
    total_weight += weight[i];
  }
  std::vector<size_t> active;
  for (size_t i = 0; i < n; ++i) {
    if (m[i] > 0) active.push_back(i);
  }
  std::vector<double> share(n, 1.0);
  if (active.size() == 1) {
    size_t j = active.front();
    // With one running thread there is no other to compare with, so it is judged against its own
    // median.
    share[j] = lost_share_of_single(values[j], m[j], limits.rauschen);
  } else {
    size_t segments = 0;
    for (size_t k : active) segments = std::max(segments, values[k].size());
    if (segments > 0) {
      for (size_t k : active) share[k] = 0;
      for (size_t s = 0; s < segments; ++s) {
        // Each thread's segment against the others' in the same segment, all normalised by
        // their own medians, so a slower core is not mistaken for a stalled one.
        std::vector<double> r(n, 0.0);
        // A segment the thread did not report counts as 0, so it is fully stalled.
        for (size_t k : active) r[k] = s < values[k].size() ? values[k][s] / m[k] : 0.0;
        for (size_t k : active) {
          std::vector<double> others;
          for (size_t o : active) {
            if (o != k) others.push_back(r[o]);
          }
          double ref = median(others);
          // E.g. four segments, both medians 100, one segment with thread 1 at 50 and thread 0 at
          // 100: thread 1 gains 0.5, over 4 segments 0.125, and with equal weights the stage loses
          // 0.0625, above the default 0.01.
          if (ref > 0 && r[k] < (1 - limits.rauschen) * ref) share[k] += 1 - r[k] / ref;
        }
      }
      for (size_t k : active) share[k] /= static_cast<double>(segments);
    }
  }
  double lost = 0;
  size_t worst = 0;
  for (size_t i = 0; i < n; ++i) {
    lost += share[i] * weight[i];
    // The >= gives ties to the later thread.
    if (share[i] * weight[i] >= share[worst] * weight[worst]) worst = i;
  }
  lost /= total_weight;
  if (lost <= limits.stillstand) return std::nullopt;
  return StageFailure{StageFailure::Stillstand, {}, lost, worst};
}

StageOutcome run_pinned_threads(const StageKernelMaker& make, const std::vector<std::optional<PlannedProcessor>>& slots,
                                Dauer dauer, uint64_t segments, const std::optional<StageLimits>& limits) {
  const size_t t = std::max<size_t>(slots.size(), 1);
  const Dauer deadline = limits ? limits->anlauf : Dauer(std::chrono::seconds(1));
  StartLine first_line(deadline, t);
  StartLine second_line(deadline, t);
  std::atomic<uint64_t> refusals{0};
  std::vector<std::optional<ThreadRun>> runs(t);
  std::vector<std::thread> threads;
  threads.reserve(t);
  for (size_t i = 0; i < t; ++i) {
    threads.emplace_back([&, i] {
      run_thread_body([&] {
        auto pin = pin_to_slot(i < slots.size() ? slots[i] : std::nullopt, &refusals);
        KernBox kern = make(i);
        // reach runs before the kernel check, so a thread without a kernel still counts as arrived
        // and does not keep the others waiting until the deadline.
        if (!first_line.reach() || !kern) return;
        // One warm-up segment between the lines, not kept in the results.
        kern->run(STAGE_WARMUP, 1);
        if (!second_line.reach()) return;
        ThreadRun run;
        run.started = Clock::now();
        run.values = kern->run(dauer, segments);
        run.unit = std::string(kern->unit());
        run.params = kern->params();
        runs[i] = std::move(run);
      });
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Without limits, refused pins do not fail the stage.
  if (limits && refusals.load() > 0) return StageFailure{StageFailure::Verweigert};
  if (std::any_of(runs.begin(), runs.end(), [](const auto& r) { return !r; })) {
    return StageFailure{StageFailure::NichtAngelaufen};
  }
  if (limits) {
    auto [earliest, latest] = std::minmax_element(runs.begin(), runs.end(),
                                                  [](const auto& a, const auto& b) { return a->started < b->started; });
    Dauer spread =
        std::max(Dauer::zero(), std::chrono::duration_cast<Dauer>((*latest)->started - (*earliest)->started));
    if (spread > limits->spaet) return StageFailure{StageFailure::SpaetAngelaufen, spread};
    std::vector<std::vector<double>> values;
    for (const auto& r : runs) values.push_back(r->values);
    if (auto stall = judge_stall(values, *limits)) return *stall;
  }
  const uint64_t s_count = std::max<uint64_t>(segments, 1);
  std::vector<double> total(s_count, 0.0);
  for (const auto& r : runs) {
    for (size_t s = 0; s < std::min<size_t>(r->values.size(), s_count); ++s) total[s] += r->values[s];
  }
  double sum = 0;
  for (double v : total) sum += v;
  // Per segment the threads' values are summed, then averaged over max(segments, 1); params and
  // unit come from thread 0.
  return StageResult{runs.front()->params, runs.front()->unit, sum / static_cast<double>(s_count)};
}

}  // namespace quorvalen
