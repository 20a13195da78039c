/*
 * These tests load the fake NVML from its built variants (full, sparse, and one whose init fails)
 * through open_nvidia_part. Opening reads fixed properties once per device: name, threshold, max
 * clock and offset. sample_nvml_device reads the changing values, marking each failed call with
 * its return code, or with "fehlt" where the entry point is absent. close_nvidia_part shuts the
 * library down unless it is told to keep it loaded.
 */
#include "telemetry/nvml_source.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace quorvalen {
namespace {

template <class F>
F fake_control(const char* library, const char* name) {
  // RTLD_NOLOAD only finds a library that open_nvidia_part has already loaded, so this never loads
  // a second copy with its own counters; if nothing is loaded it returns nullptr.
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

TEST(NvmlSource, OpeningReadsFixedPropertiesOfEveryDevice) {
  auto part = open_nvidia_part(FAKE_NVML_FULL_PATH);
  ASSERT_TRUE(part);
  ASSERT_EQ(part->devices.size(), 2u);
  const NvmlDevice& named = part->devices[0];
  EXPECT_EQ(named.name, "NVIDIA GeForce RTX 4070");
  EXPECT_EQ(named.temp_threshold_c, 83);
  EXPECT_FALSE(named.threshold_failure);
  EXPECT_EQ(named.max_clock_mhz, 3105);
  EXPECT_EQ(named.clock_offset_mhz, 150);

  const NvmlDevice& failing = part->devices[1];
  // A failed name call gives an empty name rather than no device.
  EXPECT_EQ(failing.name, "");  // name call failed
  EXPECT_FALSE(failing.temp_threshold_c);
  // The threshold failure is kept as the call's return code written as text.
  EXPECT_EQ(failing.threshold_failure, "3");
  EXPECT_FALSE(failing.max_clock_mhz);     // reported 0
  // For the nameless device the offsets record call returns 3, so the VF offset of 7 is used
  // instead.
  EXPECT_EQ(failing.clock_offset_mhz, 7);  // offsets record failed: the VF offset stands in
  close_nvidia_part(*part);
}

TEST(NvmlSource, ReadingsCarryValuesAndMarkersOfFailedCalls) {
  auto part = open_nvidia_part(FAKE_NVML_FULL_PATH);
  ASSERT_TRUE(part);
  auto readings = sample_nvml_device(*part);
  ASSERT_EQ(readings.size(), 2u);

  const TelemetrySample& a = readings[0];
  EXPECT_EQ(a.clock_mhz, 2505);
  EXPECT_EQ(a.temp_c, 66);
  // Power arrives in milliwatts: 123456 / 1000 = 123.456 W.
  EXPECT_DOUBLE_EQ(*a.power_w, 123.456);
  EXPECT_EQ(a.power_limit_w, 200);
  // The full library also exports the older throttle entry point with a fixed mask, so names that
  // match the device's 0x84 show the newer entry point was read.
  EXPECT_EQ(a.throttle, (std::vector<std::string>{"power_limit"}));  // 0x84: one name, newer entry point
  EXPECT_TRUE(a.missing.empty());
  EXPECT_EQ(a.temp_threshold_c, 83);
  EXPECT_EQ(a.max_clock_mhz, 3105);
  EXPECT_EQ(a.clock_offset_mhz, 150);
  EXPECT_EQ(a.device, "NVIDIA GeForce RTX 4070");
  EXPECT_EQ(a.source, "nvml");
  EXPECT_EQ(a.vendor, "nvidia");
  EXPECT_FALSE(a.clock_measured_mhz);

  const TelemetrySample& b = readings[1];
  EXPECT_FALSE(b.clock_mhz);
  EXPECT_TRUE(b.throttle.empty());  // 0x1 names nothing
  // Only the calls that failed are listed, clock and threshold both with code 3; temperature and
  // power succeeded for this device.
  EXPECT_EQ(b.missing, (std::vector<MissingValue>{{"clock", "3"}, {"temp_threshold", "3"}}));
  EXPECT_EQ(b.device, "");
  close_nvidia_part(*part);
}

TEST(NvmlSource, OlderDriverWithoutOptionalEntryPoints) {
  auto part = open_nvidia_part(FAKE_NVML_SPARSE_PATH);
  ASSERT_TRUE(part);
  ASSERT_EQ(part->devices.size(), 1u);
  // The sparse library lacks the threshold entry point, so the marker is "fehlt" rather than a
  // code.
  EXPECT_EQ(part->devices[0].threshold_failure, "fehlt");
  EXPECT_EQ(part->devices[0].clock_offset_mhz, -50);
  auto readings = sample_nvml_device(*part);
  ASSERT_EQ(readings.size(), 1u);
  // Without the newer entry point, the older one returns the device's own 0x84 here.
  EXPECT_EQ(readings[0].throttle, (std::vector<std::string>{"power_limit"}));  // former name still read
  EXPECT_EQ(readings[0].missing,
            (std::vector<MissingValue>{{"power", "fehlt"}, {"power_limit", "fehlt"}, {"temp_threshold", "fehlt"}}));
  close_nvidia_part(*part);
}

TEST(NvmlSource, AbsentWhenTheLibraryIsMissingOrDoesNotStart) {
  EXPECT_FALSE(open_nvidia_part("/nonexistent/libnvidia-ml.so.1"));
  // A library that loads but fails to initialise counts as absent, the same as a missing file.
  EXPECT_FALSE(open_nvidia_part(FAKE_NVML_INIT_FAILS_PATH));
}

TEST(NvmlSource, ClosingShutsDownUnlessTheLibraryMustStay) {
  auto part = open_nvidia_part(FAKE_NVML_SPARSE_PATH);
  ASSERT_TRUE(part);
  // The shutdown counter lives inside the loaded fake, so it is read through the handle that
  // opening loaded.
  auto shutdowns = fake_control<int (*)()>(FAKE_NVML_SPARSE_PATH, "fake_nvml_shutdowns");
  ASSERT_NE(shutdowns, nullptr);
  int before = shutdowns();
  close_nvidia_part(*part, /*keep_loaded=*/true);
  EXPECT_EQ(shutdowns(), before);

  part = open_nvidia_part(FAKE_NVML_SPARSE_PATH);
  ASSERT_TRUE(part);
  close_nvidia_part(*part);
  EXPECT_EQ(shutdowns(), before + 1);
}

TEST(NvmlSource, ThrottleMaskNames) {
  const std::pair<unsigned long long, std::vector<std::string>> cases[] = {
      {0x84, {"power_limit"}},
      {0x1, {}},
      {0x1FE, {"power_limit", "thermal", "hw_slowdown", "app_clocks", "sync_boost", "display_clocks"}},
      {0x60, {"thermal"}},
  };
  // A bit can map to no name (0x1), and several bits can share one name that appears once (0x60,
  // 0x84).
  for (const auto& [mask, names] : cases) EXPECT_EQ(nvml_throttle_names(mask), names) << mask;
}

}  // namespace
}  // namespace quorvalen
