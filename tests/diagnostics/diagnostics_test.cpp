/*
 * Tests the global diagnostics collector and the seconds-to-milliseconds rule it uses for
 * calibrations. Notes accumulate until take() returns them and empties the collector. The fixture
 * therefore calls take() before and after each test so that no notes carry over.
 */
#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvalen {
namespace {

class DiagnosticsCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override { DIAGNOSTICS.take(); }
  void TearDown() override { DIAGNOSTICS.take(); }
};

TEST(DispatchMs, RoundsHalfAwayFromZeroAndClamps) {
  struct Case {
    double seconds;
    std::uint32_t ms;
  };
  // 0.0005 s is 0.5 ms and rounds up to 1. Negative, infinite and NaN inputs give 0. 5,000,000 s
  // is 5e9 ms and is clamped to the largest uint32.
  const Case cases[] = {
      {0.0012345, 1},    {0.0005, 1},
      {0.00049, 0},      {0.0, 0},
      {-1.0, 0},         {std::numeric_limits<double>::infinity(), 0},
      {std::nan(""), 0}, {5'000'000.0, 4'294'967'295u},
      {2.5, 2500},
  };
  for (const Case& c : cases) EXPECT_EQ(dispatch_ms_from_seconds(c.seconds), c.ms) << c.seconds;
}

TEST_F(DiagnosticsCollectorTest, AbsentUntilTheFirstNoteAndAfterTaking) {
  EXPECT_FALSE(DIAGNOSTICS.take().has_value());
  note_dropped_core("cpu_mem_lat_nt", "zu wenig Speicher");
  auto taken = DIAGNOSTICS.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(taken->backend.has_value());
  EXPECT_EQ(taken->dropped, (std::vector<DroppedCore>{{"cpu_mem_lat_nt", "zu wenig Speicher"}}));
  // After one take, the next returns nothing until something new is noted.
  EXPECT_FALSE(DIAGNOSTICS.take().has_value());
}

TEST_F(DiagnosticsCollectorTest, CalibrationsGoToTheirCardInFirstNotedOrder) {
  // Calibrations are grouped by card index in the order each card was first noted. Seconds become
  // milliseconds by the same rounding: 0.002 gives 2, 0.0005 gives 1 and 0.00049 gives 0.
  note_calibration(0, "gpu_fp32", 0.002, 4, "dispatch");
  note_calibration(1, "gpu_mem_g1", 0.0005, 2, "wiederholungen");
  note_calibration(0, "gpu_atomic", 0.00049, 1, "unteilbar");
  auto taken = DIAGNOSTICS.take();
  ASSERT_TRUE(taken.has_value());
  ASSERT_EQ(taken->gpu.size(), 2u);
  EXPECT_EQ(taken->gpu[0].index, 0u);
  EXPECT_EQ(taken->gpu[0].calibration,
            (std::vector<Calibration>{{"gpu_fp32", 2, 4, "dispatch"}, {"gpu_atomic", 0, 1, "unteilbar"}}));
  EXPECT_EQ(taken->gpu[1].index, 1u);
  EXPECT_EQ(taken->gpu[1].calibration, (std::vector<Calibration>{{"gpu_mem_g1", 1, 2, "wiederholungen"}}));
}

TEST_F(DiagnosticsCollectorTest, TextsAreCleanedAndDetailsJoined) {
  note_dropped_core("cpu_compress\n_1t", "Datei /tmp/x fehlt");
  note_diagnostic_text({"ziel_fps", "ziel_ms"}, "_g1", "device_lost", std::string("x"));
  note_diagnostic_text({"jet_fps"}, "", "first_frame_slow", std::string());
  note_diagnostic_text({"jet_fps"}, "", "no_timestamps", std::nullopt);
  note_diagnostic_text({}, "_g1", "leer", std::string("nichts"));
  auto taken = DIAGNOSTICS.take();
  ASSERT_TRUE(taken.has_value());
  // The newline in the core name becomes a space, and the reason holding a path is cut to its
  // first word plus an ellipsis. Each core in a list gets the suffix and the detail joined after
  // ": ". An empty or missing detail leaves the bare code, and an empty core list adds nothing.
  EXPECT_EQ(taken->dropped, (std::vector<DroppedCore>{
                                {"cpu_compress _1t", "Datei\u2026"},
                                {"ziel_fps_g1", "device_lost: x"},
                                {"ziel_ms_g1", "device_lost: x"},
                                {"jet_fps", "first_frame_slow"},
                                {"jet_fps", "no_timestamps"},
                            }));
}

}  // namespace
}  // namespace quorvalen
