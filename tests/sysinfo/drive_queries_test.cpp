#include "sysinfo/drive_queries.h"

#include <gtest/gtest.h>

#include "fixture_machines.h"

namespace quorvalen {
namespace {

const std::filesystem::path LAPTOP = fixtures::DATA / "laptop";

TEST(DriveQueries, NumbersNameTheSortedRealDisks) {
  EXPECT_EQ(block_device_name(0, LAPTOP), "nvme0n1");
  EXPECT_EQ(block_device_name(1, LAPTOP), "sda");
  EXPECT_FALSE(block_device_name(2, LAPTOP).has_value());  // zram and the LVM and LUKS devices are no disks
}

TEST(DriveQueries, TemperatureAndEndpointReadNow) {
  auto temperature = read_drive_temperature(0, LAPTOP);
  ASSERT_TRUE(temperature.has_value());
  EXPECT_EQ(temperature->current, 38);
  EXPECT_FALSE(read_drive_temperature(1, LAPTOP).has_value());

  auto endpoint = drive_pcie_endpoint(0, LAPTOP);
  ASSERT_TRUE(endpoint.has_value());
  EXPECT_EQ(endpoint->instance_id, "0000:04:00.0");
  EXPECT_EQ(endpoint->link_speed, 3u);
  EXPECT_EQ(endpoint->max_link_width, 4u);
  // A USB stick hangs below a controller without a PCIe link.
  EXPECT_FALSE(drive_pcie_endpoint(1, LAPTOP).has_value());
  EXPECT_FALSE(drive_pcie_endpoint(7, LAPTOP).has_value());
}

}  // namespace
}  // namespace quorvalen
