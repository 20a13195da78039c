/*
 * Measures the processor clock by timing a chain of dependent additions whose cycle count is
 * known. The first use calibrates once per process. For up to five attempts it times the addition
 * chain and a multiplication chain, three times each, and trusts the probe only if their estimates
 * agree. probe_clock_on_cpu pins the thread, runs a warm-up probe and counts the real probe as a
 * hit only when the thread is on the wanted processor.
 */
#include "telemetry/clock_probe.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "plattform/affinity.h"

namespace quorvalen {

std::atomic<uint64_t> PROBE_PIN_HITS{0};
std::atomic<uint64_t> PROBE_PIN_MISSES{0};

namespace {

constexpr int ADD_ROUNDS = 10000;
// Five QV_ADD4 per round make 20 additions, and 10000 rounds give 200000 cycles.
constexpr double ADD_CYCLES = 200000.0;  // 20 additions per round, one cycle each
constexpr int MUL_ROUNDS = 3400;
// 3400 rounds × 20 multiplications × 3 cycles give 204000.
constexpr double MUL_CYCLES = 204000.0;  // 20 multiplications per round, three cycles each

// The operand is read from here so the compiler cannot fold the chain; the sum lands in sink.
volatile uint64_t OPAQUE_ONE = 1;
volatile uint64_t SINK = 0;

// The "+r" operand makes each instruction depend on the previous result, so the instructions form
// one serial chain.
#define QV_ADD4(acc, one) asm volatile("add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0" : "+r"(acc) : "r"(one))
#define QV_MUL4(acc, one) \
  asm volatile("imul %1, %0\n\timul %1, %0\n\timul %1, %0\n\timul %1, %0" : "+r"(acc) : "r"(one))

int64_t time_addition_chain() {
  uint64_t one = OPAQUE_ONE;
  uint64_t acc = 0;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < ADD_ROUNDS; ++round) {
    QV_ADD4(acc, one);
    QV_ADD4(acc, one);
    QV_ADD4(acc, one);
    QV_ADD4(acc, one);
    QV_ADD4(acc, one);
  }
  auto end = std::chrono::steady_clock::now();
  // Storing acc in the volatile sink keeps the chain's result in use.
  SINK = acc;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

int64_t time_multiplication_chain() {
  uint64_t one = OPAQUE_ONE;
  // Starting at one and multiplying by one keeps the product at 1 throughout.
  uint64_t acc = OPAQUE_ONE;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < MUL_ROUNDS; ++round) {
    QV_MUL4(acc, one);
    QV_MUL4(acc, one);
    QV_MUL4(acc, one);
    QV_MUL4(acc, one);
    QV_MUL4(acc, one);
  }
  auto end = std::chrono::steady_clock::now();
  SINK = acc;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

#undef QV_ADD4
#undef QV_MUL4

// Highest MHz of three timings; the fastest timing is the one least disturbed.
std::optional<double> best_of_three(int64_t (*timing)(), double cycles) {
  std::optional<double> best;
  for (int i = 0; i < 3; ++i) {
    // For example, 200000 cycles in 50000 ns give 200000 / 5e-5 / 1e6 = 4000 MHz.
    auto mhz = chain_mhz(cycles, timing());
    if (mhz && (!best || *mhz > *best)) best = mhz;
  }
  return best;
}

bool calibrate_clock_probe() {
  // Each attempt costs six timings, and after five disagreements the probe stays untrusted for the
  // rest of the process.
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto additions = best_of_three(time_addition_chain, ADD_CYCLES);
    auto multiplications = best_of_three(time_multiplication_chain, MUL_CYCLES);
    if (estimates_agree(additions, multiplications)) return true;
  }
  return false;
}

}  // namespace

std::optional<double> chain_mhz(double cycles, int64_t elapsed_ns) {
  // Timings under 1000 ns give nothing.
  if (elapsed_ns < 1000) return std::nullopt;
  return cycles / (static_cast<double>(elapsed_ns) / 1e9) / 1e6;
}

bool probe_mhz_plausible(double mhz) { return mhz >= 200 && mhz <= 12000; }

bool estimates_agree(std::optional<double> additions, std::optional<double> multiplications) {
  if (!additions || !multiplications) return false;
  // The difference is divided by the smaller estimate. For example, 4000 and 4150 give 150 / 4000
  // = 3.75 %, which agrees.
  return std::fabs(*additions - *multiplications) / std::min(*additions, *multiplications) <= 0.05;
}

bool clock_probe_trusted() {
  static std::once_flag once;
  static bool trusted = false;
  // call_once runs the calibration a single time even with concurrent callers, and later calls
  // return the stored result.
  std::call_once(once, [] { trusted = calibrate_clock_probe(); });
  return trusted;
}

std::optional<double> probe_clock_mhz() {
  if (!clock_probe_trusted()) return std::nullopt;
  // After calibration, only the addition chain is timed.
  auto mhz = best_of_three(time_addition_chain, ADD_CYCLES);
  if (!mhz || !probe_mhz_plausible(*mhz)) return std::nullopt;
  return mhz;
}

std::optional<double> probe_clock_on_cpu(std::optional<ProbeTarget> target) {
  if (!target) return probe_clock_mhz();
  // Numbers above 63 are never bound; the guard puts the previous affinity back.
  std::optional<AffinityGuard> pinned =
      target->number < 64 ? bind_current_thread(target->group, target->number) : std::nullopt;
  (void)probe_clock_mhz();  // warm-up: wakes the core before the counted probe
  // For example, group 1 and number 3 give logical processor 67.
  int64_t wanted = static_cast<int64_t>(target->group) * 64 + target->number;
  std::optional<double> result;
  // A number of 64 or more, or a thread that ran elsewhere, counts as a miss and gives nothing.
  if (target->number < 64 && sched_getcpu() == wanted) {
    PROBE_PIN_HITS.fetch_add(1);
    result = probe_clock_mhz();
  } else {
    PROBE_PIN_MISSES.fetch_add(1);
  }
  return result;
}

}  // namespace quorvalen
