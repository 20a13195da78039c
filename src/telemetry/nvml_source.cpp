/*
 * Loads the NVML library, resolves its entry points, starts it and describes each device once.
 * Each later sampling call then builds one reading per device and records every value it cannot
 * read as a key with a reason. Facts that do not change per device (name, slowdown threshold,
 * maximum clock, clock offset) are read at open time and copied into every reading. A successful
 * open leaves the library started, and close_nvidia_part is what shuts it down or leaves it
 * mapped.
 */
#include "telemetry/nvml_source.h"

#include <array>
#include <cstring>

#include "telemetry/c_string_field.h"

namespace quorvalen {
namespace {

constexpr int CLOCK_GRAPHICS = 0;
constexpr int TEMPERATURE_GPU = 0;
constexpr int THRESHOLD_SLOWDOWN = 1;
constexpr unsigned NAME_BUFFER = 128;

struct ClockOffsetRecord {  // the versioned 24-byte record of the clock offset query
  uint32_t version;
  int32_t clock_type;
  int32_t pstate;
  int32_t offset;
  int32_t min_offset;
  int32_t max_offset;
};
static_assert(sizeof(ClockOffsetRecord) == 24);
constexpr uint32_t CLOCK_OFFSET_VERSION = 0x1000018;

struct ThrottleBit {
  unsigned long long bit;
  const char* name;
};
constexpr std::array<ThrottleBit, 8> THROTTLE_BITS{{
    {0x4, "power_limit"},
    {0x80, "power_limit"},
    {0x20, "thermal"},
    {0x40, "thermal"},
    {0x8, "hw_slowdown"},
    {0x2, "app_clocks"},
    {0x10, "sync_boost"},
    {0x100, "display_clocks"},
}};

// Stores the resolved address in the target pointer and reports whether the symbol was found.
template <class F>
bool resolve(const VendorLibrary& library, F& target, const char* name) {
  target = resolve_symbol<F>(library, name);
  return target != nullptr;
}

bool resolve_entry_points(const VendorLibrary& library, NvmlEntryPoints& api) {
  // All five of these must resolve. && stops at the first missing one, and the part is then
  // refused.
  bool required = resolve(library, api.init, "nvmlInit_v2") && resolve(library, api.shutdown, "nvmlShutdown") &&
                  resolve(library, api.device_count, "nvmlDeviceGetCount_v2") &&
                  resolve(library, api.handle_by_index, "nvmlDeviceGetHandleByIndex_v2") &&
                  resolve(library, api.name, "nvmlDeviceGetName");
  if (!required) return false;
  // The remaining entry points are optional. A null pointer makes the matching value be reported
  // as missing rather than failing the open.
  resolve(library, api.clock_info, "nvmlDeviceGetClockInfo");
  resolve(library, api.temperature, "nvmlDeviceGetTemperature");
  resolve(library, api.power_usage, "nvmlDeviceGetPowerUsage");
  resolve(library, api.power_limit, "nvmlDeviceGetEnforcedPowerLimit");
  resolve(library, api.temperature_threshold, "nvmlDeviceGetTemperatureThreshold");
  // The throttle mask is looked up under the newer name first, then under the older one.
  if (!resolve(library, api.throttle_reasons, "nvmlDeviceGetCurrentClocksEventReasons")) {
    resolve(library, api.throttle_reasons, "nvmlDeviceGetCurrentClocksThrottleReasons");
  }
  resolve(library, api.max_clock_info, "nvmlDeviceGetMaxClockInfo");
  resolve(library, api.clock_offsets, "nvmlDeviceGetClockOffsets");
  resolve(library, api.gpc_clk_vf_offset, "nvmlDeviceGetGpcClkVfOffset");
  return true;
}

NvmlDevice describe_device(const NvmlEntryPoints& api, NvmlDeviceHandle handle) {
  NvmlDevice device;
  device.handle = handle;
  char name[NAME_BUFFER];
  // The buffer is zeroed first, so unused bytes are zero whatever the call writes.
  std::memset(name, 0, sizeof name);
  if (api.name(handle, name, NAME_BUFFER) == 0) device.name = c_string_field(name, sizeof name);

  if (api.temperature_threshold) {
    unsigned threshold = 0;
    NvmlReturn code = api.temperature_threshold(handle, THRESHOLD_SLOWDOWN, &threshold);
    // Success stores the slowdown threshold. A failure keeps the decimal return code, and an
    // absent entry point keeps "fehlt"; both are reported later in every reading.
    if (code == 0) device.temp_threshold_c = threshold;
    else device.threshold_failure = std::to_string(code);
  } else {
    device.threshold_failure = "fehlt";
  }

  if (api.max_clock_info) {
    unsigned mhz = 0;
    // A maximum of 0 is treated as unknown.
    if (api.max_clock_info(handle, CLOCK_GRAPHICS, &mhz) == 0 && mhz != 0) device.max_clock_mhz = mhz;
  }

  bool offset_read = false;
  if (api.clock_offsets) {
    ClockOffsetRecord record{};
    // The version field is set before the call, as the versioned record query expects.
    record.version = CLOCK_OFFSET_VERSION;
    if (api.clock_offsets(handle, &record) == 0) {
      device.clock_offset_mhz = record.offset;
      offset_read = true;
    }
  }
  // The older offset call is tried only when the record query is absent or failed.
  if (!offset_read && api.gpc_clk_vf_offset) {
    int offset = 0;
    if (api.gpc_clk_vf_offset(handle, &offset) == 0) device.clock_offset_mhz = offset;
  }
  return device;
}

// One unsigned value call: the value, or its missing marker appended to the reading.
template <class Call>
std::optional<unsigned> read_value(bool present, Call call, const char* key, TelemetrySample& sample) {
  // An absent entry point records "fehlt", and a nonzero return records the code in decimal. In
  // both cases the field stays unset.
  if (!present) {
    sample.missing.emplace_back(key, "fehlt");
    return std::nullopt;
  }
  unsigned value = 0;
  NvmlReturn code = call(&value);
  if (code != 0) {
    sample.missing.emplace_back(key, std::to_string(code));
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<std::string> nvml_throttle_names(unsigned long long mask) {
  std::vector<std::string> names;
  for (const ThrottleBit& entry : THROTTLE_BITS) {
    if ((mask & entry.bit) == 0) continue;
    bool known = false;
    // Two bits share power_limit and two share thermal, so a name already listed is not added
    // again. Mask 0x24 gives power_limit, thermal, and 0x84 gives power_limit once.
    for (const std::string& name : names) known = known || name == entry.name;
    if (!known) names.emplace_back(entry.name);
  }
  return names;
}

std::optional<NvidiaPart> open_nvidia_part(const std::string& library_name) {
  NvidiaPart part;
  part.library = VendorLibrary::load(library_name);
  // Each early return destroys part, whose library member unloads the library again.
  if (!part.library) return std::nullopt;
  if (!resolve_entry_points(*part.library, part.api)) return std::nullopt;
  if (part.api.init() != 0) return std::nullopt;
  unsigned count = 0;
  // Once init has succeeded, every failure path calls shutdown before returning.
  if (part.api.device_count(&count) != 0) {
    part.api.shutdown();
    return std::nullopt;
  }
  for (unsigned index = 0; index < count; ++index) {
    NvmlDeviceHandle handle = nullptr;
    // A device whose handle cannot be obtained is skipped rather than failing the open.
    if (part.api.handle_by_index(index, &handle) != 0 || handle == nullptr) continue;
    part.devices.push_back(describe_device(part.api, handle));
  }
  if (part.devices.empty()) {
    part.api.shutdown();
    return std::nullopt;
  }
  return part;
}

std::vector<TelemetrySample> sample_nvml_device(const NvidiaPart& part) {
  const NvmlEntryPoints& api = part.api;
  std::vector<TelemetrySample> readings;
  for (const NvmlDevice& device : part.devices) {
    TelemetrySample sample;
    NvmlDeviceHandle h = device.handle;
    if (auto v = read_value(
            api.clock_info != nullptr, [&](unsigned* out) { return api.clock_info(h, CLOCK_GRAPHICS, out); }, "clock",
            sample))
      sample.clock_mhz = *v;
    if (auto v = read_value(
            api.temperature != nullptr, [&](unsigned* out) { return api.temperature(h, TEMPERATURE_GPU, out); }, "temp",
            sample))
      sample.temp_c = *v;
    if (auto v = read_value(
            api.power_usage != nullptr, [&](unsigned* out) { return api.power_usage(h, out); }, "power", sample))
      sample.power_w = *v / 1000.0;
    if (auto v = read_value(
            api.power_limit != nullptr, [&](unsigned* out) { return api.power_limit(h, out); }, "power_limit", sample))
      sample.power_limit_w = *v / 1000.0;
    if (!api.throttle_reasons) {
      sample.missing.emplace_back("throttle", "fehlt");
    } else {
      unsigned long long mask = 0;
      NvmlReturn code = api.throttle_reasons(h, &mask);
      if (code == 0) sample.throttle = nvml_throttle_names(mask);
      else sample.missing.emplace_back("throttle", std::to_string(code));
    }
    // The threshold failure found at open time is repeated in every reading.
    if (device.threshold_failure) sample.missing.emplace_back("temp_threshold", *device.threshold_failure);
    sample.temp_threshold_c = device.temp_threshold_c;
    sample.max_clock_mhz = device.max_clock_mhz;
    sample.clock_offset_mhz = device.clock_offset_mhz;
    sample.device = device.name;
    sample.source = "nvml";
    sample.vendor = "nvidia";
    readings.push_back(std::move(sample));
  }
  return readings;
}

void close_nvidia_part(NvidiaPart& part, bool keep_loaded) {
  if (!part.library) return;
  // keep_loaded skips both shutdown and dlclose, so a thread still inside the library keeps valid
  // code. Otherwise shutdown runs before reset unloads the library.
  if (keep_loaded) {
    part.library->keep_loaded();
  } else {
    part.api.shutdown();
  }
  part.library.reset();
  part.devices.clear();
}

}  // namespace quorvalen
