// NVIDIA cards read through the NVIDIA Management Library, loaded at run time when present.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/linux/vendor_library.h"
#include "telemetry/telemetry_sample.h"

namespace quorvalen {

inline constexpr const char* NVML_LIBRARY = "libnvidia-ml.so.1";

using NvmlReturn = int;
using NvmlDeviceHandle = void*;

struct NvmlEntryPoints {
  NvmlReturn (*init)() = nullptr;
  NvmlReturn (*shutdown)() = nullptr;
  NvmlReturn (*device_count)(unsigned*) = nullptr;
  NvmlReturn (*handle_by_index)(unsigned, NvmlDeviceHandle*) = nullptr;
  NvmlReturn (*name)(NvmlDeviceHandle, char*, unsigned) = nullptr;
  NvmlReturn (*clock_info)(NvmlDeviceHandle, int, unsigned*) = nullptr;
  NvmlReturn (*temperature)(NvmlDeviceHandle, int, unsigned*) = nullptr;
  NvmlReturn (*power_usage)(NvmlDeviceHandle, unsigned*) = nullptr;
  NvmlReturn (*power_limit)(NvmlDeviceHandle, unsigned*) = nullptr;
  NvmlReturn (*temperature_threshold)(NvmlDeviceHandle, int, unsigned*) = nullptr;
  NvmlReturn (*throttle_reasons)(NvmlDeviceHandle, unsigned long long*) = nullptr;
  NvmlReturn (*max_clock_info)(NvmlDeviceHandle, int, unsigned*) = nullptr;
  NvmlReturn (*clock_offsets)(NvmlDeviceHandle, void*) = nullptr;
  NvmlReturn (*gpc_clk_vf_offset)(NvmlDeviceHandle, int*) = nullptr;
};

struct NvmlDevice {
  NvmlDeviceHandle handle = nullptr;
  std::string name;  // empty when the name call failed
  std::optional<double> temp_threshold_c;
  std::optional<std::string> threshold_failure;  // return code in decimal, or "fehlt"
  std::optional<double> max_clock_mhz;
  std::optional<int32_t> clock_offset_mhz;
};

struct NvidiaPart {
  std::unique_ptr<VendorLibrary> library;
  NvmlEntryPoints api;
  std::vector<NvmlDevice> devices;  // at least one
};

// Nothing when the library, a required entry point, the start, the count or every device
// handle is missing.
std::optional<NvidiaPart> open_nvidia_part(const std::string& library_name = NVML_LIBRARY);

// One reading per device, in device order.
std::vector<TelemetrySample> sample_nvml_device(const NvidiaPart& part);

// Ends the library; with keep_loaded the code stays mapped (a stuck caller may still be in it).
void close_nvidia_part(NvidiaPart& part, bool keep_loaded = false);

// Reason names of a throttle mask, in table order, each once.
std::vector<std::string> nvml_throttle_names(unsigned long long mask);

}  // namespace quorvalen
