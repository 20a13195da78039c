// The findings rules. Each reads the finished run (and, where stated, the device codes whose
// generic findings are withdrawn) and returns its candidates in the order the engine keeps.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "findings/ranked_finding.h"
#include "run_record/run.h"

namespace quorvalen {

using DeviceCodes = std::vector<std::string>;

// Throughput drop: how much worse the last third of the segments is than the first third,
// in percent (positive = worse); absent without a usable first third.
std::optional<double> raw_segment_drop_percent(const CoreResult& result);
// The same, except that a drive drop within two counting steps is no drop.
std::optional<double> segment_drop_percent(const CoreResult& result);
// Share of one counting step in the count of one segment, in percent; absent when the kernel
// has no counting quantum or the result gives no usable segment count.
std::optional<double> count_quantum_percent(const CoreResult& result);
std::vector<RankedFinding> check_throughput_drop(const Run& run, const DeviceCodes& withdrawn);

// GPU throttle: per sensor source at most one finding, paired with the card's device code.
std::vector<std::pair<RankedFinding, std::string>> check_gpu_throttle(const Run& run);

// Storage.
bool is_hot_drive(const Storage& drive);
std::vector<RankedFinding> check_storage_thermal_throttle(const Run& run);
std::vector<RankedFinding> check_storage_foreign_load(const Run& run);
std::vector<RankedFinding> check_storage_nearly_full(const Run& run);

// Hardware and environment.
std::optional<RankedFinding> check_cpu_clock_readout_mismatch(const Run& run);
std::vector<RankedFinding> check_pcie_link_narrow_drives(const Run& run);
std::vector<RankedFinding> check_pcie_link_narrow_cards(const Run& run);
std::optional<RankedFinding> check_memory_base_profile(const Run& run);
std::optional<RankedFinding> check_memory_single_channel(const Run& run);
std::optional<RankedFinding> check_background_load(const Run& run);
std::optional<RankedFinding> check_power_saving_env(const Run& run);
std::optional<RankedFinding> check_vm_detected(const Run& run);
std::optional<RankedFinding> check_unknown_model(const Run& run);

// Measurement unstable: at most one per device code.
std::vector<RankedFinding> check_measurement_unstable(const Run& run, const DeviceCodes& withdrawn);

}  // namespace quorvalen
