// The GPU part of a run: every card of the card list with the eight GPU kernels, tied to its
// entry in hardware.gpu, with the time estimate and question before, the concurrent link
// probe and the budget line after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/geruest.h"
#include "bench/gpu/estimate.h"
#include "bench/gpu/gpu_kern.h"
#include "bench/gpu/labor_karte.h"
#include "bench/gpu/link_probe.h"
#include "run_record/run.h"
#include "util/log_line.h"

namespace quorvalen {

// What the scenes of one card are run with.
struct SceneRequest {
  bool matched = false;  // the card was tied to a hardware.gpu entry
  size_t gpu_index = 0;  // that entry (meaningful only when matched)
  std::string card_name;
  std::string card_suffix;
  size_t identical_before = 0;  // earlier cards with the same vendor, device id and name
  uint32_t vendor_id = 0;
  uint16_t device_id = 0;
  size_t card_number = 0;  // counted from 1
  size_t card_count = 0;
};
// Runs a card's scenes into the run and returns their seconds; the front end that shows
// scenes hands it in.
using SceneRunner = std::function<double(const SceneRequest& request, Run& run, const LogCallback& log)>;

// The index of the hardware.gpu entry (not ignored, not yet tied) whose name matches the
// adapter name best: equal beats contained, then the smaller length difference, then the
// earlier entry.
std::optional<size_t> match_gpu_to_device_list(const std::vector<Gpu>& list, std::string_view name);

// Everything the part takes from outside; default_gpu_part_setup() gives the real one. The
// card list is asked for after the part's start time, so building it counts to the part.
struct GpuPartSetup {
  std::function<const std::vector<LaborKarte>&()> cards;
  std::function<std::vector<std::string>()> notes;
  std::function<std::optional<std::string>()> compiler;  // none: no choice recorded
  std::span<const GpuKernelRow> rows;
  SceneRunner run_scenes;  // none: no scenes
  ConsoleAnswer console;
  MakeLinkProbeCopier link_copier;
};

// The card list of the process (built on first use), its notes, the kernel table, no scenes,
// the console question on standard input and the real link probe.
GpuPartSetup default_gpu_part_setup();

// Entry point of the run flows: no result; everything goes into the run, the diagnostics
// collector and the log.
// scenes: each card's scenes after its kernels; none in a run without scenes.
void run_gpu_part(Run& run, const Geruest& geruest, const LogCallback& log, SceneRunner scenes = nullptr);

void run_gpu_part_with(Run& run, const Geruest& geruest, const LogCallback& log, const GpuPartSetup& setup);

}  // namespace quorvalen
