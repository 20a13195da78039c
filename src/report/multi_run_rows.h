// The kernel rows of the multi-run report: device-aware row keys, the rows collected over a
// group of runs, their statistics and verdicts. Shared by the table and the sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run_record/run.h"

namespace quorvalen {

// (suffix, display name) of the cards or drives of one run.
using DeviceList = std::vector<std::pair<std::string, std::string>>;

struct RunDevices {
  DeviceList cards;
  DeviceList drives;
};

RunDevices report_devices(const Run& run);

// 0 for "", N for "_gN"/"_dN", 4294967295 for anything else.
std::uint32_t report_suffix_number(const std::string& suffix);

struct KernelGroup {
  std::string row_key;
  std::string drift_group;
};
KernelGroup report_kernel_group(const std::string& name, const RunDevices& devices);

// The device suffix a result name carries: for names starting with `prefix` ("gpu_" or "ssd_"),
// "_" + letter + digits at its end, else "" (the device without a suffix); nothing for other names.
std::optional<std::string> device_suffix_of(const std::string& name, const std::string& prefix, char letter);

struct KernelRow {
  std::string key;
  std::string drift_group;
  std::string unit;
  bool higher_is_better = true;
  std::vector<std::pair<double, std::size_t>> values;  // (median, run index)
  std::vector<double> first_deviations;
  std::uint64_t total = 0;
};

struct RowStatistics {
  double median = 0;
  double band = 0;
  std::optional<double> own_band;
  double range = 0;
};

struct ReportRows {
  std::vector<KernelRow> rows;
  std::vector<RowStatistics> statistics;  // one per row with values, else default
};

ReportRows collect_report_rows(const std::vector<const Run*>& runs);

// "bestanden", "durchgefallen (ueber N %)[ — aber am Rechner, nicht am Kern]" or "noch kein Urteil …".
std::string report_verdict(const std::string& row_key, const std::vector<double>& values,
                           std::optional<double> own_band);

}  // namespace quorvalen
