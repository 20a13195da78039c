/*
 * Holds the hardware and environment checks; each reads only the run and returns its candidate
 * findings with a weight. The CPU clock check compares read and measured clock; the PCIe checks
 * measure a link against its maximum; the memory checks look at profile and channel count;
 * background load, power saving, virtual machine and unknown model checks look at the system and
 * device records. The shared helpers do lane rates, ASCII case folding, blank tests and result
 * lookup by core name prefix.
 */
#include <algorithm>
#include <cmath>

#include "bench/core_label.h"
#include "bench/device_codes.h"
#include "findings/rules.h"

namespace quorvalen {
namespace {

// Relative difference between read and measured CPU clock from which a mismatch is reported.
inline constexpr double CLOCK_DIFFERENCE_MIN = 0.1;
// A card link carrying less than this share of its maximum is narrow.
inline constexpr double PCIE_SHARE_MAX = 0.6;
// With two or more cards at x8 or wider the board splits its lanes on purpose.
inline constexpr std::uint32_t PCIE_WIDE_CARD_WIDTH = 8;
// Background load share above which a finding is reported.
inline constexpr double BACKGROUND_LOAD_MAX = 0.15;

// Usable bytes per second of one PCIe lane by generation.
std::optional<double> lane_bytes_s(std::uint32_t generation) {
  static constexpr double LANE[] = {250e6, 500e6, 985e6, 1969e6, 3938e6, 7563e6};
  // Generations outside 1 to 6 have no rate; callers then fall back or skip the device.
  if (generation < 1 || generation > 6) return std::nullopt;
  return LANE[generation - 1];
}

// Only ASCII capitals are folded, and lower must already be lower case, so the texts match only
// when the lengths are equal.
bool ascii_equal_ignoring_case(const std::string& text, const char* lower) {
  std::size_t n = std::char_traits<char>::length(lower);
  if (text.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_blank(const std::string& text) {
  // An empty text counts as blank, because all_of holds on an empty range.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::optional<double> series_mid(const std::optional<Series>& series) { return series ? series->mid : std::nullopt; }

const CoreResult* first_result_named(const Run& run, const char* prefix) {
  for (const CoreResult& result : run.results) {
    // rfind at position 0 tests only for a prefix. The first such result in run order is returned.
    if (result.core.rfind(prefix, 0) == 0) return &result;
  }
  return nullptr;
}

}  // namespace

std::optional<RankedFinding> check_cpu_clock_readout_mismatch(const Run& run) {
  const Telemetry& telemetry = run.telemetry;
  bool clock_read =
      std::find(telemetry.available.begin(), telemetry.available.end(), "cpu.clock") != telemetry.available.end();
  // Needs the clock in the telemetry's available list, at least one CPU result and CPU telemetry;
  // otherwise no finding.
  if (!clock_read || first_result_named(run, "cpu_") == nullptr || !telemetry.cpu) return std::nullopt;
  std::optional<double> read = series_mid(telemetry.cpu->clock_mhz);
  std::optional<double> measured = series_mid(telemetry.cpu->clock_measured_mhz);
  if (!read || !measured) return std::nullopt;
  // Non-finite or non-positive values would make the ratio meaningless, so they give no finding.
  if (!std::isfinite(*read) || !std::isfinite(*measured) || *read <= 0.0 || *measured <= 0.0) {
    return std::nullopt;
  }
  // Relative to the read clock. Example: read 4000 MHz and measured 3500 MHz give 0.125, which
  // passes 0.1 and becomes weight 12.5.
  double difference = std::fabs(*measured - *read) / *read;
  if (difference < CLOCK_DIFFERENCE_MIN) return std::nullopt;
  JsonValue::Object params;
  params["clock_read_mhz"] = rounded(*read, 0);
  params["clock_measured_mhz"] = rounded(*measured, 0);
  params["difference_percent"] = percent_one_decimal(difference);
  return ranked_finding("cpu_clock_readout_mismatch", std::move(params), difference * 100.0, true, 2);
}

std::vector<RankedFinding> check_pcie_link_narrow_drives(const Run& run) {
  std::vector<RankedFinding> found;
  for (const Storage& drive : run.hardware.storage) {
    // Only links read under load are trusted; a link read while idle may run at a lower speed.
    if (!drive.link || !drive.link->read_under_load) continue;
    const PcieLink& link = *drive.link;
    if (!link.gen || !link.width || !link.max_gen || !link.max_width) continue;
    // Reported when the generation or the width is below its maximum; a link at both maximums is
    // skipped.
    if (!(*link.gen < *link.max_gen || *link.width < *link.max_width)) continue;
    double weight = 50.0;
    std::optional<double> lane_now = lane_bytes_s(*link.gen);
    std::optional<double> lane_max = lane_bytes_s(*link.max_gen);
    if (lane_now && lane_max && *link.width * *lane_now > 0.0) {
      double now = *link.width * *lane_now;
      // Weight is the share of bandwidth lost. Example: gen 3 x2 gives 1970e6, gen 4 x4 gives
      // 7876e6, so the weight is about 75.0. If a generation has no rate, the weight stays 50.
      weight = (1.0 - now / (*link.max_width * *lane_max)) * 100.0;
    }
    JsonValue::Object params;
    params["gen"] = JsonValue::unsigned_number(*link.gen);
    params["width"] = JsonValue::unsigned_number(*link.width);
    params["max_gen"] = JsonValue::unsigned_number(*link.max_gen);
    params["max_width"] = JsonValue::unsigned_number(*link.max_width);
    params["device"] = device_parameter(drive.model, "storage");
    params["measured_gb_s"] = JsonValue::null();
    params["share_percent"] = JsonValue::null();
    found.push_back(ranked_finding("pcie_link_narrow", std::move(params), weight, true, 1));
  }
  return found;
}

std::vector<RankedFinding> check_pcie_link_narrow_cards(const Run& run) {
  const std::vector<Gpu>& cards = run.hardware.gpu;
  auto wide = std::count_if(cards.begin(), cards.end(), [](const Gpu& card) {
    return card.pcie_link && card.pcie_link->max_width && *card.pcie_link->max_width >= PCIE_WIDE_CARD_WIDTH;
  });
  std::vector<RankedFinding> found;
  // With two or more cards able to use x8 or wider, a narrow link is taken as the board splitting
  // lanes, so no card is reported.
  if (wide >= 2) return found;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const std::optional<PcieLink>& link = cards[i].pcie_link;
    if (!link || !link->max_gen || !link->max_width) continue;
    std::optional<double> lane = lane_bytes_s(*link->max_gen);
    if (!lane) continue;
    double cap = *link->max_width * *lane;
    if (!(cap > 0.0)) continue;
    std::string code = gpu_device_code(cards, i);
    auto d2h = std::find_if(run.results.begin(), run.results.end(), [&](const CoreResult& r) {
      return device_of_metric(r.core) == code && split_core_label(r.core).first == "gpu_link_d2h";
    });
    if (d2h == run.results.end()) continue;
    // Share of the link's maximum reached by the device-to-host result. Example: gen 4 x16 gives a
    // cap of 31.5e9; a median of 12e9 gives 0.381, below 0.6, so the weight is 61.9.
    double share = d2h->median / cap;
    if (!std::isfinite(share) || share >= PCIE_SHARE_MAX) continue;
    JsonValue::Object params;
    // A card's current generation and width are not used here, so they are reported as null.
    params["gen"] = JsonValue::null();
    params["width"] = JsonValue::null();
    params["max_gen"] = JsonValue::unsigned_number(*link->max_gen);
    params["max_width"] = JsonValue::unsigned_number(*link->max_width);
    params["device"] = device_parameter(cards[i].model, "gpu");
    params["measured_gb_s"] = rounded(d2h->median / 1e9, 2);
    params["share_percent"] = percent_one_decimal(share);
    found.push_back(ranked_finding("pcie_link_narrow", std::move(params), (1.0 - share) * 100.0, true, 1));
  }
  return found;
}

std::optional<RankedFinding> check_memory_base_profile(const Run& run) {
  const Memory& memory = run.hardware.memory;
  // Only when the profile state says below the SPD maximum and both rates are known with
  // configured below maximum.
  if (memory.profile_active != "below_spd_max" || !memory.configured_mhz || !memory.spd_max_mhz ||
      *memory.configured_mhz >= *memory.spd_max_mhz) {
    return std::nullopt;
  }
  const std::optional<std::string>& vendor = run.hardware.cpu.vendor;
  bool amd = vendor && ascii_equal_ignoring_case(*vendor, "amd");
  JsonValue::Object params;
  params["configured_mts"] = JsonValue::unsigned_number(*memory.configured_mhz);
  params["spd_max_mts"] = JsonValue::unsigned_number(*memory.spd_max_mhz);
  // Any vendor other than AMD, including an unknown one, gets the XMP name.
  params["profile_name"] = JsonValue::string(amd ? "EXPO" : "XMP");
  // Example: 4800 configured against 6000 maximum gives 6000/4800 - 1 = 0.25, weight 25.
  double weight = (static_cast<double>(*memory.spd_max_mhz) / *memory.configured_mhz - 1.0) * 100.0;
  return ranked_finding("memory_base_profile", std::move(params), weight, true, 1);
}

std::optional<RankedFinding> check_memory_single_channel(const Run& run) {
  const Memory& memory = run.hardware.memory;
  if (memory.channels != 1u) return std::nullopt;
  // Unknown module count is taken as one, which also selects the lower weight.
  std::uint32_t modules = memory.modules.value_or(1);
  const CoreResult* bandwidth = first_result_named(run, "cpu_mem_bw_nt");
  // The non-temporal bandwidth result is preferred; the plain one is used only when it is missing.
  if (bandwidth == nullptr) bandwidth = first_result_named(run, "cpu_mem_bw");
  JsonValue low, high;
  if (memory.configured_mhz) {
    // Two channels of 8 bytes each at the configured transfer rate.
    double peak = *memory.configured_mhz * 16.0 * 1e6;
    // Example: 3200 MT/s gives a peak of 51.2e9 bytes/s, so the expected range is 33.3 to 43.5
    // GB/s. Without a configured rate both bounds stay null.
    low = rounded(0.65 * peak / 1e9, 1);
    high = rounded(peak * 0.85 / 1e9, 1);
  }
  JsonValue::Object params;
  params["channels"] = JsonValue::unsigned_number(1);
  params["modules"] = JsonValue::unsigned_number(modules);
  params["measured_gb_s"] = bandwidth ? rounded(bandwidth->median / 1e9, 1) : JsonValue::null();
  params["expected_low_gb_s"] = std::move(low);
  params["expected_high_gb_s"] = std::move(high);
  return ranked_finding("memory_single_channel", std::move(params), modules > 1 ? 55.0 : 45.0, true, 1);
}

std::optional<RankedFinding> check_background_load(const Run& run) {
  const std::optional<double>& load = run.system.background_load;
  // The negated comparison also rejects a NaN load.
  if (!load || !(*load > BACKGROUND_LOAD_MAX)) return std::nullopt;
  JsonValue::Object params;
  params["load_percent"] = percent_one_decimal(*load);
  return ranked_finding("background_load", std::move(params), *load * 100.0, false, 0);
}

std::optional<RankedFinding> check_power_saving_env(const Run& run) {
  const System& system = run.system;
  bool battery = system.power_source == "battery";
  bool saver = system.power_plan == "power_saver";
  if (!battery && !saver) return std::nullopt;
  JsonValue::Object params;
  params["power_source"] = optional_text(system.power_source);
  params["power_plan"] = optional_text(system.power_plan);
  // Battery and power saver together weigh 80; either one alone weighs 55.
  return ranked_finding("power_saving_env", std::move(params), battery && saver ? 80.0 : 55.0, false, 0);
}

std::optional<RankedFinding> check_vm_detected(const Run& run) {
  if (!run.system.vm) return std::nullopt;
  return ranked_finding("vm_detected", {}, 30.0, false, 2);
}

std::optional<RankedFinding> check_unknown_model(const Run& run) {
  const Cpu& cpu = run.hardware.cpu;
  std::uint64_t count = 0;
  std::vector<std::string> names;
  // The CPU without a slug counts once; its raw name is listed only when it is not blank.
  if (!cpu.slug) {
    ++count;
    if (cpu.model_raw && !is_blank(*cpu.model_raw)) names.push_back(*cpu.model_raw);
  }
  for (const Gpu& card : run.hardware.gpu) {
    if (card.slug) continue;
    ++count;
    // Card names are listed only once, and a card that shares a name with the CPU is not listed
    // again, but each card still adds to the count.
    if (card.model_raw && !is_blank(*card.model_raw) &&
        std::find(names.begin(), names.end(), *card.model_raw) == names.end()) {
      names.push_back(*card.model_raw);
    }
  }
  if (count == 0) return std::nullopt;
  JsonValue devices;
  for (const std::string& name : names) {
    // Joins the names with "; "; when no name was listed, devices stays null while count is still
    // reported.
    devices = JsonValue::string(devices.is_null() ? name : devices.as_string() + "; " + name);
  }
  JsonValue::Object params;
  params["count"] = JsonValue::unsigned_number(count);
  params["devices"] = std::move(devices);
  return ranked_finding("unknown_model", std::move(params), 10.0, false, 2);
}

}  // namespace quorvalen
