/*
 * Checks the procedure description whose length and text vary with the priority class, the FNV-1a
 * 64-bit hash, and that record_workload_hash writes the hash into a run as text.
 */
#include "bench/workload_hash.h"

#include <gtest/gtest.h>

#include <memory>

#include "diagnostics/priority_guard.h"

namespace quorvalen {
namespace {

TEST(WorkloadHash, DescriptionLengthFollowsThePriorityClass) {
  EXPECT_EQ(procedure_description(PRIORITY_HIGH).size(), 2564u);
  EXPECT_EQ(procedure_description(2).size(), 2572u);  // below_normal
  EXPECT_EQ(procedure_description(0), procedure_description(PRIORITY_HIGH));
  EXPECT_NE(procedure_description(3).find("|prioritaet=normal||cpu["), std::string::npos);
}

TEST(WorkloadHash, Fnv1a64) {
  // The empty string hashes to the FNV-1a 64-bit offset basis.
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
}

TEST(WorkloadHash, RecordedAsSixteenLowerCaseHexDigits) {
  auto run = std::make_unique<quorvalen::Run>();
  // An earlier value is overwritten, not kept.
  run->integrity.workload_hash = "alt";
  GRANTED_PRIORITY.store(PRIORITY_HIGH);
  record_workload_hash(*run);
  ASSERT_TRUE(run->integrity.workload_hash.has_value());
  EXPECT_EQ(*run->integrity.workload_hash, "3fc862ba913bb2aa");
  // GRANTED_PRIORITY is process-wide, so it goes back to 0 for later tests.
  GRANTED_PRIORITY.store(0);
}

}  // namespace
}  // namespace quorvalen
