/*
 * Checks score_results, which sets each CoreResult's optional score by comparing its median
 * against a reference table entry for the same core and unit. result() starts every score at -1,
 * so a test can tell whether scoring wrote the field, cleared it or left it alone. Results that
 * cannot be scored end with no score, not the stale -1. The cases cover the embedded
 * REFERENCE_DATA, reference values that cannot produce a score, and a run whose bench_version
 * differs from the table's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "score/reference_data.h"
#include "score/scores.h"

namespace quorvalen {
namespace {

using RunRecord = quorvalen::Run;

CoreResult result(const char* core, const char* unit, double median, bool higher_is_better = true) {
  CoreResult r;
  r.core = core;
  r.unit = unit;
  r.median = median;
  r.higher_is_better = higher_is_better;
  r.score = -1.0;  // a stale value every scoring must overwrite
  return r;
}

TEST(ScoreResults, AgainstTheEmbeddedReferences) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    CoreResult r;
    std::optional<double> score;
  };
  // Latency results pass higher_is_better as false. Core names must match exactly: the upper-case
  // copy of a scoring latency core gets no score. Medians of zero, below zero or NaN get no score
  // either.
  const Case cases[] = {
      {result("cpu_mem_lat_1t", "ns", 55, false), 2.0},
      {result("cpu_mem_lat_1t_ccd1", "ns", 55, false), 2.0},
      {result("cpu_int_scalar_1t_p-kerne", "ops_s", 6.6e8), 2.0},
      {result("ssd_seq_read_d2", "bytes_s", 3.3e9), 0.5},
      {result("gpu_fp32_fma_g1", "flops_s", 3.4e13), 1.0},
      {result("gpu_link_d2h", "bytes_s", 2.8e10), 1.0},
      {result("cpu_int_scalar_1t", "bytes_s", 6.6e8), std::nullopt},
      {result("gpu_q4_matvec", "bytes_s", 1e11), std::nullopt},
      {result("ssd_rand4k_qd32", "iops", 1e5), std::nullopt},
      {result("not_in_table", "ops_s", 1e5), std::nullopt},
      {result("CPU_MEM_LAT_1T", "ns", 55, false), std::nullopt},
      {result("cpu_branch_1t", "ops_s", 0), std::nullopt},
      {result("cpu_branch_1t", "ops_s", -5), std::nullopt},
      {result("cpu_branch_1t", "ops_s", nan), std::nullopt},
  };
  RunRecord run;
  for (const Case& c : cases) run.results.push_back(c.r);
  score_results(run, REFERENCE_DATA());
  // Results are matched by index, which relies on score_results keeping the order of run.results.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::optional<double>& score = run.results[i].score;
    // ASSERT stops at the first mismatch in presence, so the dereference below runs only when both
    // sides hold a value.
    ASSERT_EQ(score.has_value(), cases[i].score.has_value()) << cases[i].r.core;
    if (score) {
      EXPECT_DOUBLE_EQ(*score, *cases[i].score) << cases[i].r.core;
    }
  }
}

// Table and run both carry version 23, so only the reference values decide. A reference of zero,
// below zero or infinity gives no score even for a positive median.
TEST(ScoreResults, RejectsReferencesThatCannotScore) {
  Referenz table;
  table.bench_version = 23;
  table.cores["zero"] = {"ops_s", 0.0};
  table.cores["negative"] = {"ops_s", -1.0};
  table.cores["infinite"] = {"ops_s", std::numeric_limits<double>::infinity()};
  RunRecord run;
  run.bench_version = 23;
  for (const char* core : {"zero", "negative", "infinite"}) run.results.push_back(result(core, "ops_s", 5));
  score_results(run, table);
  for (const CoreResult& r : run.results) EXPECT_FALSE(r.score) << r.core;
}

// A run from version 22 scored against the embedded table is left untouched: the stale -1 survives
// instead of being cleared.
TEST(ScoreResults, OtherProcedureVersionKeepsEveryScore) {
  RunRecord run;
  run.bench_version = 22;
  run.results.push_back(result("cpu_mem_lat_1t", "ns", 55, false));
  score_results(run, REFERENCE_DATA());
  EXPECT_EQ(run.results[0].score, -1.0);
}

}  // namespace
}  // namespace quorvalen
