/*
 * Tests the CPU part: first its pure helpers (background load, planned step counts, dropping
 * implausible bandwidth) against hand-worked numbers, then whole runs of `run_cpu_part_on` on
 * small fixture machines. A machine is a topology, a processor count and an allowed-processor list
 * built by `machine_of` or `two_processors`. `StepSink` is installed as the progress sink to
 * capture planned and started steps. `DIAGNOSTICS.take()` is called before a run to empty the
 * record and afterwards to read what it dropped. Global switches (progress sink, hidden CPU
 * features, `STOP_REQUESTED`) are set before a run and reset afterwards so later tests start
 * clean.
 */
#include "bench/cpu/cpu_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>
#include <set>

#include "bench/cpu/cpu_features.h"
#include "bench/progress.h"
#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "fixture_topology.h"
#include "telemetry/telemetry_sample.h"

namespace quorvalen {
namespace {

TEST(BackgroundLoad, ShareTakenByOtherPrograms) {
  // The four expected values fit one minus the second argument over the first times the third: 1 -
  // 6e9 / (1e9 × 8) = 0.25, and 9e9 would give -0.125, which is clamped to 0.
  EXPECT_DOUBLE_EQ(background_load(1.0e9, 6.0e9, 8), 0.25);
  EXPECT_DOUBLE_EQ(background_load(1.0e9, 9.0e9, 8), 0.0);  // clamped
  EXPECT_DOUBLE_EQ(background_load(1.0e9, 0.0, 8), 1.0);
  EXPECT_DOUBLE_EQ(background_load(0.0, 6.0e9, 8), 0.0);  // no reference
}

// The counts fit seven kernels per core group: five on the processor panel and two on the memory
// panel. The processor panel also holds two steps before the kernels. A full run adds one step per
// kernel for the all-thread pass, plus one curve step when there is more than one processor.
// Example: 2 + 2×5 + 5 + 1 = 18 and 2×2 + 2 = 6.
TEST(PlannedSteps, PanelCounts) {
  struct Case {
    uint64_t groups, processors;
    bool all;
    uint64_t processor_panel, memory_panel;
  };
  for (const Case& c : std::vector<Case>{
           {2, 16, true, 18, 6},   // hybrid
           {1, 1, true, 12, 4},    // one processor: no curve step
           {0, 8, true, 8, 2},     // no core group at all
           {2, 16, false, 12, 4},  // --only cpu-1t
       }) {
    auto [processor_panel, memory_panel] = planned_step_counts(c.groups, c.processors, c.all);
    EXPECT_EQ(processor_panel, c.processor_panel);
    EXPECT_EQ(memory_panel, c.memory_panel);
  }
}

// Fills only the name and the median, the two fields the bandwidth check reads here.
CoreResult result(std::string core, double median) {
  CoreResult r;
  r.core = std::move(core);
  r.median = median;
  return r;
}

// Bus limit: 2 channels × 8 bytes × 3200 MT/s = 51.2 GB/s, raised by the reserve to the 56.3 GB/s
// in the message. So 60e9 and 61e9 are dropped, while 50e9 stays. The latency result stays despite
// its large value, because only bandwidth names are checked. The NaN value stays as well.
TEST(BandwidthPlausibility, DropsWhatTheBusCannotCarry) {
  // Empties the record left by earlier tests, so the dropped list below holds only this call's two
  // entries.
  DIAGNOSTICS.take();
  quorvalen::Run run;
  run.hardware.memory.channels = 2;
  run.hardware.memory.configured_mhz = 3200;
  run.results = {result("cpu_mem_bw_1t", 60e9), result("cpu_mem_bw_nt", 61e9), result("cpu_mem_lat_1t", 1e12),
                 result("cpu_mem_bw_1t_e-kerne", 50e9),
                 result("cpu_mem_bw_x", std::numeric_limits<double>::quiet_NaN())};
  std::vector<std::string> lines;
  drop_implausible_bandwidth(run, [&](const std::string& l) { lines.push_back(l); });
  std::vector<std::string> kept;
  for (const CoreResult& r : run.results) kept.push_back(r.core);
  EXPECT_EQ(kept, (std::vector<std::string>{"cpu_mem_lat_1t", "cpu_mem_bw_1t_e-kerne", "cpu_mem_bw_x"}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "cpu_mem_bw_1t faellt weg: 60.0 GB/s ueber einer Busgrenze von 56.3 GB/s (2 Kanaele x 8 Byte x 3200 MT/s, "
            "mit Reserve). Ueber diese Strecke passt der Wert nicht - gemessen wurde nicht der Speicher, sondern der "
            "Cache. Kein Wert statt eines falschen.");
  auto diagnostics = DIAGNOSTICS.take();
  ASSERT_TRUE(diagnostics.has_value());
  ASSERT_EQ(diagnostics->dropped.size(), 2u);
  EXPECT_EQ(diagnostics->dropped[0].core, "cpu_mem_bw_1t");
  EXPECT_EQ(diagnostics->dropped[0].reason,
            "60.0 GB je Sekunde ueber einer Busgrenze von 56.3 GB je Sekunde - gemessen wurde der Cache und nicht der "
            "Speicher");

  // No channel count is set, so no bus limit can be derived; even 1e15 bytes per second is kept.
  quorvalen::Run unknown_channels;
  unknown_channels.hardware.memory.configured_mhz = 3200;
  unknown_channels.results = {result("cpu_mem_bw_1t", 1e15)};
  drop_implausible_bandwidth(unknown_channels, [](const std::string&) {});
  EXPECT_EQ(unknown_channels.results.size(), 1u);
}

// Collects the events the part sends.
class StepSink : public ProgressSink {
 public:
  // The mutex guards both vectors so every report appends a whole entry; only planned counts and
  // started steps are kept.
  void report(const ProgressEvent& event) override {
    std::lock_guard lock(mutex);
    if (auto* p = std::get_if<StepsPlanned>(&event)) planned.push_back({p->panel, p->count});
    // The uint8_t panel goes through `std::to_string` as a number, giving ids like "0:vorlauf".
    if (auto* s = std::get_if<StepStarted>(&event))
      steps.push_back(std::to_string(s->panel) + ":" + std::string(s->step_id));
  }
  // Always answers GRAPHICS_GO_ON, so a run never blocks on this question.
  uint8_t ask_graphics(double, Dauer) override { return GRAPHICS_GO_ON; }
  void report_nowait(const ProgressEvent&) override {}

  std::mutex mutex;
  std::vector<std::pair<uint8_t, uint64_t>> planned;
  std::vector<std::string> steps;
};

// Three repeats and four segments are what the run tests check against (`repeats >= 3`,
// `segments.size() == 4`); short durations keep the real measurements brief.
Geruest quick() {
  Geruest g;
  g.wiederholungen = 3;
  g.abschnitte = 4;
  g.dauer = std::chrono::milliseconds(30);
  g.aufwaermen = std::chrono::milliseconds(30);
  return g;
}

// Processors named by the topology's masks; `allowed` narrows them as a processor mask would.
CpuMachine machine_of(CpuTopology topology, uint32_t logical_processors, std::vector<uint32_t> allowed) {
  // The topology is captured by value and returned unchanged on every call.
  return CpuMachine{[topology] { return topology; }, logical_processors, std::move(allowed)};
}

uint32_t global_number(const CoreGroup& group, uint64_t core) {
  // Processors are numbered 64 per group; the core's mask bit gives the number within the group,
  // e.g. group 1, mask 0x4 → 66.
  return group.group * 64u + static_cast<uint32_t>(std::countr_zero(core));
}

// Two real processors without known L3, so the memory kernels take their minimum sizes.
CpuMachine two_processors(CpuTopology topology) {
  // Every core of every group is allowed, so no processor mask note is expected from such a
  // machine.
  std::vector<uint32_t> allowed;
  for (const CoreGroup& group : topology) {
    for (uint64_t core : group.cores) allowed.push_back(global_number(group, core));
  }
  return machine_of(std::move(topology), 2, std::move(allowed));
}

std::vector<DroppedCore> mask_notes() {
  std::vector<DroppedCore> notes;
  // `take()` empties the record, so a second call sees only newer entries; processor-mask notes
  // are filed under the core name "prozessormaske".
  if (auto record = DIAGNOSTICS.take()) {
    for (const DroppedCore& d : record->dropped) {
      if (d.core == "prozessormaske") notes.push_back(d);
    }
  }
  return notes;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The whole part on two real processors, once with both allowed and once under a mask that
// leaves only the first, which is not the group's lead: the kernels, their thread counts and the
// curve follow the mask. One test each, as each measures for real.
class CpuPartOnTwoProcessors : public ::testing::TestWithParam<bool> {};

TEST_P(CpuPartOnTwoProcessors, MeasuresEveryKernelOnTheProcessorsTheMaskAllows) {
  const std::optional<CoreGroup> pair = allowed_pair_group();
  // `allowed_pair_group` gives nothing when fewer than two allowed processors share a group.
  if (!pair) GTEST_SKIP() << "needs two processors to run on";
  const uint32_t first = global_number(*pair, pair->cores[0]);
  const uint32_t second = global_number(*pair, pair->cores[1]);
  struct Case {
    std::vector<uint32_t> allowed;
    uint32_t threads;             // of every all-thread kernel
    std::vector<uint32_t> curve;  // thread counts of the scaling curve; empty: none
    uint32_t lead;                // where the single-thread kernels ran
    const char* note;             // the diagnostics' reason; nullptr: no note
  };
  // With both allowed, the single-thread kernels run on the group's lead processor, which
  // `fixture_group` takes from the last core mask, i.e. the second processor.
  const Case both{{first, second}, 2, {1, 2}, pair->lead_processor, nullptr};
  // With only the first allowed, the all-thread kernels get one thread, no curve is drawn, and the
  // lead becomes the first processor's number within its group.
  const Case only_first{{first},
                        1,
                        {},
                        first % 64,
                        "der Lauf durfte 1 von 2 logischen Prozessoren nutzen - die CPU-Kerne liefen nur auf diesen"};
  const Case& c = GetParam() ? only_first : both;
  // Clears earlier notes so `mask_notes` sees only this run's.
  DIAGNOSTICS.take();
  quorvalen::Run run;
  std::vector<std::string> lines;
  // The false asks for a full run, including the all-thread kernels and the curve; the hybrid
  // tests below pass true for a partial run.
  run_cpu_part_on(machine_of({*pair}, 2, c.allowed), run, quick(), false,
                  [&](const std::string& l) { lines.push_back(l); });

  ASSERT_TRUE(run.integrity.workload_hash.has_value());
  EXPECT_EQ(run.integrity.workload_hash->size(), 16u);
  ASSERT_TRUE(run.system.background_load.has_value());
  EXPECT_GE(*run.system.background_load, 0.0);
  EXPECT_LE(*run.system.background_load, 1.0);
  ASSERT_EQ(run.system.bench_cores.size(), 1u);
  EXPECT_EQ(run.system.bench_cores[0].group, "alle");
  EXPECT_EQ(run.system.bench_cores[0].index, c.lead);

  std::set<std::string> cores;
  for (const CoreResult& r : run.results) {
    cores.insert(r.core);
    EXPECT_GT(r.median, 0) << r.core;
    EXPECT_GE(r.repeats, 3u) << r.core;
    EXPECT_EQ(r.raw.size(), r.repeats) << r.core;
    EXPECT_EQ(r.segments.size(), 4u) << r.core;
    EXPECT_TRUE(r.params.segment_s.has_value()) << r.core;
    // Only `_nt` kernels use the mask's thread count, and only `_1t` kernels are pinned.
    EXPECT_EQ(r.params.threads, r.core.ends_with("_nt") ? c.threads : 1u) << r.core;
    EXPECT_EQ(r.pinned, r.core.ends_with("_1t")) << r.core;
  }
  std::set<std::string> expected;
  for (std::string name :
       {"cpu_int_scalar", "cpu_fp_simd", "cpu_branch", "cpu_crypto", "cpu_compress", "cpu_mem_bw", "cpu_mem_lat"}) {
    // Without AES instructions no crypto kernel can be built, so neither of its names is expected.
    if (name == "cpu_crypto" && !has_aes()) continue;
    expected.insert(name + "_1t");
    expected.insert(name + "_nt");
  }
  EXPECT_EQ(cores, expected);
  EXPECT_TRUE(has_line(lines, "cpu_int_scalar, ein Thread (alle)"));
  EXPECT_TRUE(has_line(lines, "cpu_fp_simd, alle " + std::to_string(c.threads) + " Threads"));

  std::vector<uint32_t> curve;
  // The curve, when drawn, comes from `cpu_fp_simd`; its thread counts run 1..allowed processors.
  if (run.scaling) {
    EXPECT_EQ(run.scaling->core, "cpu_fp_simd");
    for (const ScalingPoint& p : run.scaling->points) curve.push_back(p.threads);
  }
  EXPECT_EQ(curve, c.curve);

  const std::vector<DroppedCore> notes = mask_notes();
  if (c.note) {
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].reason, c.note);
    EXPECT_TRUE(has_line(lines,
                         "Prozessormaske: der Lauf darf 1 von 2 logischen Prozessoren nutzen und misst nur "
                         "auf diesen"));
  } else {
    EXPECT_TRUE(notes.empty());
  }
}

// Names the two instances after the parameter instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Masks, CpuPartOnTwoProcessors, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OnlyTheFirstAllowed" : "BothAllowed";
                         });

TEST(CpuPart, SingleThreadOnlyOnAHybridProcessorWithoutAes) {
  quorvalen::Run run;
  std::vector<std::string> lines;
  auto sink = std::make_unique<StepSink>();
  StepSink* seen = sink.get();
  install_progress_sink(std::move(sink));
  // AES is hidden so the crypto kernel cannot be built; 0 on the next call shows every feature
  // again.
  hide_cpu_features_for_test(CPU_FEATURE_AES);
  run_cpu_part_on(two_processors({fixture_group("p-kerne", {0x1}, std::nullopt, 0, 1),
                                  fixture_group("e-kerne", {0x2}, std::nullopt, 0, 0)}),
                  run, quick(), true, [&](const std::string& l) { lines.push_back(l); });
  hide_cpu_features_for_test(0);
  // Copied while the installed sink still holds them, before `install_progress_sink(nullptr)`
  // replaces it and `seen` may dangle.
  auto planned = seen->planned;
  auto steps = seen->steps;
  install_progress_sink(nullptr);

  // Two groups, single-thread only: 2 + 2×5 = 12 processor steps and 2×2 = 4 memory steps.
  EXPECT_EQ(planned, (std::vector<std::pair<uint8_t, uint64_t>>{{0, 12}, {1, 4}}));
  EXPECT_EQ(steps.front(), "0:vorpruefung");
  EXPECT_EQ(steps[1], "0:vorlauf");
  // Two opening steps plus seven kernels in each of two groups; crypto is started even though it
  // yields nothing.
  EXPECT_EQ(steps.size(), 2u + 14u);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "1:cpu_mem_lat_1t_e-kerne"), steps.end());
  ASSERT_EQ(run.system.bench_cores.size(), 2u);
  EXPECT_EQ(run.system.bench_cores[1].group, "e-kerne");
  for (const CoreResult& r : run.results) {
    EXPECT_TRUE(r.core.ends_with("_1t_p-kerne") || r.core.ends_with("_1t_e-kerne")) << r.core;
  }
  // The crypto kernel cannot be built: one line per core group, no result, its step still counted.
  EXPECT_EQ(run.results.size(), 12u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "cpu_crypto \u2014 nicht messbar auf diesem Rechner, kein Wert"), 2);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "0:cpu_crypto_1t_p-kerne"), steps.end());
  EXPECT_FALSE(run.scaling.has_value());
  EXPECT_EQ(lines.back(), "Vielthread-Kerne und Skalierungskurve uebersprungen (Teillauf)");
  EXPECT_EQ(TELEMETRY_PROBE_CPU.load(), -1);
}

TEST(CpuPart, AMaskThatLeavesOneGroupOfAHybridProcessorKeepsTheGroupsName) {
  DIAGNOSTICS.take();
  quorvalen::Run run;
  auto sink = std::make_unique<StepSink>();
  StepSink* seen = sink.get();
  install_progress_sink(std::move(sink));
  // Allowing only processor 0 leaves the p-kerne group's single core; the group keeps its name
  // instead of becoming "alle".
  run_cpu_part_on(machine_of({fixture_group("p-kerne", {0x1}, std::nullopt, 0, 1),
                              fixture_group("e-kerne", {0x2}, std::nullopt, 0, 0)},
                             2, {0}),
                  run, quick(), true, [](const std::string&) {});
  auto planned = seen->planned;
  install_progress_sink(nullptr);

  // One group remains: 2 + 5 = 7 and 2, as in the partial hybrid run with half the groups.
  EXPECT_EQ(planned, (std::vector<std::pair<uint8_t, uint64_t>>{{0, 7}, {1, 2}}));
  ASSERT_EQ(run.system.bench_cores.size(), 1u);
  EXPECT_EQ(run.system.bench_cores[0].group, "p-kerne");
  EXPECT_FALSE(run.results.empty());
  for (const CoreResult& r : run.results) EXPECT_TRUE(r.core.ends_with("_1t_p-kerne")) << r.core;
  EXPECT_EQ(mask_notes().size(), 1u);
}

TEST(CpuPart, StopRequestEndsBeforeMeasuring) {
  quorvalen::Run run;
  // Set before the call, so the part stops right after its preliminary work. The workload hash and
  // background load are still filled, but no kernel runs and no cores are recorded.
  STOP_REQUESTED.store(true);
  run_cpu_part_on(two_processors({fixture_group("alle", {0x1, 0x2})}), run, quick(), false, [](const std::string&) {});
  // Reset at once so later tests are not stopped.
  STOP_REQUESTED.store(false);
  EXPECT_TRUE(run.integrity.workload_hash.has_value());
  EXPECT_TRUE(run.system.background_load.has_value());
  EXPECT_TRUE(run.results.empty());
  EXPECT_TRUE(run.system.bench_cores.empty());
}

}  // namespace
}  // namespace quorvalen
