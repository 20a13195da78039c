/*
 * Checks how device codes are derived: device_of_metric works from a metric name, gpu_device_code
 * from the detected cards, and drive_code from a drive's position and system flag.
 */
#include <gtest/gtest.h>

#include "bench/device_codes.h"

namespace quorvalen {
namespace {

TEST(DeviceOfMetric, TakesTheDeviceFromNameAndLabel) {
  struct Case {
    const char* core;
    const char* code;
  };
  // The part before the first underscore names the device. Only g and d labels add to it, and only
  // outside cpu metrics: cpu_branch_1t_d3 stays "cpu", while ssd_seq_read_d2 becomes "ssd_d2".
  for (Case c : {Case{"cpu_int_scalar_1t_ccd0", "cpu"}, Case{"cpu_mem_lat_nt", "cpu"}, Case{"ssd_seq_read", "ssd"},
                 Case{"ssd_seq_read_d2", "ssd_d2"}, Case{"gpu_fp32_fma_g1", "gpu_g1"}, Case{"gpu_link_d2h", "gpu"},
                 Case{"cpu_branch_1t_d3", "cpu"}, Case{"nounderscore", "nounderscore"}}) {
    EXPECT_EQ(device_of_metric(c.core), c.code) << c.core;
  }
}

// Sets only the three fields these cases vary.
Gpu card(bool measured, std::optional<std::string> suffix, bool ignored = false) {
  Gpu g;
  g.measured = measured;
  g.ignored = ignored;
  g.suffix = std::move(suffix);
  return g;
}

TEST(GpuDeviceCode, NamesOnlyCardsThatResultsCanCarry) {
  // A valid suffix is appended to "gpu", and an empty suffix gives plain "gpu".
  EXPECT_EQ(gpu_device_code({card(true, "_g2")}, 0), "gpu_g2");
  EXPECT_EQ(gpu_device_code({card(true, "")}, 0), "gpu");
  EXPECT_EQ(gpu_device_code({card(true, std::nullopt), card(false, std::nullopt)}, 0), "gpu");
  // Without a suffix, "gpu" comes back only while a single card is measured. Two measured cards,
  // an ignored card, a malformed suffix or an index past the list all give "".
  EXPECT_EQ(gpu_device_code({card(true, std::nullopt), card(true, std::nullopt)}, 0), "");
  EXPECT_EQ(gpu_device_code({card(true, std::nullopt, true)}, 0), "");
  EXPECT_EQ(gpu_device_code({card(true, "_g")}, 0), "");
  EXPECT_EQ(gpu_device_code({card(true, "_gx1")}, 0), "");
  EXPECT_EQ(gpu_device_code({card(true, "_g1")}, 1), "");
}

TEST(DriveCode, SystemDriveIsSsdOthersCarryTheirPosition) {
  EXPECT_EQ(drive_code(0, true), "ssd");
  EXPECT_EQ(drive_code(3, false), "ssd_d3");
}

}  // namespace
}  // namespace quorvalen
