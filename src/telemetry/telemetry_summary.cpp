/*
 * Reduces the sampler's raw readings to the run record's Telemetry summary. summarize_samples
 * makes one device's TelemetrySource from start, middle, end, min and max series, first present
 * fields and counts. summarize_telemetry applies it to the CPU samples and to each GPU series,
 * drops sources with nothing to show, and lists the available quantities. It also adds
 * gpu.no_value or gpu.no_source notes for keys missing in every sample of a card.
 * os_clock_is_constant can relabel the CPU source, which turns its clock entry into the nominal
 * one.
 */
#include "telemetry/telemetry_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "telemetry/amd_source.h"

namespace quorvalen {
namespace {

// The pointer to member picks the field. Samples without it are skipped, so value positions need
// not match sample positions.
std::vector<double> values_of(const std::vector<TelemetrySample>& samples,
                              std::optional<double> TelemetrySample::*quantity) {
  std::vector<double> values;
  for (const TelemetrySample& sample : samples) {
    if (sample.*quantity) values.push_back(*(sample.*quantity));
  }
  return values;
}

// T is given explicitly because the field types differ, for example int32_t for the clock offset.
template <class T, class Field>
std::optional<T> first_present(const std::vector<TelemetrySample>& samples, Field field) {
  for (const TelemetrySample& sample : samples) {
    if (sample.*field) return *(sample.*field);
  }
  return std::nullopt;
}

// Absent, infinite, NaN, zero and negative clocks give nothing. 3499.5 rounds to 3500, and
// anything above the uint32_t range is clamped to 4294967295.
std::optional<uint32_t> rated_clock(std::optional<double> mhz) {
  if (!mhz || !std::isfinite(*mhz) || *mhz <= 0) return std::nullopt;
  double rounded = std::round(*mhz);  // halves away from zero
  return static_cast<uint32_t>(std::min(rounded, 4294967295.0));
}

bool starts_with(const std::optional<std::string>& text, const char* prefix) {
  return text && text->rfind(prefix, 0) == 0;
}

// The OS reports a fixed clock while the probe sees it move by a fifth or more.
bool os_clock_is_constant(const std::vector<TelemetrySample>& cpu) {
  std::vector<double> os = values_of(cpu, &TelemetrySample::clock_mhz);
  std::vector<double> probe = values_of(cpu, &TelemetrySample::clock_measured_mhz);
  // At least eight values of each kind are needed. The `!(x > 0)` form also rejects NaN minima.
  // Example: probe 2000 to 2400 gives 400/2000 = 0.2, which is at least 0.2, and OS 3000 to 3050
  // gives about 0.017, which is at most 0.02, so the result is true.
  if (os.size() < 8 || probe.size() < 8) return false;
  auto [os_min, os_max] = std::minmax_element(os.begin(), os.end());
  auto [probe_min, probe_max] = std::minmax_element(probe.begin(), probe.end());
  if (!(*os_min > 0) || !std::isfinite(*os_max) || !(*probe_min > 0) || !std::isfinite(*probe_max)) return false;
  return (*probe_max - *probe_min) / *probe_min >= 0.2 && (*os_max - *os_min) / *os_min <= 0.02;
}

// The missing keys of every sample of a series, with the marker of their first occurrence.
std::string missing_everywhere(const std::vector<TelemetrySample>& samples) {
  std::vector<MissingValue> keys;
  std::vector<size_t> counts;
  for (const TelemetrySample& sample : samples) {
    std::vector<std::string> seen_here;
    for (const MissingValue& missing : sample.missing) {
      // A key listed twice in one sample counts once. That way the count is the number of samples
      // containing the key.
      if (std::find(seen_here.begin(), seen_here.end(), missing.first) != seen_here.end()) continue;
      seen_here.push_back(missing.first);
      auto known =
          std::find_if(keys.begin(), keys.end(), [&](const MissingValue& k) { return k.first == missing.first; });
      if (known == keys.end()) {
        keys.push_back(missing);
        counts.push_back(1);
      } else {
        ++counts[static_cast<size_t>(known - keys.begin())];
      }
    }
  }
  std::vector<MissingValue> everywhere;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Only keys present in every sample are kept. No samples means no keys, so the result is the
    // empty string.
    if (counts[i] == samples.size()) everywhere.push_back(keys[i]);
  }
  return join_key_values(everywhere);
}

void add_once(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// Only clock, temperature and power make a source count as having values. A limit, threshold or
// throttle reason alone does not.
bool has_value(const TelemetrySource& source) { return source.clock_mhz || source.temp_c || source.power_w; }

}  // namespace

std::optional<Series> series_of(const std::vector<TelemetrySample>& samples,
                                std::optional<double> TelemetrySample::*quantity) {
  std::vector<double> v = values_of(samples, quantity);
  if (v.empty()) return std::nullopt;
  Series series;
  series.start = v.front();
  // mid is the value at index size/2 of the present values: with four values it is the third, not
  // an average.
  series.mid = v[v.size() / 2];
  series.end = v.back();
  for (double x : v) {
    // NaN values stay out of min and max, but start, mid and end can still be NaN.
    if (std::isnan(x)) continue;
    if (!series.min || x < *series.min) series.min = x;
    if (!series.max || x > *series.max) series.max = x;
  }
  return series;
}

TelemetrySource summarize_samples(const std::vector<TelemetrySample>& samples) {
  TelemetrySource source;
  source.device = first_present<std::string>(samples, &TelemetrySample::device);
  source.source = first_present<std::string>(samples, &TelemetrySample::source);
  source.clock_mhz = series_of(samples, &TelemetrySample::clock_mhz);
  source.clock_measured_mhz = series_of(samples, &TelemetrySample::clock_measured_mhz);
  source.temp_c = series_of(samples, &TelemetrySample::temp_c);
  source.power_w = series_of(samples, &TelemetrySample::power_w);
  // The power limit is attached only when there is a power series to carry it.
  if (source.power_w) source.power_w->limit = first_present<double>(samples, &TelemetrySample::power_limit_w);
  source.temp_threshold_c = first_present<double>(samples, &TelemetrySample::temp_threshold_c);
  if (source.temp_threshold_c) {
    // Counts samples whose temperature is at or above the first reported threshold, not elapsed
    // time.
    uint32_t above = 0;
    for (const TelemetrySample& sample : samples) {
      if (sample.temp_c && *sample.temp_c >= *source.temp_threshold_c) ++above;
    }
    source.seconds_above_temp_threshold = above;
  }
  // Each reason is kept once, in order of first appearance, with the number of its occurrences
  // across all samples.
  for (const TelemetrySample& sample : samples) {
    for (const std::string& name : sample.throttle) {
      auto known = std::find_if(source.throttle_reasons.begin(), source.throttle_reasons.end(),
                                [&](const ThrottleReason& r) { return r.code == name; });
      if (known == source.throttle_reasons.end()) source.throttle_reasons.push_back({name, 1});
      else ++known->samples;
    }
  }
  source.rated_clock_mhz = rated_clock(first_present<double>(samples, &TelemetrySample::max_clock_mhz));
  source.clock_offset_mhz = first_present<int32_t>(samples, &TelemetrySample::clock_offset_mhz);
  return source;
}

Telemetry summarize_telemetry(const std::vector<TelemetrySample>& cpu, const std::vector<DeviceSeries>& gpu,
                              bool sampler_joined) {
  Telemetry telemetry;
  // The sample count is clamped to the uint32_t range.
  telemetry.samples = static_cast<uint32_t>(std::min<size_t>(cpu.size(), std::numeric_limits<uint32_t>::max()));

  TelemetrySource processor = summarize_samples(cpu);
  if (os_clock_is_constant(cpu)) processor.source = "nominal_konstant+probe";
  // The CPU entry exists only with a clock, measured clock or temperature series. A CPU with only
  // power is dropped.
  if (processor.clock_mhz || processor.clock_measured_mhz || processor.temp_c) telemetry.cpu = processor;

  std::vector<std::string> device_notes;
  for (const DeviceSeries& series : gpu) {
    TelemetrySource source = summarize_samples(series.samples);
    std::string missing = missing_everywhere(series.samples);
    if (!missing.empty()) {
      std::string vendor = first_present<std::string>(series.samples, &TelemetrySample::vendor).value_or("?");
      // The note type follows has_value, and the vendor is "?" when no sample names one. add_once
      // keeps identical notes from several cards only once.
      add_once(device_notes,
               std::string(has_value(source) ? "gpu.no_value" : "gpu.no_source") + ":" + vendor + ":" + missing);
    }
    // A card without values is left out of the gpu list, but its note above is still recorded.
    if (has_value(source)) telemetry.gpu.push_back(std::move(source));
  }

  std::vector<std::string>& available = telemetry.available;
  if (telemetry.cpu && telemetry.cpu->clock_mhz) {
    available.push_back(starts_with(telemetry.cpu->source, "nominal") ? "cpu.clock_nominal" : "cpu.clock");
  }
  if (telemetry.cpu && telemetry.cpu->clock_measured_mhz) available.push_back("cpu.clock_measured");
  if (telemetry.cpu && telemetry.cpu->temp_c) available.push_back("cpu.temp");
  auto any_gpu = [&](auto has) { return std::any_of(telemetry.gpu.begin(), telemetry.gpu.end(), has); };
  if (any_gpu([](const TelemetrySource& s) { return s.clock_mhz.has_value(); })) available.push_back("gpu.clock");
  if (any_gpu([](const TelemetrySource& s) { return s.temp_c.has_value(); })) available.push_back("gpu.temp");
  if (any_gpu([](const TelemetrySource& s) { return s.power_w.has_value(); })) available.push_back("gpu.power");
  if (any_gpu([](const TelemetrySource& s) { return !s.throttle_reasons.empty(); })) {
    available.push_back("gpu.throttle");
  }
  // Device notes always follow the quantity keys in the available list.
  for (const std::string& note : device_notes) available.push_back(note);

  telemetry.incomplete = !sampler_joined;
  return telemetry;
}

}  // namespace quorvalen
