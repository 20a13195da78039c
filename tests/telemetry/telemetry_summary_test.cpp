/*
 * Tests how per-second telemetry samples are reduced to summaries. series_of takes one optional
 * field from each sample and yields start, middle, end, minimum and maximum in sampling order.
 * summarize_samples turns one device's samples into a TelemetrySource with threshold, limit, rated
 * clock and throttle counts. summarize_telemetry combines processor samples and per-device series
 * into a Telemetry with availability codes, a sample count and an incomplete flag. The helpers set
 * only the fields a test needs and leave all others absent.
 */
#include "telemetry/telemetry_summary.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

// Sample with only a temperature. nullopt gives a sample without the quantity.
TelemetrySample with_temp(std::optional<double> temp) {
  TelemetrySample s;
  s.temp_c = temp;
  return s;
}

std::vector<TelemetrySample> temps(std::initializer_list<double> values) {
  std::vector<TelemetrySample> samples;
  for (double v : values) samples.push_back(with_temp(v));
  return samples;
}

struct SeriesCase {
  std::vector<double> values;
  double start, mid, end, min, max;
};

TEST(TelemetrySeries, StartMidEndMinMaxFollowSamplingOrder) {
  // mid is the value at index n/2 of the present values. For {5, 1, 9, 7} that is index 2, value
  // 9.
  const SeriesCase cases[] = {
      {{42}, 42, 42, 42, 42, 42},
      {{10, 20}, 10, 20, 20, 10, 20},  // mid is v[n/2], not a median
      {{10, 30, 20}, 10, 30, 20, 10, 30},
      {{5, 1, 9, 7}, 5, 9, 7, 1, 9},
  };
  for (const SeriesCase& c : cases) {
    std::vector<TelemetrySample> samples;
    for (double v : c.values) samples.push_back(with_temp(v));
    auto series = series_of(samples, &TelemetrySample::temp_c);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->start, c.start);
    EXPECT_EQ(series->mid, c.mid);
    EXPECT_EQ(series->end, c.end);
    EXPECT_EQ(series->min, c.min);
    EXPECT_EQ(series->max, c.max);
    // series_of leaves limit empty. In these tests the power limit is filled only through
    // summarize_samples.
    EXPECT_FALSE(series->limit);
  }
}

TEST(TelemetrySeries, SkipsSamplesWithoutTheQuantityAndIsAbsentWithoutAny) {
  // Absent samples are dropped before positions are taken. The present values are 50 and 60, so
  // start is 50 and mid, at index 1, is 60.
  std::vector<TelemetrySample> samples{with_temp(std::nullopt), with_temp(50), with_temp(std::nullopt), with_temp(60)};
  auto series = series_of(samples, &TelemetrySample::temp_c);
  ASSERT_TRUE(series);
  EXPECT_EQ(series->start, 50);
  EXPECT_EQ(series->mid, 60);
  // No present value, or no sample at all, gives no series.
  EXPECT_FALSE(series_of({with_temp(std::nullopt)}, &TelemetrySample::temp_c));
  EXPECT_FALSE(series_of({}, &TelemetrySample::temp_c));
}

TEST(TelemetrySummary, SecondsAboveThresholdCountAtLeastTheThreshold) {
  auto samples = temps({82, 83, 84});
  samples.push_back(with_temp(std::nullopt));  // no temperature: never counted
  // The threshold is set in only one sample and still applies to the whole source.
  samples[1].temp_threshold_c = 83;
  TelemetrySource source = summarize_samples(samples);
  EXPECT_EQ(source.temp_threshold_c, 83);
  // 83 and 84 are at or above 83 and count. 82 and the sample without a temperature do not, which
  // gives 2.
  EXPECT_EQ(source.seconds_above_temp_threshold, 2u);

  // Without any threshold the count is absent, not zero.
  EXPECT_FALSE(summarize_samples(temps({90, 95})).seconds_above_temp_threshold);
}

TEST(TelemetrySummary, PowerLimitAndFirstPresentFields) {
  std::vector<TelemetrySample> samples(3);
  samples[0].power_w = 100;
  samples[1].power_w = 120;
  // The first power limit present, 200 from sample 1, is kept and the later 250 is ignored. Device
  // and source likewise come from the first sample that has them.
  samples[1].power_limit_w = 200;
  samples[1].device = "Karte";
  samples[2].power_limit_w = 250;
  samples[2].source = "nvml";
  samples[2].max_clock_mhz = 2999.5;  // halves round away from zero
  samples[2].clock_offset_mhz = -20;
  TelemetrySource source = summarize_samples(samples);
  ASSERT_TRUE(source.power_w);
  EXPECT_EQ(source.power_w->limit, 200);
  EXPECT_EQ(source.device, "Karte");
  EXPECT_EQ(source.source, "nvml");
  // 2999.5 becomes the whole number 3000.
  EXPECT_EQ(source.rated_clock_mhz, 3000u);
  EXPECT_EQ(source.clock_offset_mhz, -20);

  samples[1].power_limit_w.reset();
  samples[2].power_limit_w.reset();
  // With no limit in any sample, the power series still exists but its limit is empty.
  EXPECT_FALSE(summarize_samples(samples).power_w->limit);
}

TEST(TelemetrySummary, RatedClockIgnoresZeroAndClampsHugeValues) {
  std::vector<TelemetrySample> samples(1);
  samples[0].max_clock_mhz = 0;
  // A zero maximum clock counts as no rated clock.
  EXPECT_FALSE(summarize_samples(samples).rated_clock_mhz);
  samples[0].max_clock_mhz = 1e12;
  // Values beyond the 32-bit unsigned range are clamped to its maximum.
  EXPECT_EQ(summarize_samples(samples).rated_clock_mhz, 4294967295u);
}

TEST(TelemetrySummary, ThrottleReasonsCountSamplesInOrderOfFirstAppearance) {
  std::vector<TelemetrySample> samples(30);
  for (auto& s : samples) s.throttle = {"thermal"};
  // Sample 3 names power_limit first, but thermal was already seen in sample 0 and stays first.
  // Each reason counts the samples that name it: thermal 30, power_limit 1.
  samples[3].throttle = {"power_limit", "thermal"};
  TelemetrySource source = summarize_samples(samples);
  ASSERT_EQ(source.throttle_reasons.size(), 2u);
  EXPECT_EQ(source.throttle_reasons[0], (ThrottleReason{"thermal", 30}));
  EXPECT_EQ(source.throttle_reasons[1], (ThrottleReason{"power_limit", 1}));
}

TelemetrySample cpu_sample(std::optional<double> os, std::optional<double> probe, const char* source) {
  TelemetrySample s;
  s.clock_mhz = os;
  s.clock_measured_mhz = probe;
  if (source) s.source = source;
  return s;
}

TEST(TelemetrySummary, ConstantOsClockNeedsEightSamplesOfEach) {
  // Builds n samples whose OS clock stays at 3000 while the probe alternates between 4000 and
  // 2000.
  auto rounds = [](size_t n) {
    std::vector<TelemetrySample> cpu;
    for (size_t i = 0; i < n; ++i) cpu.push_back(cpu_sample(3000, i % 2 ? 2000 : 4000, "ntpower+probe"));
    return cpu;
  };
  // Seven samples are too few to call the OS clock constant, so the source name is kept.
  EXPECT_EQ(summarize_telemetry(rounds(7), {}, true).cpu->source, "ntpower+probe");
  Telemetry eight = summarize_telemetry(rounds(8), {}, true);
  // At eight samples the source is renamed and the code cpu.clock becomes cpu.clock_nominal.
  EXPECT_EQ(eight.cpu->source, "nominal_konstant+probe");
  EXPECT_EQ(eight.available, (std::vector<std::string>{"cpu.clock_nominal", "cpu.clock_measured"}));

  // A probe that moves less than a fifth says nothing about the OS figure.
  auto steady = rounds(8);
  // Every probe value is now 3000, so the constant OS clock is not renamed.
  for (auto& s : steady) s.clock_measured_mhz = 3000;
  EXPECT_EQ(summarize_telemetry(steady, {}, true).cpu->source, "ntpower+probe");
}

TEST(TelemetrySummary, AvailableCodesAndProcessorPresence) {
  struct Case {
    std::vector<TelemetrySample> cpu;
    bool cpu_present;
    std::vector<std::string> available;
  };
  const Case cases[] = {
      {{cpu_sample(3000, 4100, "ntpower+probe")}, true, {"cpu.clock", "cpu.clock_measured"}},
      {{cpu_sample(3000, std::nullopt, "nominal")}, true, {"cpu.clock_nominal"}},
      {{cpu_sample(std::nullopt, 4100, "probe")}, true, {"cpu.clock_measured"}},
      {{cpu_sample(std::nullopt, std::nullopt, nullptr)}, false, {}},
      {{}, false, {}},
  };
  // The source string chooses between cpu.clock and cpu.clock_nominal. A sample with neither clock
  // nor source gives no processor entry, and the sample count equals the number of processor
  // samples given.
  for (const Case& c : cases) {
    Telemetry t = summarize_telemetry(c.cpu, {}, true);
    EXPECT_EQ(t.cpu.has_value(), c.cpu_present);
    EXPECT_EQ(t.available, c.available);
    EXPECT_EQ(t.samples, c.cpu.size());
    EXPECT_FALSE(t.incomplete);
  }
}

TEST(TelemetrySummary, ProcessorTemperatureFromHwmonIsReported) {
  TelemetrySample s = cpu_sample(3000, std::nullopt, "ntpower");
  s.temp_c = 55;
  // A processor temperature adds cpu.temp after the clock code.
  Telemetry t = summarize_telemetry({s}, {}, true);
  EXPECT_EQ(t.available, (std::vector<std::string>{"cpu.clock", "cpu.temp"}));
}

TelemetrySample gpu_reading(const char* vendor, std::optional<double> clock, std::vector<MissingValue> missing) {
  TelemetrySample s;
  if (vendor) s.vendor = vendor;
  s.device = "Karte";
  s.clock_mhz = clock;
  s.missing = std::move(missing);
  return s;
}

TEST(TelemetrySummary, DeviceNotesKeepOnlyKeysMissingInEverySample) {
  // For nv, power and power_limit are missing in both samples, while temp is missing in only one
  // and is dropped. The reason for power_limit is the first sample's 'fehlt', not '999'.
  std::vector<DeviceSeries> gpu{
      {"nv",
       {gpu_reading("nvidia", 1500, {{"power", "fehlt"}, {"power_limit", "fehlt"}, {"temp", "3"}}),
        gpu_reading("nvidia", 1600, {{"power", "fehlt"}, {"power_limit", "999"}})}},
      {"amd",
       {gpu_reading("amd", std::nullopt, {{"hwmon", "fehlt"}, {"dpm", "leer"}}),
        gpu_reading("amd", std::nullopt, {{"hwmon", "fehlt"}, {"dpm", "leer"}})}},
      {"?", {gpu_reading(nullptr, std::nullopt, {{"temp", "leer"}})}},
  };
  // With no processor samples the count is 0. Passing false as the third argument is the case
  // where incomplete is set.
  Telemetry t = summarize_telemetry({}, gpu, false);
  ASSERT_EQ(t.gpu.size(), 1u);  // cards without any value are dropped
  // The device with values keeps its common missing keys as a no_value code. Devices with no value
  // give no_source codes and are dropped from gpu, and an absent vendor is written as '?'.
  EXPECT_EQ(t.available,
            (std::vector<std::string>{"gpu.clock", "gpu.no_value:nvidia:power=fehlt;power_limit=fehlt",
                                      "gpu.no_source:amd:hwmon=fehlt;dpm=leer", "gpu.no_source:?:temp=leer"}));
  EXPECT_TRUE(t.incomplete);
  EXPECT_EQ(t.samples, 0u);
}

TEST(TelemetrySummary, GpuCodesFollowTheFixedOrder) {
  TelemetrySample a = gpu_reading("nvidia", std::nullopt, {});
  a.power_w = 100;
  a.throttle = {"thermal"};
  TelemetrySample b = gpu_reading("nvidia", 1000, {});
  b.temp_c = 60;
  b.device = "Zweite";
  // Codes come in the fixed order clock, temp, power, throttle, each once, whichever card or
  // sample has the value.
  Telemetry t = summarize_telemetry({}, {{"Karte", {a}}, {"Zweite", {b}}}, true);
  EXPECT_EQ(t.available, (std::vector<std::string>{"gpu.clock", "gpu.temp", "gpu.power", "gpu.throttle"}));
}

}  // namespace
}  // namespace quorvalen
