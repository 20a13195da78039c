/*
 * Builds the rows of the multi-run report from a group of runs. report_devices lists each run's
 * measured cards and tested drives as suffix and display-name pairs. report_kernel_group uses that
 * list to turn a result name into a row key and a drift group. collect_report_rows merges results
 * of all runs by row key, then works out a per-run drift for each drift group, then per-row
 * statistics. The per-row statistics include own_band, which is the spread once that drift is
 * taken out. report_verdict judges a row's spread against a limit chosen by its key prefix.
 */
#include "report/multi_run_rows.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "bench/statistics.h"
#include "util/decimal.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// The largest uint32 value; it sorts unparsable suffixes after every numbered one.
constexpr std::uint32_t UNKNOWN_SUFFIX = 4294967295u;

// Trims spaces only, not tabs or other whitespace; an all-space text becomes "".
std::string trim_blanks(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Takes the first of slug, raw model and model that is non-blank after trimming, else "unbekannt".
std::string device_name(const std::optional<std::string>& slug, const std::optional<std::string>& model_raw,
                        const std::optional<std::string>& model) {
  for (const auto* candidate : {&slug, &model_raw, &model}) {
    if (*candidate) {
      std::string trimmed = trim_blanks(**candidate);
      if (!trimmed.empty()) return trimmed;
    }
  }
  return "unbekannt";
}

// Drops suffixes that occur twice, orders by suffix number, numbers repeated names "#n".
void clean_device_list(DeviceList& list) {
  // A suffix seen twice in one run cannot tell its devices apart, so every entry with that suffix
  // is removed. For example, two "_g1" cards both vanish and "_g0" stays.
  std::map<std::string, int> suffix_count;
  for (const auto& entry : list) suffix_count[entry.first] += 1;
  std::erase_if(list, [&](const auto& entry) { return suffix_count[entry.first] > 1; });
  // Stable, so entries with equal numbers keep their detection order. The empty suffix (number 0)
  // comes first and unknown ones come last.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return report_suffix_number(a.first) < report_suffix_number(b.first);
  });
  // Names are counted after the drop, so only surviving duplicates get numbered. Two cards named
  // "X" become "X#1" and "X#2" in suffix order.
  std::map<std::string, int> name_count, seen;
  for (const auto& entry : list) name_count[entry.second] += 1;
  for (auto& entry : list) {
    if (name_count[entry.second] > 1) {
      int n = ++seen[entry.second];
      entry.second += "#" + std::to_string(n);
    }
  }
}

const std::string* find_device(const DeviceList& list, const std::string& suffix) {
  for (const auto& entry : list) {
    if (entry.first == suffix) return &entry.second;
  }
  return nullptr;
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "_" + letter + digits after the last "_" of a name that starts with the prefix.
std::optional<std::size_t> suffix_position(const std::string& name, const std::string& prefix, char letter) {
  // The name must start with the prefix. For "gpu_fp32_g1" with 'g', the last '_' is at 8 and "1"
  // is all digits, so 8 is returned.
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  std::size_t last = name.rfind('_');
  if (last == std::string::npos || last + 1 >= name.size() || name[last + 1] != letter) return std::nullopt;
  if (!all_digits(name.substr(last + 2))) return std::nullopt;
  return last;
}

std::vector<double> values_of(const KernelRow& row) {
  std::vector<double> values;
  for (const auto& [value, run] : row.values) values.push_back(value);
  return values;
}

// Width between the 0.1 and 0.9 quantiles relative to m; 0 for one value or a zero median.
double spread(const std::vector<double>& values, double m) {
  if (values.size() <= 1 || m == 0) return 0;
  return (quantile(values, 0.9) - quantile(values, 0.1)) / m;
}

}  // namespace

std::uint32_t report_suffix_number(const std::string& suffix) {
  // "" is the suffix-less device and sorts first. "_g3" gives 3. "_g", "_x1" or "_gab" give
  // UNKNOWN_SUFFIX.
  if (suffix.empty()) return 0;
  if (suffix.size() < 3 || suffix[0] != '_' || (suffix[1] != 'g' && suffix[1] != 'd')) return UNKNOWN_SUFFIX;
  return parse_u32_decimal(std::string_view(suffix).substr(2)).value_or(UNKNOWN_SUFFIX);
}

RunDevices report_devices(const Run& run) {
  RunDevices devices;
  for (const Gpu& gpu : run.hardware.gpu) {
    if (gpu.measured && !gpu.ignored && gpu.suffix) {
      devices.cards.emplace_back(*gpu.suffix, device_name(gpu.slug, gpu.model_raw, gpu.model));
    }
  }
  // The index counts every drive, tested or not, so an untested drive still uses up its "_dN"
  // number.
  for (std::size_t i = 0; i < run.hardware.storage.size(); ++i) {
    const Storage& drive = run.hardware.storage[i];
    if (!drive.tested) continue;
    // Own suffix first, else "" for the system drive, else "_d" plus the list position.
    std::string suffix = drive.suffix ? *drive.suffix : drive.is_system ? "" : "_d" + std::to_string(i);
    devices.drives.emplace_back(suffix, device_name(drive.slug, drive.model_raw, drive.model));
  }
  clean_device_list(devices.cards);
  clean_device_list(devices.drives);
  return devices;
}

std::optional<std::string> device_suffix_of(const std::string& name, const std::string& prefix, char letter) {
  // Checked here as well so that non-prefix names give nothing rather than "".
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  if (auto at = suffix_position(name, prefix, letter)) return name.substr(*at);
  return std::string();
}

KernelGroup report_kernel_group(const std::string& name, const RunDevices& devices) {
  struct Kind {
    const char* prefix;
    char letter;
    const char* group;
    const DeviceList* list;
  };
  // Cards and drives are both looked up by the same suffix shape, differing only in prefix, letter
  // and list.
  const Kind kinds[] = {{"gpu_", 'g', "gpu", &devices.cards}, {"ssd_", 'd', "ssd", &devices.drives}};
  for (const Kind& kind : kinds) {
    if (auto at = suffix_position(name, kind.prefix, kind.letter)) {
      // Only a suffix found in this run's cleaned list is replaced by the device name. For
      // example, "gpu_fp32_g1" with "_g1" named "A" gives row "gpu_fp32[A]" and drift group
      // "gpu[A]".
      if (const std::string* device = find_device(*kind.list, name.substr(*at))) {
        return {name.substr(0, *at) + "[" + *device + "]", std::string(kind.group) + "[" + *device + "]"};
      }
    }
  }
  // The last "_1t" or "_nt" picks the drift group from everything after its underscore. For
  // example, "cpu_int_1t" keeps its name as the row key and drifts in group "1t".
  for (const char* marker : {"_1t", "_nt"}) {
    std::size_t at = name.rfind(marker);
    if (at != std::string::npos) return {name, name.substr(at + 1)};
  }
  // Covers gpu_/ssd_ names whose suffix is not in the device list. This loop returns on the first
  // prefix that matches.
  for (const Kind& kind : kinds) {
    if (name.rfind(kind.prefix, 0) != 0) continue;
    // At 3 the underscore belongs to the prefix itself, as in "gpu_g1", so the group stays plain
    // "gpu". Otherwise it becomes "gpu[g1]".
    if (auto at = suffix_position(name, kind.prefix, kind.letter); at && *at >= 4) {
      return {name, std::string(kind.group) + "[" + name.substr(*at + 1) + "]"};
    }
    return {name, kind.group};
  }
  // Other names drift together in the group "".
  return {name, ""};
}

ReportRows collect_report_rows(const std::vector<const Run*>& runs) {
  ReportRows report;
  std::map<std::string, std::size_t> index;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const RunDevices devices = report_devices(*runs[r]);
    for (const CoreResult& result : runs[r]->results) {
      KernelGroup group = report_kernel_group(result.core, devices);
      // Rows keep first-seen order. Unit and direction come from the first result of that key.
      auto [it, fresh] = index.emplace(group.row_key, report.rows.size());
      if (fresh) {
        KernelRow row;
        row.key = group.row_key;
        row.drift_group = group.drift_group;
        row.unit = result.unit;
        row.higher_is_better = result.higher_is_better;
        report.rows.push_back(std::move(row));
      }
      KernelRow& row = report.rows[it->second];
      row.total += 1;
      // Only stable results give a value, but total counts every result, stable or not.
      if (result.stable) row.values.emplace_back(result.median, r);
      // First sample against the median of the rest, needing at least three raw samples. For
      // example, raw [110,100,100,100] with higher better gives +0.1. The sign is flipped for
      // lower-is-better, so a positive value always means the first sample was better.
      if (result.raw.size() > 2) {
        double m = median(std::vector<double>(result.raw.begin() + 1, result.raw.end()));
        if (m > 0) {
          double deviation = result.raw[0] / m - 1;
          row.first_deviations.push_back(row.higher_is_better ? deviation : -deviation);
        }
      }
    }
  }

  // Drift of each run per drift group with at least two rows that have values.
  std::map<std::string, std::vector<const KernelRow*>> groups;
  // Rows without values would have no median, so they take no part in drift.
  for (const KernelRow& row : report.rows) {
    if (!row.values.empty()) groups[row.drift_group].push_back(&row);
  }
  std::map<std::string, std::map<std::size_t, double>> drift;
  for (const auto& [name, members] : groups) {
    // One row alone would only measure itself, so a group needs two rows.
    if (members.size() < 2) continue;
    std::map<std::size_t, double>& table = drift[name];
    // A run's drift is the median, over the group's rows, of how far its value lies from that
    // row's median across runs, signed so that positive means better. A run with no value in the
    // group gets no entry, which later counts as no shift.
    for (std::size_t r = 0; r < runs.size(); ++r) {
      std::vector<double> ds;
      for (const KernelRow* row : members) {
        double row_median = median(values_of(*row));
        if (row_median == 0) continue;
        for (const auto& [value, run] : row->values) {
          if (run != r) continue;
          double d = value / row_median - 1;
          ds.push_back(row->higher_is_better ? d : -d);
        }
      }
      if (!ds.empty()) table[r] = median(ds);
    }
  }

  // One statistics entry is pushed per row, in row order, so the two vectors stay aligned by
  // index. Rows without values get the defaults.
  for (const KernelRow& row : report.rows) {
    RowStatistics stats;
    if (!row.values.empty()) {
      std::vector<double> values = values_of(row);
      stats.median = median(values);
      stats.band = spread(values, stats.median);
      stats.range =
          values.size() <= 1 || stats.median == 0
              ? 0
              : (*std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end())) /
                    stats.median;
      // own_band stays empty when the row's group had no drift table or its median is 0.
      auto table = drift.find(row.drift_group);
      if (table != drift.end() && stats.median != 0) {
        std::vector<double> adjusted;
        for (const auto& [value, run] : row.values) {
          auto f = table->second.find(run);
          // Removes the run's group drift from each value. For example, median 100, value 105 and
          // run drift 0.05 give ratio 1.05 − 0.05 = 1.0, which is back to 100. A lower-is-better
          // row adds the shift because its drift was sign-flipped.
          double shift = f == table->second.end() ? 0 : f->second;
          double ratio = value / stats.median;
          adjusted.push_back((row.higher_is_better ? ratio - shift : ratio + shift) * stats.median);
        }
        double adjusted_median = median(adjusted);
        stats.own_band = adjusted.size() <= 1 || adjusted_median == 0 ? 0 : spread(adjusted, adjusted_median);
      }
    }
    report.statistics.push_back(stats);
  }
  return report;
}

std::string report_verdict(const std::string& row_key, const std::vector<double>& values,
                           std::optional<double> own_band) {
  // Fewer than three usable values give no verdict at all.
  constexpr std::size_t MIN_VALUES = 3;
  if (values.size() < MIN_VALUES) return "noch kein Urteil (unter 3 brauchbaren Laeufen)";
  // Prefix order matters because "cpu_mem_" must win over the 2 % default. Device rows keep their
  // "gpu_"/"ssd_" start, so they get 4 % and 8 %.
  double limit = row_key.rfind("cpu_mem_", 0) == 0 ? 0.05
                 : row_key.rfind("ssd_", 0) == 0   ? 0.08
                 : row_key.rfind("gpu_", 0) == 0   ? 0.04
                                                   : 0.02;
  double m = median(values);
  double band = spread(values, m);
  // A zero median always passes because spread is 0 then.
  if (m == 0 || band <= limit) return "bestanden";
  std::string percent = fixed_decimals(limit * 100, 0);
  // The row spreads too much, yet once run-wide drift is removed it fits the limit. For example,
  // band 0.06 with own_band 0.03 on a gpu row fails over 4 % but blames the machine.
  if (own_band && *own_band <= limit) return "durchgefallen (ueber " + percent + " %) — aber am Rechner, nicht am Kern";
  return "durchgefallen (ueber " + percent + " %)";
}

}  // namespace quorvalen
