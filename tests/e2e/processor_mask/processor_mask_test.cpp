#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/run_binary.h"
#include "e2e/stored_run.h"
#include "plattform/affinity.h"

namespace quorvalen::e2e {
namespace {

// `--only cpu` under `taskset -c` with one processor this test may use: the kernels, the curve
// and the measured cores stay on it, the hardware still names the whole machine, and the record
// says that the run had one processor.
TEST(ProcessorMask, TheCpuPartMeasuresOnlyOnTheProcessorTheMaskAllows) {
  const std::vector<uint32_t> allowed = allowed_processors();
  if (allowed.size() < 2) GTEST_SKIP() << "needs two processors, so that a mask can leave one out";
  const uint32_t cpu = allowed.front();
  const std::filesystem::path home = scratch_folder();
  const Launch launch{
      .args = {"--only", "cpu"},
      .env = {{"LOCALAPPDATA", home.string()}, {"HOME", home.string()}, {"QUORVALEN_TEST_MESSDAUER_MS", "20"}},
      .unset = {"QUORVALEN_RUNS", "QUORVALEN_MODUS_ZEIGEN"},
      .wrapper = {"taskset", "-c", std::to_string(cpu)}};
  const Started started = run_binary(launch);
  const std::optional<quorvalen::Run> run = stored_run(home / "Quorvalen");
  remove_scratch_tree(home);
  ASSERT_EQ(started.exit_code, 0) << started.err;
  ASSERT_TRUE(run.has_value()) << started.out;

  ASSERT_TRUE(run->hardware.cpu.threads.has_value());
  EXPECT_GT(*run->hardware.cpu.threads, 1u);
  std::size_t all_thread_kernels = 0;
  for (const CoreResult& r : run->results) {
    if (!r.core.ends_with("_nt")) continue;
    ++all_thread_kernels;
    EXPECT_EQ(r.params.threads, 1u) << r.core;
  }
  EXPECT_GT(all_thread_kernels, 0u);
  // One processor gives no curve; a measured core is named by its number within its group of 64.
  EXPECT_FALSE(run->scaling.has_value());
  ASSERT_EQ(run->system.bench_cores.size(), 1u);
  EXPECT_EQ(run->system.bench_cores[0].index, cpu % 64);

  const std::string note =
      "der Lauf durfte 1 von " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " logischen Prozessoren nutzen";
  ASSERT_TRUE(run->diagnostics.has_value());
  EXPECT_TRUE(
      std::any_of(run->diagnostics->dropped.begin(), run->diagnostics->dropped.end(),
                  [&](const DroppedCore& d) { return d.core == "prozessormaske" && d.reason.rfind(note, 0) == 0; }));
}

}  // namespace
}  // namespace quorvalen::e2e
