/*
 * These tests cover the pure helpers of the clock probe. They convert a timed instruction chain to
 * MHz, apply the plausibility window and the 5 % agreement rule between the two chains, and check
 * that pinning refuses processor numbers above 63. The pin counters are process-wide, so they are
 * read before the call and compared after it.
 */
#include "telemetry/clock_probe.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

TEST(ClockProbe, TimingsBelowAMicrosecondAreInvalid) {
  // 999 is below the 1000 floor, so there is no value. At exactly 1000, 200000 cycles give 200000
  // MHz: the plausibility range is a separate check.
  EXPECT_FALSE(chain_mhz(200000, 999));
  EXPECT_EQ(chain_mhz(200000, 1000), 200000.0);
  EXPECT_EQ(chain_mhz(200000, 50000), 4000.0);
  EXPECT_EQ(chain_mhz(204000, 51000), 4000.0);  // the multiplication chain counts three cycles each
}

TEST(ClockProbe, ResultRangeAndAgreementOfTheTwoChains) {
  const std::pair<double, bool> range[] = {{150, false}, {200, true}, {12000, true}, {13000, false}};
  for (const auto& [mhz, kept] : range) EXPECT_EQ(probe_mhz_plausible(mhz), kept) << mhz;

  // 5 % of the smaller estimate, 4000, is 200, so 4200 passes and 4201 fails; the order of the
  // arguments does not matter.
  EXPECT_TRUE(estimates_agree(4000, 4200));  // exactly 5 %
  EXPECT_FALSE(estimates_agree(4000, 4201));
  EXPECT_TRUE(estimates_agree(4200, 4000));
  EXPECT_FALSE(estimates_agree(std::nullopt, 4000));
  EXPECT_FALSE(estimates_agree(4000, std::nullopt));
}

TEST(ClockProbe, ProcessorNumbersAbove63AreNeverBoundAndCountAsMiss) {
  uint64_t hits = PROBE_PIN_HITS.load(), misses = PROBE_PIN_MISSES.load();
  // CPU 64 is refused before any binding, so the probe gives no value, only the miss counter
  // rises, and the hit counter stays unchanged.
  EXPECT_FALSE(probe_clock_on_cpu(ProbeTarget{0, 64}));
  EXPECT_EQ(PROBE_PIN_HITS.load(), hits);
  EXPECT_EQ(PROBE_PIN_MISSES.load(), misses + 1);
}

}  // namespace
}  // namespace quorvalen
