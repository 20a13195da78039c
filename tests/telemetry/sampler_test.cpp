/*
 * These tests cover the telemetry sampler with every source pointed at fixtures and at the full
 * fake NVML. start_telemetry resets the CPU target word, starts a thread, and returns only after
 * the first round is in the TelemetryStore. Rounds are appended under the store's lock, and
 * stop_telemetry turns them into a Telemetry summary. If the thread is stuck in a vendor call,
 * stop leaves it behind, marks the result incomplete, and the shared done latch shows when the
 * thread really ends. The store helpers group GPU readings into series by device name.
 */
#include "telemetry/sampler.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>

namespace quorvalen {
namespace {

const std::string DATA = QUORVALEN_TEST_DATA_DIR;

SamplerSources fake_sources() {
  SamplerSources sources;
  sources.vendors.nvml_library = FAKE_NVML_FULL_PATH;
  sources.vendors.amd = {DATA + "/amd/drm", DATA + "/amd/modules"};
  sources.cpu_root = DATA + "/cpu";
  sources.hwmon_root = DATA + "/hwmon";
  return sources;
}

template <class F>
F fake_control(const char* name) {
  void* handle = dlopen(FAKE_NVML_FULL_PATH, RTLD_NOW | RTLD_NOLOAD);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

TEST(TelemetrySampler, StopRightAfterStartKeepsTheFirstRound) {
  TelemetryHandle handle = start_telemetry(fake_sources());
  ASSERT_TRUE(handle.thread);
  // Start resets the target word to -1, which means no target processor.
  EXPECT_EQ(TELEMETRY_PROBE_CPU.load(), -1);
  TelemetrySnapshot newest = newest_samples(*handle.store);
  // A CPU sample is already there right after start because start waits for the first round.
  ASSERT_TRUE(newest.cpu);  // start waited for the first round
  Telemetry t = stop_telemetry(std::move(handle));

  EXPECT_FALSE(t.incomplete);
  EXPECT_GE(t.samples, 1u);
  ASSERT_TRUE(t.cpu);
  EXPECT_EQ(t.cpu->clock_mhz->start, 3000);  // no target: the fastest processor
  EXPECT_EQ(t.cpu->temp_c->start, 61);
  // Two NVIDIA devices (one without a name) and two AMD cards with values.
  ASSERT_EQ(t.gpu.size(), 4u);
  EXPECT_EQ(t.gpu[0].device, "NVIDIA GeForce RTX 4070");
  EXPECT_EQ(t.gpu[0].rated_clock_mhz, 3105u);
  EXPECT_EQ(t.gpu[0].seconds_above_temp_threshold, 0u);
  EXPECT_EQ(t.gpu[1].device, "");
  EXPECT_EQ(t.gpu[2].source, "amdgpu:avg:edge");
  EXPECT_EQ(t.gpu[3].source, "amdgpu-dpm");
  // The no_value code lists the NVIDIA device's failed calls, and the no_source code lists the AMD
  // card without a chain, each with its reasons joined by ";".
  for (const char* code : {"gpu.clock", "gpu.temp", "gpu.power", "gpu.throttle",
                           "gpu.no_value:nvidia:clock=3;temp_threshold=3", "gpu.no_source:amd:hwmon=leer;dpm=fehlt"}) {
    EXPECT_NE(std::find(t.available.begin(), t.available.end(), code), t.available.end()) << code;
  }
}

TEST(TelemetrySampler, ReadsTheProcessorTheCpuPartNames) {
  TELEMETRY_PROBE_CPU.store(probe_cpu_word(0, 0));
  // The sampler resets the word at start; set it again once it runs.
  TelemetryHandle handle = start_telemetry(fake_sources());
  TELEMETRY_PROBE_CPU.store(probe_cpu_word(0, 0));
  // Polls the newest CPU sample under the store lock, up to 300 × 20 ms = 6 s, until processor 0's
  // clock of 2000 appears.
  for (int i = 0; i < 300; ++i) {  // bounded wait for a round with the target
    {
      std::lock_guard<std::mutex> guard(handle.store->lock);
      if (handle.store->cpu.back().clock_mhz == 2000) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Telemetry t = stop_telemetry(std::move(handle));
  // Resets the word so later tests run without a target.
  TELEMETRY_PROBE_CPU.store(-1);
  ASSERT_TRUE(t.cpu);
  EXPECT_EQ(t.cpu->clock_mhz->end, 2000);
}

TEST(TelemetrySampler, SamplerStuckInAVendorCallIsLeftAndMarkedIncomplete) {
  TelemetryHandle handle = start_telemetry(fake_sources());
  auto hold = fake_control<void (*)(int)>("fake_nvml_hold");
  auto waiting = fake_control<int (*)()>("fake_nvml_waiting");
  auto shutdowns = fake_control<int (*)()>("fake_nvml_shutdowns");
  ASSERT_TRUE(hold && waiting && shutdowns);
  // Holding makes the fake's clock call spin; waiting for up to 500 × 10 ms = 5 s confirms the
  // sampler is caught inside it.
  hold(1);
  for (int i = 0; i < 500 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(waiting());

  // A copy of the latch is kept because the handle is moved into stop.
  std::shared_ptr<Latch> done = handle.done;
  int shutdowns_before = shutdowns();
  Telemetry t = stop_telemetry(std::move(handle));
  // Stop returns without the stuck thread, yet the samples taken before the hold are kept.
  EXPECT_TRUE(t.incomplete);
  EXPECT_GE(t.samples, 1u);

  // Released, the thread ends on its own and leaves the library alone.
  hold(0);
  // The thread ends only after the hold is released, here within 30 s.
  EXPECT_TRUE(done->wait(std::chrono::seconds(30)));
  EXPECT_EQ(shutdowns(), shutdowns_before);
}

TEST(TelemetrySampler, DroppedHandleStillEndsItsSampler) {
  std::shared_ptr<Latch> done;
  {
    TelemetryHandle handle = start_telemetry(fake_sources());
    done = handle.done;
    TelemetryHandle moved = std::move(handle);  // the moved-from handle owns nothing
  }
  // A zero-timeout wait passes only if the latch was already set when the scope ended, so
  // destroying the owning handle ends its sampler first.
  EXPECT_TRUE(done->wait(std::chrono::milliseconds(0)));
}

TEST(TelemetrySampler, CpuSampleLabels) {
  struct Case {
    std::optional<CpuFreqReading> os;
    bool measured;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {CpuFreqReading{3000, 3000, 3000}, false, "nominal"},
      {CpuFreqReading{3000, 3000, 3000}, true, "nominal+probe"},
      {CpuFreqReading{2500, 3000, 3000}, false, "ntpower"},
      {CpuFreqReading{2500, 3000, 3000}, true, "ntpower+probe"},
      {CpuFreqReading{0, 3000, 3000}, true, "probe"},
      {std::nullopt, true, "probe"},
      {std::nullopt, false, std::nullopt},
  };
  // Current equal to max gives "nominal" and below max gives "ntpower", each with "+probe" when
  // measured. A zero current or no reading gives "probe" if measured, and no label otherwise.
  for (const Case& c : cases) EXPECT_EQ(cpu_sample_source(c.os, c.measured), c.label);
}

TEST(TelemetryStore, ReadingsJoinTheSeriesOfTheirDeviceName) {
  TelemetryStore store;
  auto reading = [](std::optional<std::string> device, double clock) {
    TelemetrySample s;
    s.device = std::move(device);
    s.clock_mhz = clock;
    return s;
  };
  // Series are keyed by device name in first-seen order, and each round adds one CPU entry even
  // when its CPU argument is empty, so two rounds make two.
  append_round(store, {}, {reading("A", 1), reading("A", 2), reading(std::nullopt, 3)});
  append_round(store, {}, {reading("B", 4), reading("", 5)});
  ASSERT_EQ(store.gpu.size(), 3u);
  EXPECT_EQ(store.gpu[0].device, "A");
  EXPECT_EQ(store.gpu[0].samples.size(), 2u);
  EXPECT_EQ(store.gpu[1].device, "");  // no name and the empty name share one series
  EXPECT_EQ(store.gpu[1].samples.size(), 2u);
  EXPECT_EQ(store.gpu[2].device, "B");
  EXPECT_EQ(store.cpu.size(), 2u);

  TelemetrySnapshot newest = newest_samples(store);
  ASSERT_EQ(newest.gpu.size(), 3u);
  // The newest sample of a series is its last appended one: 2 for A, and 5 for the series that no
  // name and the empty name share.
  EXPECT_EQ(newest.gpu[0].second.clock_mhz, 2);
  EXPECT_EQ(newest.gpu[1].second.clock_mhz, 5);
}

}  // namespace
}  // namespace quorvalen
