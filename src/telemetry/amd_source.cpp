/*
 * Finds the amdgpu cards and reads their clock, temperature and power from sysfs. open_amd_part
 * checks that the module is loaded, lists the DRM cards and keeps those that look like AMD and are
 * bound to amdgpu. DRM nodes that share a PCI bus, device and function are merged into one card.
 * choose_source then tries each chain in AMD_CHAIN_ORDER across that card's adapters, records
 * every attempt in probes and keeps the first one that gives values. Each sampler round,
 * sample_amd_card reads only that chosen chain on that chosen adapter again, and marks the values
 * it lacks.
 */
#include "telemetry/amd_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "diagnostics/diagnostics.h"
#include "sysinfo/linux/pci_ids.h"
#include "telemetry/linux/sysfs_value.h"
#include "util/report_text.h"

namespace quorvalen {
namespace {

// Both bounds are inclusive.
bool within(double value, double low, double high) { return value >= low && value <= high; }

// Keeps an absent file apart from a file that exists but could not be read, because only the
// latter yields an error code.
struct FileValue {
  bool exists = false;
  SysfsNumber number;
};

FileValue read_file_value(const std::string& path) {
  FileValue v;
  v.exists = sysfs_exists(path);
  if (v.exists) v.number = read_sysfs_number(path);
  return v;
}

// A present file that could not be read makes the chain's error code; the first one counts.
void note_error(const FileValue& v, int& code) {
  // Absent files never set the code, and later errors never overwrite an earlier one.
  if (v.exists && v.number.error != 0 && code == 0) code = v.number.error;
}

// The raw integer is divided into units and then range-checked. For example, freq1_input
// 1800000000 / 1e6 gives 1800 MHz, inside 50..5000. An absent file, an unreadable file and an
// out-of-range value all give nothing.
std::optional<double> scaled(const FileValue& v, double divisor, double low, double high) {
  if (!v.number.value) return std::nullopt;
  double value = static_cast<double>(*v.number.value) / divisor;
  return within(value, low, high) ? std::optional<double>(value) : std::nullopt;
}

AmdChainOutcome read_hwmon_chain(const std::string& adapter_dir) {
  AmdChainOutcome out;
  auto dir = device_hwmon_dir(adapter_dir);
  if (!dir) return out;  // missing
  // All six files are read up front because the label below depends on which ones exist, not on
  // which ones gave values.
  FileValue clock = read_file_value(*dir + "/freq1_input");
  FileValue edge = read_file_value(*dir + "/temp1_input");
  FileValue junction = read_file_value(*dir + "/temp2_input");
  FileValue average = read_file_value(*dir + "/power1_average");
  FileValue current = read_file_value(*dir + "/power1_input");
  FileValue cap = read_file_value(*dir + "/power1_cap");

  // The temperature and power sensors are chosen by presence; an out-of-range value of the
  // chosen sensor gives no value rather than the other sensor's.
  const FileValue& temp = edge.exists ? edge : junction;
  const FileValue& power = average.exists ? average : current;
  out.clock_mhz = scaled(clock, 1e6, 50, 5000);
  out.temp_c = scaled(temp, 1000, 0, 150);
  out.power_w = scaled(power, 1e6, 1, 2000);
  out.power_limit_w = scaled(cap, 1e6, 1, 2000);

  // For example, power1_average present and only temp2_input present gives "amdgpu:avg:junction".
  // When neither power nor temperature file exists, the label is plain "amdgpu".
  std::string power_part = average.exists ? "avg" : current.exists ? "input" : "-";
  std::string temp_part = edge.exists ? "edge" : junction.exists ? "junction" : "-";
  out.label = (power_part == "-" && temp_part == "-") ? "amdgpu" : "amdgpu:" + power_part + ":" + temp_part;

  // A power limit on its own does not count as a successful reading.
  if (out.clock_mhz || out.temp_c || out.power_w) {
    out.result = AmdChainOutcome::Result::values;
    return out;
  }
  int code = 0;
  // Only the clock and the chosen temperature and power files can supply the error code. A failed
  // power1_cap or an unchosen sensor is ignored.
  for (const FileValue* v : std::initializer_list<const FileValue*>{&clock, &temp, &power}) note_error(*v, code);
  out.result = code != 0 ? AmdChainOutcome::Result::code : AmdChainOutcome::Result::empty;
  out.code = code;
  return out;
}

// pp_dpm_sclk lists the clock levels as "N: 1800Mhz", the current one marked with "*".
AmdChainOutcome read_dpm_chain(const std::string& adapter_dir) {
  // The label is set as soon as pp_dpm_sclk exists, so even a failed read carries it.
  AmdChainOutcome out;
  std::string path = adapter_dir + "/pp_dpm_sclk";
  if (!sysfs_exists(path)) return out;  // missing
  out.label = "amdgpu-dpm";
  SysfsText file = read_sysfs_file(path);
  if (!file.text) {
    out.result = AmdChainOutcome::Result::code;
    out.code = file.error;
    return out;
  }
  if (auto level = current_dpm_level(*file.text)) {
    auto colon = level->find(':');
    // For a line such as "1: 1800Mhz *", strtod reads " 1800Mhz *", skips the space and stops at
    // 'M', giving 1800. A line without a colon gives 0, which fails the range check and leaves the
    // result empty.
    double mhz = colon == std::string::npos ? 0 : std::strtod(level->c_str() + colon + 1, nullptr);
    if (within(mhz, 50, 5000)) out.clock_mhz = mhz;
  }
  out.result = out.clock_mhz ? AmdChainOutcome::Result::values : AmdChainOutcome::Result::empty;
  return out;
}

// These texts are what probes and the notes store for each attempt.
std::string outcome_text(const AmdChainOutcome& outcome) {
  switch (outcome.result) {
    case AmdChainOutcome::Result::missing: return "fehlt";
    case AmdChainOutcome::Result::code: return std::to_string(outcome.code);
    case AmdChainOutcome::Result::empty: return "leer";
    case AmdChainOutcome::Result::values: return "werte";
  }
  return "leer";
}

// Chains form the outer loop and adapters the inner one, so hwmon is tried on every adapter before
// dpm is tried on any. A "missing" outcome skips the rest of the adapters for that chain. Code and
// empty outcomes go on to the next adapter. The first "values" sets kind and adapter together and
// stops.
void choose_source(AmdCard& card) {
  for (AmdChainKind kind : AMD_CHAIN_ORDER) {
    for (size_t i = 0; i < card.adapters.size(); ++i) {
      AmdChainOutcome outcome = sample_amd_chain(kind, card.adapter_dirs[i]);
      card.probes.push_back({kind, card.adapters[i], outcome_text(outcome)});
      if (outcome.result == AmdChainOutcome::Result::values) {
        card.source.kind = kind;
        card.source.adapter = card.adapters[i];
        return;
      }
      if (outcome.result == AmdChainOutcome::Result::missing) break;
    }
  }
}

// Gives one pair per chain that was attempted, in chain order. For example, hwmon attempts "leer"
// and "5" followed by a missing dpm give ("hwmon","leer,5") and ("dpm","fehlt").
std::vector<MissingValue> probe_notes(const AmdCard& card) {
  std::vector<MissingValue> notes;
  for (AmdChainKind kind : AMD_CHAIN_ORDER) {
    std::string joined;
    for (const ProbeOutcome& probe : card.probes) {
      if (probe.kind != kind) continue;
      if (!joined.empty()) joined += ",";
      joined += probe.text;
    }
    if (!joined.empty()) notes.emplace_back(amd_chain_name(kind), joined);
  }
  return notes;
}

// The name the detection gives the card too, so the run can tie the readings to it.
std::string card_name(const DrmCard& card) {
  // The product name comes first, then the PCI ID database name for the vendor and device, then a
  // name built from the PCI address.
  if (!card.product_name.empty()) return card.product_name;
  if (auto name =
          PciIdNames::system().device(static_cast<uint16_t>(card.vendor_id), static_cast<uint16_t>(card.device_id))) {
    return *name;
  }
  return "AMD Radeon (PCI " + card.pci_address + ")";
}

// Only the low 16 bits are printed, as four lowercase hex digits. The 8-byte buffer holds those
// digits and the terminating NUL.
std::string hex4(uint32_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04x", value & 0xFFFF);
  return buffer;
}

// At its only call site no usable card exists, so bound is 0 and the detail shows how many AMD
// cards sat on another driver.
AmdFailure listing_failure(const std::vector<DrmCard>& all, size_t amd, size_t bound) {
  AmdFailure failure;
  failure.step = AMD_STEP_LISTING;
  failure.detail = std::to_string(all.size()) + " DRM-Karten, davon " + std::to_string(amd) +
                   " von AMD (Herstellerkennung oder Name), davon " + std::to_string(bound) + " am Treiber amdgpu";
  failure.listing.push_back("  Kartenliste, wie der Kernel sie fuehrt:");
  for (const DrmCard& card : all) {
    failure.listing.push_back("    [card" + std::to_string(card.card) + "] vendor 0x" + hex4(card.vendor_id) + " PCI " +
                              (card.pci_address.empty() ? "-" : card.pci_address) + " Treiber " +
                              (card.driver.empty() ? "-" : card.driver));
  }
  return failure;
}

// At most one trace per card and vendor, so a second opening in the same run adds nothing.
void note_chain_trace(size_t position, const AmdCard& card) {
  // position is the card's index among the usable cards.
  ChainTrace trace{static_cast<uint32_t>(position), clean_report_text("amd"),
                   clean_report_text(join_key_values(probe_notes(card)))};
  // The existing entries are scanned inside the update callback, before the push, so a matching
  // index and vendor leaves the record unchanged.
  DIAGNOSTICS.update([&](Diagnostics& record) {
    for (const ChainTrace& existing : record.telemetry) {
      if (existing.index == trace.index && existing.vendor == trace.vendor) return;
    }
    record.telemetry.push_back(trace);
  });
}

}  // namespace

// Lines are split on '\n', and a final line without a newline is still checked. The first line
// containing '*' anywhere is returned. Empty text, or text with no marked line, gives nothing.
std::optional<std::string> current_dpm_level(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (line.find('*') != std::string::npos) return line;
    begin = end + 1;
  }
  return std::nullopt;
}

const char* amd_chain_name(AmdChainKind kind) { return kind == AmdChainKind::hwmon ? "hwmon" : "dpm"; }

// The vendor id is compared directly. Otherwise the lowercased product name must contain "radeon"
// or "amd ", or begin with "amd".
bool is_amd_adapter(const DrmCard& card) {
  if (card.vendor_id == 0x1002) return true;
  std::string name = card.product_name;
  // The unsigned char parameter keeps tolower away from negative char values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find("radeon") != std::string::npos || name.find("amd ") != std::string::npos ||
         name.rfind("amd", 0) == 0;
}

AmdPart open_amd_part(const AmdSysfsRoots& roots) {
  // When the module is not loaded, the card list is never read and the failure carries only its
  // step.
  if (!kernel_module_loaded("amdgpu", roots.modules)) return AmdFailure{AMD_STEP_DRIVER, {}, {}, {}};
  std::vector<DrmCard> all = list_drm_cards(roots.drm);
  AmdUsable usable;
  size_t amd = 0;
  for (const DrmCard& drm : all) {
    if (!is_amd_adapter(drm)) continue;
    ++amd;
    // Counted before the driver check, so the failure detail can tell AMD cards on other drivers
    // apart from non-AMD cards.
    if (drm.driver != "amdgpu") continue;
    // Nodes with the same bus, device and function belong to one card. A card number already
    // listed is not added twice.
    auto same_place = [&](const AmdCard& c) {
      return c.bus == drm.bus && c.device == drm.device && c.function == drm.function;
    };
    auto existing = std::find_if(usable.cards.begin(), usable.cards.end(), same_place);
    if (existing != usable.cards.end()) {
      if (std::find(existing->adapters.begin(), existing->adapters.end(), drm.card) == existing->adapters.end()) {
        existing->adapters.push_back(drm.card);
        existing->adapter_dirs.push_back(drm.device_dir);
      }
      continue;
    }
    AmdCard card;
    card.adapters = {drm.card};
    card.adapter_dirs = {drm.device_dir};
    // The name and the PCI position come from the first DRM node found for the card.
    card.name = card_name(drm);
    card.bus = drm.bus;
    card.device = drm.device;
    card.function = drm.function;
    usable.cards.push_back(std::move(card));
  }
  // Returning here keeps the AmdUsable rule of at least one card.
  if (usable.cards.empty()) return listing_failure(all, amd, usable.cards.size());

  for (size_t c = 0; c < usable.cards.size(); ++c) {
    AmdCard& card = usable.cards[c];
    choose_source(card);
    // A card with no working chain keeps its notes for sample_amd_card. A trace is written only
    // when more than one attempt was needed before success.
    if (!card.source.kind) card.source.notes = probe_notes(card);
    else if (card.probes.size() >= 2) note_chain_trace(c, card);
  }
  return usable;
}

AmdChainOutcome sample_amd_chain(AmdChainKind kind, const std::string& adapter_dir) {
  return kind == AmdChainKind::hwmon ? read_hwmon_chain(adapter_dir) : read_dpm_chain(adapter_dir);
}

// The clock is carried by both chains, while temp, power and power_limit are carried only by
// hwmon. For example, dpm lacking temp gives ("temp","nicht_in_dpm"), and hwmon lacking temp gives
// ("temp","leer").
MissingValue mark_missing_value(AmdChainKind kind, const std::string& key) {
  bool carried =
      key == "clock" || (kind == AmdChainKind::hwmon && (key == "temp" || key == "power" || key == "power_limit"));
  return {key, carried ? "leer" : std::string("nicht_in_") + amd_chain_name(kind)};
}

void mark_missing_amd_values(AmdChainKind kind, const AmdChainOutcome& outcome, TelemetrySample& sample) {
  if (!outcome.clock_mhz) sample.missing.push_back(mark_missing_value(kind, "clock"));
  if (!outcome.temp_c) sample.missing.push_back(mark_missing_value(kind, "temp"));
  if (!outcome.power_w) sample.missing.push_back(mark_missing_value(kind, "power"));
  if (!outcome.power_limit_w) sample.missing.push_back(mark_missing_value(kind, "power_limit"));
  // The driver's sysfs files name neither throttle reasons nor a slowdown threshold.
  sample.missing.emplace_back("throttle", std::string("nicht_in_") + amd_chain_name(kind));
  // The throttle marker names the current chain, but the threshold marker always names amdgpu.
  sample.missing.emplace_back("temp_threshold", "nicht_in_amdgpu");
}

TelemetrySample sample_amd_card(const AmdCard& card) {
  TelemetrySample sample;
  sample.device = card.name;
  sample.vendor = "amd";
  if (!card.source.kind) {
    sample.missing = card.source.notes;
    return sample;
  }
  AmdChainKind kind = *card.source.kind;
  // choose_source sets kind and adapter together from card.adapters, so with kind present this
  // find lands on a real entry, and its position indexes adapter_dirs.
  auto adapter = std::find(card.adapters.begin(), card.adapters.end(), card.source.adapter);
  const std::string& dir = card.adapter_dirs[static_cast<size_t>(adapter - card.adapters.begin())];
  AmdChainOutcome outcome = sample_amd_chain(kind, dir);
  // When the chosen chain stops giving values, the sample carries no numbers and only one marker:
  // the chain name with its outcome text.
  if (outcome.result != AmdChainOutcome::Result::values) {
    sample.missing.emplace_back(amd_chain_name(kind), outcome_text(outcome));
    return sample;
  }
  sample.clock_mhz = outcome.clock_mhz;
  sample.temp_c = outcome.temp_c;
  sample.power_w = outcome.power_w;
  sample.power_limit_w = outcome.power_limit_w;
  sample.source = outcome.label;
  mark_missing_amd_values(kind, outcome, sample);
  return sample;
}

// For example, {("hwmon","leer"),("dpm","fehlt")} becomes "hwmon=leer;dpm=fehlt". An empty list
// gives an empty string.
std::string join_key_values(const std::vector<MissingValue>& pairs) {
  std::string text;
  for (const MissingValue& pair : pairs) {
    if (!text.empty()) text += ";";
    text += pair.first + "=" + pair.second;
  }
  return text;
}

}  // namespace quorvalen
