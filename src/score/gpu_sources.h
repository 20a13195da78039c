// The graphics-card side of finishing a run: which card each sensor source belongs to, which
// measured cards lack sensor coverage, and the card clock check.
#pragma once

#include <optional>
#include <vector>

#include "run_record/finding.h"
#include "run_record/hardware.h"
#include "run_record/telemetry.h"

namespace quorvalen {

// Sets `gpu_index` of each source whose device name matches exactly one card (either name
// containing the other, compared lower-cased).
void assign_gpu_sources(std::vector<TelemetrySource>& sources, const std::vector<Gpu>& cards);

// Appends "gpu.telemetry_incomplete" and the code of measured Intel cards without a
// source to `telemetry.available`, each at most once.
void add_coverage_codes(Telemetry& telemetry, const std::vector<Gpu>& cards);

// The clock check of the source that most clearly runs over its rated clock; absent when no
// source knows a rated clock or an offset.
std::optional<OverclockPart> gpu_clock_check(const std::vector<TelemetrySource>& sources);

}  // namespace quorvalen
