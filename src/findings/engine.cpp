/*
 * Derives the ranked findings of a finished run from the run alone. GPU throttle findings are
 * computed first, because they, together with hot drives, decide which devices are withdrawn from
 * the generic throughput-drop and instability checks. Every check's candidates are collected in a
 * fixed order and then admitted: sorted by rank and weight, non-contending ones kept first, and
 * contending ones filling the free places up to MAX_FINDINGS. A stable sort plus the fixed
 * collection order make the same run give the same list.
 */
#include "findings/engine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "bench/device_codes.h"
#include "findings/rules.h"
#include "findings/tables.h"

namespace quorvalen {
namespace {

// IEEE 754 total order as a signed integer key, so that NaN weights sort deterministically.
std::int64_t total_order_key(double weight) {
  // For a negative double, bits >> 63 is all ones; shifted as unsigned by one it becomes a mask of
  // the low 63 bits, so the XOR flips them and larger magnitudes sort lower. Positive values keep
  // their bits unchanged.
  auto bits = std::bit_cast<std::int64_t>(weight);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

void sort_by_rank_and_weight(std::vector<RankedFinding>& candidates) {
  // Lower rank comes first, and inside a rank the larger weight does. Stability keeps equal
  // candidates in the order the checks appended them.
  std::stable_sort(candidates.begin(), candidates.end(), [](const RankedFinding& a, const RankedFinding& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return total_order_key(a.weight) > total_order_key(b.weight);
  });
}

// Devices whose generic findings a more specific cause explains: hot drives and cards with a
// GPU throttle finding.
DeviceCodes withdrawn_devices(const Run& run, const std::vector<std::pair<RankedFinding, std::string>>& throttled) {
  // Drive codes of hot drives come first, followed by the codes of cards that check_gpu_throttle
  // paired with a finding.
  DeviceCodes withdrawn;
  const std::vector<Storage>& drives = run.hardware.storage;
  for (std::size_t p = 0; p < drives.size(); ++p) {
    if (is_hot_drive(drives[p])) withdrawn.push_back(drive_code(p, drives[p].is_system));
  }
  for (const auto& entry : throttled) withdrawn.push_back(entry.second);
  return withdrawn;
}

void append(std::vector<RankedFinding>& candidates, std::optional<RankedFinding> found) {
  if (found) candidates.push_back(std::move(*found));
}

void append(std::vector<RankedFinding>& candidates, std::vector<RankedFinding> found) {
  for (RankedFinding& candidate : found) candidates.push_back(std::move(candidate));
}

std::vector<RankedFinding> admitted(std::vector<RankedFinding> candidates) {
  // Sorting before the split means both lists stay in rank and weight order, so the first
  // contending entries are the best ones.
  sort_by_rank_and_weight(candidates);
  std::vector<RankedFinding> kept;
  std::vector<RankedFinding> contending;
  for (RankedFinding& candidate : candidates) {
    (candidate.contends ? contending : kept).push_back(std::move(candidate));
  }
  // Example: 4 kept and 5 contending leave 2 free places, so the 2 best contending candidates are
  // added. With 6 or more kept, none contend and the extra kept ones are cut.
  if (kept.size() >= MAX_FINDINGS) {
    kept.resize(MAX_FINDINGS);
  } else {
    std::size_t free_places = std::min(MAX_FINDINGS - kept.size(), contending.size());
    for (std::size_t i = 0; i < free_places; ++i) kept.push_back(std::move(contending[i]));
  }
  // Sorted again so admitted contending candidates take their rank place among the kept ones
  // instead of trailing them.
  sort_by_rank_and_weight(kept);
  return kept;
}

}  // namespace

std::vector<Finding> ableiten(const Run& run) {
  // Must run before the other checks: its card codes go into the withdrawn list passed to the
  // throughput and instability checks.
  std::vector<std::pair<RankedFinding, std::string>> throttled = check_gpu_throttle(run);
  DeviceCodes withdrawn = withdrawn_devices(run, throttled);

  std::vector<RankedFinding> candidates;
  append(candidates, check_throughput_drop(run, withdrawn));
  append(candidates, check_storage_thermal_throttle(run));
  append(candidates, check_storage_foreign_load(run));
  append(candidates, check_storage_nearly_full(run));
  // Only the findings move into the candidates; the paired card codes have already been used for
  // the withdrawn list.
  for (auto& entry : throttled) candidates.push_back(std::move(entry.first));
  append(candidates, check_cpu_clock_readout_mismatch(run));
  append(candidates, check_pcie_link_narrow_drives(run));
  append(candidates, check_pcie_link_narrow_cards(run));
  append(candidates, check_memory_base_profile(run));
  append(candidates, check_memory_single_channel(run));
  append(candidates, check_background_load(run));
  append(candidates, check_power_saving_env(run));
  append(candidates, check_vm_detected(run));
  append(candidates, check_unknown_model(run));
  append(candidates, check_measurement_unstable(run, withdrawn));

  std::vector<Finding> findings;
  // A run without results and without findings gives an empty list; "all_within_expectation" needs
  // at least one result.
  if (candidates.empty()) {
    if (!run.results.empty()) {
      findings.push_back({"all_within_expectation", finding_severity("all_within_expectation"), JsonValue::object()});
    }
    return findings;
  }
  for (RankedFinding& candidate : admitted(std::move(candidates))) {
    findings.push_back(std::move(candidate.finding));
  }
  return findings;
}

}  // namespace quorvalen
