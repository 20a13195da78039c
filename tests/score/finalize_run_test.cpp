/*
 * Checks finalize_run and finalize_run_with_summary on a run laid out as the benchmark parts leave
 * it. The functions read the global DIAGNOSTICS collector, so each test empties it with take()
 * first. The tests pin how telemetry, overclock data, scores, findings, diagnostics and duration
 * are filled in, with and without a sampler summary.
 */
#include <gtest/gtest.h>

#include "diagnostics/diagnostics.h"
#include "score/finalize_run.h"

namespace quorvalen {
namespace {

using RunRecord = quorvalen::Run;
using Clock = std::chrono::steady_clock;

// A run as the benchmark parts leave it: one card, a CPU latency result and a card result
// that falls off by 20 %.
RunRecord measured_run() {
  RunRecord run;
  run.hardware.cpu.slug = "ryzen-7-7700";
  Gpu card;
  card.model = "GeForce RTX 4070";
  card.model_raw = "NVIDIA GeForce RTX 4070";
  card.slug = "rtx-4070";
  card.measured = true;
  run.hardware.gpu.push_back(card);
  CoreResult latency;
  latency.core = "cpu_mem_lat_1t";
  latency.unit = "ns";
  latency.median = 55.0;
  latency.stable = true;
  run.results.push_back(latency);
  CoreResult fill;
  fill.core = "gpu_raster_fill";
  fill.unit = "px_s";
  fill.median = 4.6e11;
  fill.higher_is_better = true;
  fill.stable = true;
  // Segments 100 then 80 are the 20 % fall-off that produces a drop finding.
  fill.segments = {100, 80};
  run.results.push_back(fill);
  // A leftover finding; after finalizing, only the computed finding remains.
  run.findings.push_back({"stale", "warn", JsonValue::object()});
  return run;
}

Telemetry sampler_summary() {
  Telemetry summary;
  summary.samples = 30;
  TelemetrySource source;
  source.device = "NVIDIA GeForce RTX 4070";
  source.temp_c = Series{};
  source.temp_c->max = 84.0;
  source.temp_threshold_c = 86.0;
  source.clock_mhz = Series{};
  // Observed 2900 MHz against a rated 2800 MHz makes the card's overclock over_spec.
  source.clock_mhz->max = 2900.0;
  source.rated_clock_mhz = 2800;
  summary.gpu.push_back(source);
  return summary;
}

TEST(FinalizeRun, CompletesAFilledRunRecord) {
  // Clears notes left by earlier tests, so only the dropped core noted next ends up in the run.
  DIAGNOSTICS.take();
  note_dropped_core("ssd_seq_read", "kein Testordner");
  RunRecord run = measured_run();
  finalize_run_with_summary(run, sampler_summary(), Clock::now() - std::chrono::seconds(2));

  EXPECT_EQ(run.telemetry.samples, 30u);
  EXPECT_EQ(run.telemetry.gpu[0].gpu_index, 0u);
  EXPECT_TRUE(run.telemetry.available.empty());
  ASSERT_TRUE(run.overclock.gpu);
  EXPECT_TRUE(run.overclock.gpu->over_spec);
  EXPECT_EQ(run.overclock.gpu->observed_mhz, 2900u);
  // Latency is lower-is-better: reference 110 ns over measured 55 ns gives a score of 2.0.
  EXPECT_EQ(run.results[0].score, 2.0);
  EXPECT_DOUBLE_EQ(*run.results[1].score, 2.0);
  ASSERT_EQ(run.findings.size(), 1u);
  EXPECT_EQ(run.findings[0].code, "gpu_thermal_throttle");
  ASSERT_TRUE(run.diagnostics);
  EXPECT_EQ(run.diagnostics->dropped, (std::vector<DroppedCore>{{"ssd_seq_read", "kein Testordner"}}));
  EXPECT_FALSE(run.diagnostics->shortened);
  EXPECT_GE(run.duration_s, 2.0);
  EXPECT_LT(run.duration_s, 600.0);
  // Finalizing must have taken the collected notes, leaving DIAGNOSTICS empty.
  EXPECT_FALSE(DIAGNOSTICS.take());
}

TEST(FinalizeRun, WithoutSamplerKeepsTelemetryAndAddsNoCoverageCode) {
  DIAGNOSTICS.take();
  RunRecord run = measured_run();
  run.telemetry.available = {"cpu.clock_nominal"};
  run.diagnostics = Diagnostics{};
  // A start time one hour in the future gives a duration of 0.0, not a negative value.
  finalize_run(run, std::nullopt, Clock::now() + std::chrono::hours(1));

  EXPECT_EQ(run.telemetry.available, std::vector<std::string>{"cpu.clock_nominal"});
  EXPECT_FALSE(run.overclock.gpu);
  // Without sensor readings the card's drop stays a generic throughput drop.
  ASSERT_EQ(run.findings.size(), 1u);
  EXPECT_EQ(run.findings[0].code, "throughput_drop");
  // The diagnostics set beforehand are replaced by absent, because nothing was noted.
  EXPECT_FALSE(run.diagnostics);
  EXPECT_EQ(run.duration_s, 0.0);
}

TEST(FinalizeRun, MeasuredCardWithoutSensorSourceIsNoted) {
  RunRecord run = measured_run();
  run.hardware.gpu[0].vendor = "Intel";
  // An empty summary leaves the measured card without a source, which adds the coverage codes with
  // the vendor lowercased.
  finalize_run_with_summary(run, Telemetry{}, Clock::now());
  EXPECT_EQ(run.telemetry.available,
            (std::vector<std::string>{"gpu.telemetry_incomplete", "gpu.no_source:intel:keine_angebundene_quelle"}));
}

}  // namespace
}  // namespace quorvalen
