// A run with every field filled, for round trips through every JSON form.
#pragma once

#include "run_record/run.h"

namespace quorvalen::testing_sample {

// Sets both present and absent optionals, default-constructed second entries and non-ASCII text,
// so each writer and reader meets filled and empty values side by side.
inline Run full_run() {
  // The token holds a quote and a backslash, so every text writer must escape them.
  Run run = new_run_record("01HQ3Z", "TOKEN\"with\\escapes", "2026-12-14T06:00:00Z");
  run.scene_version = SCENE_VERSION;
  run.duration_s = 123.25;
  // clang-format off
  run.system = {"Debian GNU/Linux 12 \xe2\x80\x93 6.1", true, "ac", "balanced", "desktop", "vulkan", "spirv",
                {{0, 3, "p-kerne", 32768}, {8, std::nullopt, "e-kerne", std::nullopt}}, 0.031};
  // clang-format on
  PcieLink link{4, 16, 4, 16, true};
  // Positional aggregate: the values follow Cpu's member declaration order, so reordering Cpu's
  // members silently shifts them.
  run.hardware.cpu = {"AMD",       "Ryzen 7", "AMD Ryzen 7 7700X", "ryzen-7", 8, 16, std::nullopt, std::nullopt,
                      "0xa601203", false,     {"sse4.2", "avx2"}};
  // The second card is default-constructed, so the array also holds a card with every member at
  // its default.
  run.hardware.gpu = {
      {"NVIDIA", "RTX", "NVIDIA RTX", "rtx", 4294967296ull, "551.23", "2024-03", link, true, false, "", "0000:01:00.0"},
      {}};
  run.hardware.memory = {32768, 2, 2, 6000, 6000, "at_spd_max", "00ff00ff00ff00ff"};
  run.hardware.board = {"ASUS", "B650", "B650-PLUS", "ASUSTeK", "2024-01-05"};
  Storage drive;
  drive.model = "Samsung 990";
  drive.bus = "nvme";
  drive.link = link;
  // The negative temperature makes the drive exercise a signed number.
  drive.temp_c = -5;
  drive.is_system = true;
  drive.tested = true;
  drive.io_mb = 1024;
  // root_path is memory-only and is lost on reading back; see full_run_as_read.
  drive.suffix = "";
  drive.root_path = "/";
  run.hardware.storage = {drive, Storage{}};
  // clang-format off
  CoreResult result{"cpu_fp_simd_1t", "flops_s", 1.5e11, 0.002, 0.01, 5, {1.5e11, 1.4e11, 1.6e11},
                    {1e-6, 2.0}, 1.03, true, true, true, {512, 256, 1, "fma", std::nullopt, std::nullopt, 0.1}};
  // clang-format on
  CoreResult latency;
  latency.core = "cpu_mem_lat_1t";
  latency.unit = "ns";
  latency.median = 80.0;
  latency.repeats = 3;
  run.results = {result, latency};
  run.scaling = Scaling{"cpu_fp_simd", "flops_s", {{1, 1.0e11}, {2, 1.9e11}}, {}};
  TelemetrySource card;
  card.device = "NVIDIA RTX";
  card.gpu_index = 0;
  card.source = "nvml";
  // The last Series member is left absent while the others are set.
  card.clock_mhz = Series{1.0, 2.0, 3.0, 0.5, 3.5, std::nullopt};
  card.power_w = Series{100.0, 120.0, 130.0, 90.0, 140.0, 200.0};
  card.temp_threshold_c = 83.0;
  card.seconds_above_temp_threshold = 0;
  card.throttle_reasons = {{"power_limit", 4}};
  // Both clock members are memory-only. full_run_as_read resets them.
  card.rated_clock_mhz = 2000;
  card.clock_offset_mhz = 137;
  TelemetrySource cpu;
  cpu.device = "cpu";
  cpu.source = "probe";
  run.telemetry = {cpu, {card}, {"cpu.clock", "gpu.power"}, 30, false};
  JsonValue params = JsonValue::object();
  params.set("drop_percent", JsonValue::float_number(12.5));
  params.set("core", JsonValue::string("gpu_fp32_fma"));
  params.set("after_ms", JsonValue::unsigned_number(1500));
  // The params carry a float, a string and an unsigned number so all three kinds must survive. The
  // second finding has an empty object.
  run.findings = {{"throughput_drop", "warn", params}, {"vm_detected", "info", JsonValue::object()}};
  run.flags = {"vm", "partial"};
  // The offset of 137 comes back as 100 after writing, as NumbersKeepTheirKinds shows.
  run.overclock.gpu = OverclockPart{2000, 2001, 0.0, true, 137};
  // The middle integrity member is absent, so it is left out of the tree rather than written.
  run.integrity = {"0123456789abcdef", std::nullopt, "fedcba9876543210"};
  Diagnostics diagnostics;
  diagnostics.backend = "vulkan";
  diagnostics.gpu = {
      {0, "Sm4", std::nullopt, {{"max_buffer_size", 4294967296ull, 268435456}}, {{"gpu_fp32_fma", 12, 40, "submit"}}}};
  diagnostics.gpu_failed = {"der Treiber gibt kein Geraet her: x"};
  diagnostics.dropped = {{"gpu_q4_matvec", "zu langsam"}};
  diagnostics.telemetry = {{0, "amd", "temp=ok;clock=fail,ok"}};
  run.diagnostics = diagnostics;
  Scenes scenes;
  scenes.gpu = {{0,
                 "fxc",
                 false,
                 1.5,
                 {{"scene_burnout_fill", 4.0, 250.0, 5.0, 3.5, 4.5, 10, 1.0, 16.6, 7.0, "ok"}},
                 {{"pitstop", "no_ray_query", std::nullopt}}}};
  scenes.cpu = {{"scene_gravel_cpu", 59.5, 600, 8, "hard", "high", "00000000000000ff", 0.5}};
  run.scenes = scenes;
  return run;
}

// What a written and re-read copy of full_run() holds: memory-only members are gone, the
// offset is coarsened and non-finite floats come back absent (or fail when required).
inline Run full_run_as_read() {
  // Starts from full_run and undoes exactly what a write and read cannot keep: the memory-only
  // members and the coarsened offset.
  Run run = full_run();
  run.hardware.storage[0].root_path.reset();
  run.telemetry.gpu[0].rated_clock_mhz.reset();
  run.telemetry.gpu[0].clock_offset_mhz.reset();
  run.overclock.gpu->offset_mhz = 100;
  return run;
}

}  // namespace quorvalen::testing_sample
