/*
 * These tests run the Linux readers against fixture trees: the cpufreq clock reader, the hwmon CPU
 * temperature finder and reader, and c_string_field, which turns a fixed C char field into
 * trimmed, valid UTF-8.
 */
#include <gtest/gtest.h>

#include "telemetry/c_string_field.h"
#include "telemetry/linux/cpu_temperature.h"
#include "telemetry/linux/cpufreq.h"

namespace quorvalen {
namespace {

const std::string DATA = QUORVALEN_TEST_DATA_DIR;

TEST(CpuFreq, ChoosesTheTargetOrTheFastestProcessor) {
  struct Case {
    std::optional<uint32_t> cpu;
    std::optional<CpuFreqReading> expected;
  };
  // A reading holds current, max and limit MHz. A target chooses one processor; without one, or
  // with an index beyond the processors present, the reader takes the fastest.
  const Case cases[] = {
      {0u, CpuFreqReading{2000, 3000, 3500}},  // base_frequency is the nominal clock
      {1u, CpuFreqReading{3000, 3000, 3000}},
      {std::nullopt, CpuFreqReading{3000, 4500, 4500}},  // tie with cpu1: the later one
      {99u, CpuFreqReading{3000, 4500, 4500}},           // beyond the count: the fastest
      {3u, std::nullopt},                                // no cpufreq: no current clock
  };
  for (const Case& c : cases) {
    auto reading = read_cpu_mhz_cpufreq(c.cpu, DATA + "/cpu");
    ASSERT_EQ(reading.has_value(), c.expected.has_value());
    if (!reading) continue;
    EXPECT_EQ(reading->current_mhz, c.expected->current_mhz);
    EXPECT_EQ(reading->max_mhz, c.expected->max_mhz);
    EXPECT_EQ(reading->limit_mhz, c.expected->limit_mhz);
  }
  // A root that does not exist gives no reading rather than an error.
  EXPECT_FALSE(read_cpu_mhz_cpufreq(std::nullopt, DATA + "/missing"));
}

TEST(CpuTemperature, PrefersTheDieSensorOfAProcessorDriver) {
  auto sensor = find_cpu_temperature_sensor(DATA + "/hwmon");
  ASSERT_TRUE(sensor);
  EXPECT_EQ(sensor->label, "k10temp Tdie");
  // The die sensor of k10temp is chosen, and its label joins the driver name with the sensor
  // label.
  EXPECT_EQ(read_cpu_temperature(*sensor), 61.0);
}

TEST(CpuTemperature, PackageSensorOutOfRangeGivesNoValue) {
  auto sensor = find_cpu_temperature_sensor(DATA + "/hwmon_hot");
  ASSERT_TRUE(sensor);
  EXPECT_EQ(sensor->label, "coretemp Package id 0");
  // The sensor is still found; only its out-of-range value is refused, so selecting a sensor does
  // not depend on its value.
  EXPECT_FALSE(read_cpu_temperature(*sensor));
  EXPECT_FALSE(find_cpu_temperature_sensor(DATA + "/missing"));
}

TEST(CStringField, StopsAtNulRepairsUtf8AndTrims) {
  const char field[16] = "  GeForce \xC3\xA9\xFF ";
  // Reading stops at the first NUL and trims spaces at both ends. The valid two-byte character is
  // kept, and the stray 0xFF becomes the three-byte replacement character.
  EXPECT_EQ(c_string_field(field, sizeof field), "GeForce \xC3\xA9\xEF\xBF\xBD");
  const char full[4] = {'a', 'b', 'c', 'd'};  // no NUL: the whole field
  EXPECT_EQ(c_string_field(full, sizeof full), "abcd");
  const char overlong[3] = {'\xC0', '\xAF', 0};
  // An overlong two-byte sequence is not accepted, so each of its bytes becomes its own
  // replacement character.
  EXPECT_EQ(c_string_field(overlong, sizeof overlong), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorvalen
