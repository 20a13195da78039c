/*
 * Tests the q4 matrix-vector kernel's host-side parts. These are the matrix geometry derived from
 * binding limits and workgroup size, the generated data words, and the per-row comparison of a
 * card's result with a CPU reference, whose mismatch text is checked in full.
 */
#include <gtest/gtest.h>

#include <bit>

#include "bench/gpu/q4.h"

namespace quorvalen {
namespace {

// The buffer and binding limits are both set to the same bound, and the workgroup count per
// dimension defaults to 65535.
WGPULimits limits(uint64_t bound, uint32_t groups = 65535) {
  WGPULimits l{};
  l.maxStorageBufferBindingSize = bound;
  l.maxBufferSize = bound;
  l.maxComputeWorkgroupsPerDimension = groups;
  return l;
}

TEST(Q4Geometry, RowsShrinkUntilTheMatrixFitsOneBinding) {
  // With a 128 MiB bound and workgroups of 256, the matrix gets 28672 rows in 448 workgroups. That
  // is 64 rows per workgroup and 114688 threads, four per row.
  auto g = q4_geometry(256, limits(134217728));
  ASSERT_TRUE(g.ok()) << g.fehler();
  EXPECT_EQ(g->rows, 28672u);
  EXPECT_EQ(g->data_bytes, 132153344u);
  EXPECT_EQ(g->data_bytes / 1024, 129056u);
  EXPECT_EQ(g->workgroups, 448u);
  EXPECT_EQ(g->workgroups * 256, 114688u);
  EXPECT_EQ(g->threads_per_row_group, 16u);

  // With workgroups of 32, each workgroup covers 8 rows, and the row count comes from 57344
  // reduced in steps of 512 until the data fits.
  auto small_groups = q4_geometry(32, limits(134217728));
  ASSERT_TRUE(small_groups.ok());
  EXPECT_EQ(small_groups->rows_per_workgroup, 8u);
  EXPECT_EQ(small_groups->rows % 8, 0u);
  EXPECT_EQ((57344 - small_groups->rows) % 512, 0u);  // shrinks in steps of 512

  // A 64 MiB bound is refused outright.
  auto too_small = q4_geometry(256, limits(67108864));
  ASSERT_FALSE(too_small.ok());
  EXPECT_EQ(too_small.fehler(),
            "die Karte bindet hoechstens 64 MB an einen Speicherpuffer; unter 64 MB Gewichten waere gemessen, wie "
            "schnell ihr Cache ist, und nicht ihr Speicher");
}

TEST(Q4Data, ScalesAreOneToTwoAndInputsStayWithinMinusOneToOne) {
  const uint32_t rows = 8;
  // For eight rows, the words from index 8192 to 9215 are scales and the words from 9216 on are
  // inputs. The loop below checks 8192 input words read as floats.
  for (uint64_t i = rows * 1024; i < rows * 1152; ++i) EXPECT_EQ(q4_data_word(i, rows) & 0x3C003C00u, 0x3C003C00u) << i;
  for (uint64_t i = rows * 1152; i < rows * 1152 + 8192; ++i) {
    float x = std::bit_cast<float>(q4_data_word(i, rows));
    ASSERT_GE(x, -1.0f);
    ASSERT_LT(x, 1.0f);
  }
}

TEST(Q4Check, ARowOffByOnePercentOfItsMagnitudeFails) {
  Q4Reference r = q4_reference_row(8, 0);
  ASSERT_GT(r.magnitude, 0);
  EXPECT_EQ(q4_row_mismatch(0, static_cast<float>(r.value), r), "");
  // Shifting the value by 1% of the row magnitude is enough to fail, and the deviation is printed
  // relative to the magnitude.
  const float off = static_cast<float>(r.value + 0.01 * r.magnitude);
  std::string text = q4_row_mismatch(0, off, r);
  EXPECT_EQ(text.rfind("die Karte rechnet die Zeile 0 anders als die CPU (", 0), 0u) << text;
  EXPECT_NE(text.find(", Abweichung 1.0e-2 der Betragssumme) - ohne richtige Rechnung keine Zahl"), std::string::npos)
      << text;
  EXPECT_NE(q4_row_mismatch(3, std::numeric_limits<float>::quiet_NaN(), r), "");
}

// The whole text, also for the values that are no number at all (spelled as in every other text).
TEST(Q4Check, MismatchTextNamesTheCardValueTheReferenceAndTheDeviation) {
  // Value 2.5 and magnitude 10, so a card value of 2.75 deviates by 0.25 / 10 = 2.5e-2. NaN loses
  // its sign in the text, while negative infinity keeps its sign as a value but its deviation
  // prints as inf.
  const Q4Reference r{2.5, 10.0};
  struct Case {
    float card_value;
    const char* numbers;
  } cases[] = {
      {2.75f, "2.75 statt 2.5, Abweichung 2.5e-2"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN statt 2.5, Abweichung NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN statt 2.5, Abweichung NaN"},
      {std::numeric_limits<float>::infinity(), "inf statt 2.5, Abweichung inf"},
      {-std::numeric_limits<float>::infinity(), "-inf statt 2.5, Abweichung inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(q4_row_mismatch(3, c.card_value, r), std::string("die Karte rechnet die Zeile 3 anders als die CPU (") +
                                                       c.numbers +
                                                       " der Betragssumme) - ohne richtige Rechnung keine Zahl");
  }
}

}  // namespace
}  // namespace quorvalen
