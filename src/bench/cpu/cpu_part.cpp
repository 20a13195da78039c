/*
 * Runs the CPU part of a run in a fixed order: workload hash, processor-mask note, background-load
 * precheck, step planning, a three-second warm-up, the seven single-thread kernels pinned to each
 * allowed core group, then, unless only single-thread kernels were asked for, the multi-thread
 * kernels and, with two or more processors, the scaling curve. STOP_REQUESTED is polled between
 * steps and a stop returns at once, skipping the later steps and the final bandwidth check.
 * Results go into run.results; kernels that measured nothing or beat the memory bus go through
 * note_dropped_core instead.
 */
#include "bench/cpu/cpu_part.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "bench/cpu/cpu_kernels.h"
#include "bench/cpu/int_scalar.h"
#include "bench/cpu/scaling.h"
#include "bench/cpu/thread_plan.h"
#include "bench/cpu/time_seed.h"
#include "bench/progress.h"
#include "bench/runner.h"
#include "bench/stop_flag.h"
#include "bench/workload_hash.h"
#include "diagnostics/diagnostics.h"
#include "plattform/affinity.h"
#include "plattform/thread.h"
#include "telemetry/telemetry_sample.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Each precheck probe lasts 250 ms; background load above 15 % is logged, though the run still
// counts.
constexpr Dauer PROBE_DAUER = std::chrono::milliseconds(250);
constexpr Dauer VORLAUF_DAUER = std::chrono::seconds(3);
constexpr double BACKGROUND_LOAD_NOTICE = 0.15;

double mean_of(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// The machine's core groups as far as the process may run on them.
CpuTopology measured_groups(const CpuMachine& machine) {
  return narrow_cpu_topology(machine.topology(), machine.allowed);
}

uint64_t usable_processors(const CpuMachine& machine) { return std::max<uint64_t>(machine.allowed.size(), 1); }

// A processor mask (taskset, a container's CPU set) leaves the run fewer processors than the
// machine has; the record says so, since its hardware still names the whole machine.
void note_processor_mask(const CpuMachine& machine, const LogCallback& log) {
  const uint64_t usable = usable_processors(machine);
  // Example: 8 allowed of 16 logs "8 von 16"; with every processor allowed nothing is noted.
  if (usable >= machine.logical_processors) return;
  const std::string share = std::to_string(usable) + " von " + std::to_string(machine.logical_processors);
  log("Prozessormaske: der Lauf darf " + share + " logischen Prozessoren nutzen und misst nur auf diesen");
  note_dropped_core("prozessormaske",
                    "der Lauf durfte " + share + " logischen Prozessoren nutzen - die CPU-Kerne liefen nur auf diesen");
}

std::optional<AffinityGuard> bind_to_group(const CoreGroup& group) {
  return bind_current_thread(group.group, group.lead_processor);
}

double integer_probe_rate(uint64_t seed, Dauer dauer) { return mean_of(IntScalarKern(seed).run(dauer, 1)); }

// The prefix test sends cpu_mem_bw and cpu_mem_lat to the memory panel and every other kernel to
// the processor panel.
uint8_t panel_of(std::string_view kernel_name) {
  return kernel_name.rfind("cpu_mem_", 0) == 0 ? PANEL_MEMORY : PANEL_PROCESSOR;
}

void announce_step(std::string_view kernel_name, const std::string& step_id) {
  emit_progress(StepStarted{panel_of(kernel_name), step_id});
}

// One background-load thread: the integer kernel, seeded apart from the other threads.
double run_precheck_worker(uint64_t index, Dauer dauer) {
  return integer_probe_rate(time_seed() ^ (index << 32), dauer);
}

// Compares what the usable processors achieve together with n times what one achieves alone: the
// single rate is the mean of one pinned probe per core group, then n unbound threads probe at
// once. Example: single 100, n 4, together 300 gives 1 − 300/400 = 0.25, logged as 25 %.
double measure_background_load(const CpuMachine& machine, const LogCallback& log) {
  const uint64_t n = usable_processors(machine);
  if (n < 2) return 0.0;
  std::vector<double> probes;
  for (const CoreGroup& group : measured_groups(machine)) {
    // The guard lives until the end of this iteration, so only this group's probe runs bound.
    auto pin = bind_to_group(group);
    probes.push_back(integer_probe_rate(time_seed(), PROBE_DAUER));
  }
  if (probes.empty()) probes.push_back(integer_probe_rate(time_seed(), PROBE_DAUER));
  const double single = mean_of(probes);
  if (single <= 0) return 0.0;
  std::vector<double> rates(n, 0.0);
  std::vector<std::thread> threads;
  for (uint64_t i = 0; i < n; ++i) {
    // rates is sized before any thread starts and each thread writes only its own slot; all are
    // joined before the sum reads them.
    threads.emplace_back([&rates, i] { run_thread_body([&] { rates[i] = run_precheck_worker(i, PROBE_DAUER); }); });
  }
  for (std::thread& t : threads) t.join();
  double all = 0;
  for (double r : rates) all += r;
  double load = background_load(single, all, n);
  if (load > BACKGROUND_LOAD_NOTICE) {
    log("  " + fixed_decimals(load * 100, 0) +
        " % der Rechenleistung gehen an andere Programme. Der Lauf zaehlt trotzdem; die Zahl steht im Ergebnis.");
  }
  return load;
}

// A kernel whose repetitions all gave nothing measured nothing: it is dropped, not recorded
// as a stable 0.
void keep_measured(Run& run, CoreResult result, const LogCallback& log) {
  // A NaN, infinite, zero or negative median is dropped.
  if (result.median > 0 && std::isfinite(result.median)) {
    run.results.push_back(std::move(result));
    return;
  }
  log(result.core + " - nicht messbar: kein Messwert");
  note_dropped_core(result.core, "kein Messwert - keine Wiederholung ergab einen Wert ueber 0");
}

// Returns false when a stop was requested. On a machine of several groups every result names
// its group, also when the processor mask leaves only one of them.
bool run_single_thread_kernels(const CpuTopology& groups, bool named_groups, Run& run, const Geruest& geruest,
                               const LogCallback& log) {
  for (const CoreGroup& group : groups) {
    // With named groups a step reads e.g. cpu_int_scalar_1t_p-kerne, which split_core_label takes
    // apart again.
    const std::string suffix = named_groups ? "1t_" + group.name : "1t";
    for (const CpuKernelRow& row : CPU_KERNELS) {
      if (STOP_REQUESTED.load()) return false;
      announce_step(row.name, std::string(row.name) + "_" + suffix);
      auto pin = bind_to_group(group);
      // Built on the bound processor, so its memory is first written there.
      KernBox kern = row.single_thread(groups);
      // A kernel that cannot be built here is logged and skipped, its guard released first.
      if (!kern) {
        pin.reset();
        log(std::string(row.name) + " \u2014 nicht messbar auf diesem Rechner, kein Wert");
        continue;
      }
      log(std::string(row.name) + ", ein Thread (" + group.name + ")");
      // The telemetry probe processor is set only while this kernel runs and reset to -1
      // afterwards.
      TELEMETRY_PROBE_CPU.store(probe_cpu_word(group.group, group.lead_processor));
      CoreResult result = run_kernel(*kern, suffix, geruest, pin.has_value());
      TELEMETRY_PROBE_CPU.store(-1);
      pin.reset();
      keep_measured(run, std::move(result), log);
    }
    // Recorded after all seven kernels of the group, also when some gave no value; a stop inside
    // the group returns before this, so that group is not listed.
    run.system.bench_cores.push_back({group.lead_processor, group.rank, group.name, group.l3_kb});
  }
  return true;
}

// The threads are not placed: they inherit the process's affinity, so they stay on the
// processors it allows.
bool run_multi_thread_kernels(const CpuMachine& machine, Run& run, const Geruest& geruest, const LogCallback& log) {
  const ThreadPlan plan = plan_thread_placement(usable_processors(machine), measured_groups(machine));
  const std::string slots = std::to_string(plan.processors.size());
  log("Vielthread-Kerne: " + slots + " Threads, ungebunden");
  for (const CpuKernelRow& row : CPU_KERNELS) {
    if (STOP_REQUESTED.load()) return false;
    announce_step(row.name, std::string(row.name) + "_nt");
    KernBox kern = row.multi_thread(plan);
    // A kernel that cannot be built is skipped without a log line, unlike the single-thread case.
    if (!kern) continue;
    log(std::string(row.name) + ", alle " + slots + " Threads");
    keep_measured(run, run_kernel(*kern, "nt", geruest, false), log);
  }
  return true;
}

}  // namespace

// The missing share of expected throughput, clamped to [0, 1]: a zero, negative or NaN expectation
// gives 0, and threads beating n times the single rate also give 0.
double background_load(double single_rate, double all_threads_rate, uint64_t processors) {
  double expected = single_rate * static_cast<double>(processors);
  if (!(expected > 0)) return 0.0;
  return std::min(1.0, std::max(0.0, 1.0 - all_threads_rate / expected));
}

std::pair<uint64_t, uint64_t> planned_step_counts(uint64_t core_groups, uint64_t processors, bool all_kernels) {
  // Per group five processor kernels plus precheck and warm-up, and two memory kernels; a full run
  // adds five multi-thread processor kernels, the scaling curve when there are at least two
  // processors, and two multi-thread memory kernels. Example: 2 groups, 8 processors, full run
  // gives 18 and 6.
  uint64_t processor_panel = 5 * core_groups + 2;
  uint64_t memory_panel = 2 * core_groups;
  if (all_kernels) {
    processor_panel += processors >= 2 ? 6 : 5;
    memory_panel += 2;
  }
  return {processor_panel, memory_panel};
}

void drop_implausible_bandwidth(Run& run, const LogCallback& log) {
  const auto& memory = run.hardware.memory;
  // Without a known, non-zero channel count and speed there is no bound to test against.
  if (!memory.channels || !memory.configured_mhz || *memory.channels == 0 || *memory.configured_mhz == 0) return;
  if (run.results.empty()) return;
  const double channels = *memory.channels;
  const double speed = *memory.configured_mhz;
  // Channels × 8 bytes per transfer × transfers per second plus 10 %: 2 channels at 3,200 give
  // 51.2 GB/s and a limit of 56.32 GB/s.
  const double limit = channels * 8.0 * speed * 1e6 * 1.1;
  for (auto it = run.results.begin(); it != run.results.end();) {
    // Only cpu_mem_bw results above the limit are removed; a NaN median fails the comparison and
    // stays.
    if (it->core.rfind("cpu_mem_bw", 0) != 0 || !(it->median > limit)) {
      ++it;
      continue;
    }
    const std::string measured = fixed_decimals(it->median / 1e9, 1);
    const std::string bus = fixed_decimals(limit / 1e9, 1);
    log(it->core + " faellt weg: " + measured + " GB/s ueber einer Busgrenze von " + bus + " GB/s (" +
        std::to_string(*memory.channels) + " Kanaele x 8 Byte x " + std::to_string(*memory.configured_mhz) +
        " MT/s, mit Reserve). Ueber diese Strecke passt der Wert nicht - gemessen wurde nicht der Speicher, "
        "sondern der Cache. Kein Wert statt eines falschen.");
    note_dropped_core(it->core, measured + " GB je Sekunde ueber einer Busgrenze von " + bus +
                                    " GB je Sekunde - gemessen wurde der Cache und nicht der Speicher");
    it = run.results.erase(it);
  }
}

CpuMachine this_machine() {
  CpuMachine machine{[] { return detect_cpu_topology(); }, logical_processor_count(), allowed_processors()};
  if (machine.allowed.empty()) {
    // The affinity could not be read: the whole machine, as the processor count says.
    for (uint32_t cpu = 0; cpu < machine.logical_processors; ++cpu) machine.allowed.push_back(cpu);
  }
  return machine;
}

void run_cpu_part(Run& run, const Geruest& geruest, bool single_thread_only, const LogCallback& log) {
  run_cpu_part_on(this_machine(), run, geruest, single_thread_only, log);
}

void run_cpu_part_on(const CpuMachine& machine, Run& run, const Geruest& geruest, bool single_thread_only,
                     const LogCallback& log) {
  record_workload_hash(run);
  note_processor_mask(machine, log);
  log("Vorpruefung: wie beschaeftigt ist der Rechner?");
  emit_progress(StepStarted{PANEL_PROCESSOR, "vorpruefung"});
  run.system.background_load = measure_background_load(machine, log);

  // Group names depend on the whole machine's topology, while the measured groups are narrowed to
  // the allowed processors.
  const bool named_groups = machine.topology().size() > 1;
  const CpuTopology groups = measured_groups(machine);
  const uint64_t n = usable_processors(machine);
  auto [processor_steps, memory_steps] = planned_step_counts(groups.size(), n, !single_thread_only);
  emit_progress(StepsPlanned{PANEL_PROCESSOR, processor_steps});
  emit_progress(StepsPlanned{PANEL_MEMORY, memory_steps});
  if (STOP_REQUESTED.load()) return;

  log("Vorlauf: die CPU aus dem Leerlauf holen");
  emit_progress(StepStarted{PANEL_PROCESSOR, "vorlauf"});
  {
    // The warm-up runs bound to the first allowed group, or unbound when there is none; the guard
    // ends with the block.
    std::optional<AffinityGuard> pin = groups.empty() ? std::nullopt : bind_to_group(groups.front());
    integer_probe_rate(time_seed(), VORLAUF_DAUER);
  }

  if (!run_single_thread_kernels(groups, named_groups, run, geruest, log)) return;

  if (single_thread_only) {
    log("Vielthread-Kerne und Skalierungskurve uebersprungen (Teillauf)");
  } else {
    if (!run_multi_thread_kernels(machine, run, geruest, log)) return;
    // The scaling curve needs at least two usable processors, as planned_step_counts assumes.
    if (n >= 2) {
      if (STOP_REQUESTED.load()) return;
      log("Skalierung ueber 1, 2, 4, ... Threads");
      emit_progress(StepStarted{PANEL_PROCESSOR, "skalierungskurve"});
      run.scaling = measure_scaling(geruest, n, log, measured_groups(machine));
    }
  }
  drop_implausible_bandwidth(run, log);
}

}  // namespace quorvalen
